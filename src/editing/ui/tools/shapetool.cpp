/*
 * Keeps one line or box in image pixels and drives it from the mouse and Esc: mousePress picks a
 * drag (draw, resize by a handle, move, or none beside the shape), mouseMove applies it from the
 * points saved at the press, and mouseRelease or endDrag ends it. setCorners and placeShape pass
 * points through normalise, which clamps them to the photo and orders a box's corners. Hit tests
 * and painting map pixels to the viewport: a line runs through pixel middles, and a box covers
 * both corner pixels. cornersPicked follows a placement, a selection and the end of a move or
 * resize.
 */
#include "editing/ui/tools/shapetool.h"

#include "widgets/imageview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Half the side of a handle square, and how near the mouse must come to a shape.
constexpr double kHandleRadius = 4;
constexpr double kHitTolerance = 4;

// p is projected onto the line through a and b, and t is clamped to 0..1 so the nearest point
// stays on the segment; a zero-length segment measures from a. With a=(0,0), b=(10,0) and
// p=(15,3), t=1.5 becomes 1 and the distance is about 5.83.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    double t = lengthSquared > 0 ? QPointF::dotProduct(p - a, ab) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// The middle of a pixel on the viewport: where a line through it is drawn.
QPointF pixelMiddle(const ImageView *view, const QPoint &pixel)
{
    return view->mapFromImage(QPointF(pixel) + QPointF(0.5, 0.5));
}

} // namespace

ShapeTool::ShapeTool(Kind kind, QObject *parent) : EditTool(parent), m_kind(kind), m_pen(Qt::black, 2)
{
    m_pen.setCosmetic(true);
}

bool ShapeTool::corners(QPoint *p1, QPoint *p2) const
{
    if (!m_hasShape)
        return false;
    *p1 = m_p1;
    *p2 = m_p2;
    return true;
}

bool ShapeTool::shownCorners(QPoint *p1, QPoint *p2) const
{
    if (m_drag == Drag::Draw && !isClick(m_pressPos, m_lastPos)) {
        *p1 = m_pressPixel;
        *p2 = m_currentPixel;
        normalise(p1, p2);
        return true;
    }
    return corners(p1, p2);
}

// Clamping needs a view with an image and is skipped otherwise. A box gets its smaller x and y in
// p1, so (10,2),(4,8) becomes (4,2),(10,8); a line keeps its drawn order, which sets its
// direction.
void ShapeTool::normalise(QPoint *p1, QPoint *p2) const
{
    if (view() && view()->hasImage()) {
        *p1 = view()->clampToImage(*p1);
        *p2 = view()->clampToImage(*p2);
    }
    // QRect::normalized() treats corners as edges and would lose a pixel.
    if (m_kind == Box) {
        const QPoint topLeft(std::min(p1->x(), p2->x()), std::min(p1->y(), p2->y()));
        const QPoint bottomRight(std::max(p1->x(), p2->x()), std::max(p1->y(), p2->y()));
        *p1 = topLeft;
        *p2 = bottomRight;
    }
}

// Without a shape nothing changes and false is returned. No signal is sent, so a drag can call
// this at every move and cornersPicked follows once at release.
bool ShapeTool::setCorners(const QPoint &p1, const QPoint &p2)
{
    if (!m_hasShape)
        return false;
    m_p1 = p1;
    m_p2 = p2;
    normalise(&m_p1, &m_p2);
    update();
    return true;
}

// canSubmitChanged goes out only for the first shape; cornersPicked carries the normalised points.
void ShapeTool::placeShape(const QPoint &p1, const QPoint &p2)
{
    const bool had = m_hasShape;
    m_drag = Drag::None;
    m_p1 = p1;
    m_p2 = p2;
    normalise(&m_p1, &m_p2);
    m_hasShape = true;
    m_selected = true;
    update();
    cursorChanged();
    if (!had)
        Q_EMIT canSubmitChanged(true);
    Q_EMIT cornersPicked(m_p1, m_p2);
}

void ShapeTool::setSelected(bool selected)
{
    if (!m_hasShape || m_selected == selected)
        return;
    m_selected = selected;
    update();
    if (selected)
        Q_EMIT cornersPicked(m_p1, m_p2);
}

// QRect(p1, p2) includes both corner pixels, so the mapped rectangle is the box's outer edge.
QRectF ShapeTool::boxOnView(const QPoint &p1, const QPoint &p2) const
{
    return view()->mapRectFromImage(QRect(p1, p2));
}

// The box's order, clockwise from top-left, gives the handle index that mouseMove's resize relies
// on.
QList<QPointF> ShapeTool::handles() const
{
    if (m_kind == Box) {
        const QRectF r = boxOnView(m_p1, m_p2);
        return { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
    }
    return { pixelMiddle(view(), m_p1), pixelMiddle(view(), m_p2) };
}

int ShapeTool::handleAt(const QPointF &viewportPos) const
{
    if (!isSelected())
        return -1;
    const QList<QPointF> points = handles();
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = viewportPos - points.at(i);
        // A hit lies within kHandleRadius + 1 viewport pixels each way; the first handle in list
        // order wins.
        if (std::abs(d.x()) <= kHandleRadius + 1 && std::abs(d.y()) <= kHandleRadius + 1)
            return i;
    }
    return -1;
}

bool ShapeTool::isOnShape(const QPointF &viewportPos) const
{
    if (!m_hasShape)
        return false;
    if (m_kind == Box) {
        // The box grown by kHitTolerance counts, inside as well, so a press inside it moves it.
        return boxOnView(m_p1, m_p2)
            .adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance)
            .contains(viewportPos);
    }
    return distanceToSegment(viewportPos, pixelMiddle(view(), m_p1), pixelMiddle(view(), m_p2)) <= kHitTolerance;
}

bool ShapeTool::mousePress(QMouseEvent *event)
{
    const QPointF pos = event->position();
    m_pressPos = m_lastPos = pos;
    m_pressPixel = m_currentPixel = view()->imagePixelAt(pos);
    // Kept so Move and Size work from the press-time points and Esc can restore them.
    m_originalP1 = m_p1;
    m_originalP2 = m_p2;
    if (!m_hasShape) {
        m_drag = Drag::Draw;
        return true;
    }
    // Handles come before the body: a box's corners also lie in the rectangle isOnShape tests.
    m_handle = handleAt(pos);
    if (m_handle >= 0) {
        m_drag = Drag::Size;
        return true;
    }
    if (isOnShape(pos)) {
        setSelected(true);
        m_drag = Drag::Move;
        return true;
    }
    // Beside the shape: it is let go, and the drag is the view's.
    setSelected(false);
    return false;
}

bool ShapeTool::mouseMove(QMouseEvent *event)
{
    const QPointF pos = event->position();
    switch (m_drag) {
    case Drag::None: {
        const Qt::CursorShape hover =
            handleAt(pos) >= 0 ? Qt::SizeAllCursor : (isOnShape(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (hover != m_hoverCursor) {
            m_hoverCursor = hover;
            cursorChanged();
        }
        return false;
    }
    case Drag::Draw:
        m_currentPixel = view()->imagePixelAt(pos);
        update();
        break;
    case Drag::Move: {
        // Whole pixels moved since the press, kept so the shape stays on the photo.
        const QPointF moved = (pos - m_pressPos) / (view()->zoom() / 100.0);
        const QSize size = view()->image().size();
        const int minX = std::min(m_originalP1.x(), m_originalP2.x());
        const int maxX = std::max(m_originalP1.x(), m_originalP2.x());
        const int minY = std::min(m_originalP1.y(), m_originalP2.y());
        const int maxY = std::max(m_originalP1.y(), m_originalP2.y());
        // Clamping to -minX..width-1-maxX keeps both corners inside: width 100, x 10..40 and a
        // move of 80 give 59, reaching x 99.
        const double dx = std::clamp(std::round(moved.x()), double(-minX), double(size.width() - 1 - maxX));
        const double dy = std::clamp(std::round(moved.y()), double(-minY), double(size.height() - 1 - maxY));
        const QPoint delta{ int(dx), int(dy) };
        setCorners(m_originalP1 + delta, m_originalP2 + delta);
        break;
    }
    case Drag::Size: {
        const QPoint pixel = view()->imagePixelAt(pos);
        QPoint p1 = m_originalP1;
        QPoint p2 = m_originalP2;
        if (m_kind == Line) {
            (m_handle == 0 ? p1 : p2) = pixel;
        } else {
            // Handles run clockwise from the top-left corner.
            (m_handle == 0 || m_handle == 3 ? p1 : p2).setX(pixel.x());
            (m_handle == 0 || m_handle == 1 ? p1 : p2).setY(pixel.y());
        }
        // Handle 1, top-right, sets p2's x and p1's y; setCorners reorders the corners if the drag
        // crosses the opposite side.
        setCorners(p1, p2);
        break;
    }
    }
    m_lastPos = pos;
    return true;
}

bool ShapeTool::mouseRelease(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Draw && !isClick(m_pressPos, pos)) {
        const QPoint pixel = view()->imagePixelAt(pos);
        // A line needs two different pixels to have a direction.
        if (m_kind == Box || pixel != m_pressPixel)
            placeShape(m_pressPixel, pixel);
    } else if ((drag == Drag::Move || drag == Drag::Size) && isSelected()) {
        Q_EMIT cornersPicked(m_p1, m_p2);
    }
    update();
    cursorChanged();
    // True only if this tool owned the drag, so a release after a press beside the shape stays the
    // view's.
    return drag != Drag::None;
}

bool ShapeTool::keyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || m_drag == Drag::None)
        return false;
    endDrag(true);
    return true;
}

void ShapeTool::endDrag(bool cancelled)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    // A cancelled move or resize gets its press-time points back; a cancelled draw stops showing
    // because m_drag is None.
    if (cancelled && (drag == Drag::Move || drag == Drag::Size) && m_hasShape) {
        m_p1 = m_originalP1;
        m_p2 = m_originalP2;
    }
    update();
    cursorChanged();
}

void ShapeTool::paint(QPainter &painter)
{
    // Points are taken by value so normalise leaves the members alone; the pen is made cosmetic
    // again because setPen may store one that is not, and antialiasing is switched back off for
    // later drawing.
    const auto drawShape = [&](QPoint p1, QPoint p2) {
        QPen pen = m_pen;
        pen.setCosmetic(true);
        painter.setPen(pen);
        if (m_kind == Box) {
            normalise(&p1, &p2);
            painter.setBrush(m_brush);
            painter.drawRect(boxOnView(p1, p2));
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawLine(pixelMiddle(view(), p1), pixelMiddle(view(), p2));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    };
    if (m_hasShape)
        drawShape(m_p1, m_p2);
    if (isSelected()) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        for (const QPointF &c : handles())
            painter.drawRect(
                QRectF(c.x() - kHandleRadius, c.y() - kHandleRadius, 2 * kHandleRadius, 2 * kHandleRadius));
    }
    if (m_drag == Drag::Draw && !isClick(m_pressPos, m_lastPos))
        drawShape(m_pressPixel, m_currentPixel);
}

std::optional<Qt::CursorShape> ShapeTool::cursor() const
{
    if (!m_hasShape)
        return Qt::CrossCursor;
    return m_hoverCursor;
}

// The same size keeps the shape, whose pixels still lie on the photo.
void ShapeTool::imageReplaced(bool sizeChanged)
{
    if (sizeChanged)
        clearDrawing();
}

// canSubmitChanged(false) is sent only if a shape was there, matching placeShape's first-shape
// signal.
void ShapeTool::clearDrawing()
{
    const bool had = m_hasShape;
    m_hasShape = false;
    m_selected = false;
    m_drag = Drag::None;
    m_hoverCursor = Qt::ArrowCursor;
    update();
    cursorChanged();
    if (had)
        Q_EMIT canSubmitChanged(false);
}
