#include "editing/ui/tools/clearareatool.h"

#include "editing/imageadjust.h"
#include "widgets/imageview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kSelectionFill(51, 153, 255, 48);

// The rectangle with both pixels as corners, in either order. (QRect::normalized
// treats its corners as edges and would shrink such a rectangle by a pixel.)
QRect spanning(const QPoint &a, const QPoint &b)
{
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

TClearAreaTool::TClearAreaTool(QObject *parent) : TEditTool(parent)
{ }

void TClearAreaTool::apply(TImageAdjust &engine, TEditedImage &image)
{
    if (!m_selection.isEmpty())
        engine.ClearSelectedArea(image, m_selection);
}

bool TClearAreaTool::corners(QPoint *p1, QPoint *p2) const
{
    if (m_selection.isEmpty())
        return false;
    *p1 = m_selection.topLeft();
    *p2 = m_selection.bottomRight();
    return true;
}

bool TClearAreaTool::setCorners(const QPoint &p1, const QPoint &p2)
{
    if (m_selection.isEmpty())
        return false;
    setSelection(spanning(p1, p2));
    return true;
}

void TClearAreaTool::setSelection(const QRect &area)
{
    QRect clamped;
    if (view() && view()->hasImage() && !area.isEmpty())
        clamped = area & QRect(QPoint(0, 0), view()->image().size());
    if (clamped == m_selection)
        return;
    const bool had = !m_selection.isEmpty();
    m_selection = clamped;
    update();
    if (had != !m_selection.isEmpty())
        Q_EMIT canSubmitChanged(!m_selection.isEmpty());
}

bool TClearAreaTool::mousePress(QMouseEvent *event)
{
    m_pressPos = m_lastPos = event->position();
    m_pressPixel = m_currentPixel = view()->imagePixelAt(m_pressPos);
    // A click without a drag leaves no area behind.
    setSelection(QRect());
    m_dragging = true;
    return true;
}

bool TClearAreaTool::mouseMove(QMouseEvent *event)
{
    if (!m_dragging)
        return false;
    m_lastPos = event->position();
    m_currentPixel = view()->imagePixelAt(m_lastPos);
    update();
    return true;
}

bool TClearAreaTool::mouseRelease(QMouseEvent *event)
{
    if (!m_dragging)
        return false;
    m_dragging = false;
    if (!isClick(m_pressPos, event->position()))
        setSelection(spanning(m_pressPixel, view()->imagePixelAt(event->position())));
    update();
    if (m_selection.isEmpty())
        Q_EMIT cornersDropped();
    else
        Q_EMIT cornersPicked(m_selection.topLeft(), m_selection.bottomRight());
    return true;
}

bool TClearAreaTool::keyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !m_dragging)
        return false;
    m_dragging = false;
    update();
    return true;
}

bool TClearAreaTool::keyRelease(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        if (canSubmit())
            Q_EMIT submitRequested();
        return true;
    }
    return TEditTool::keyRelease(event);
}

void TClearAreaTool::paint(QPainter &painter)
{
    if (!m_selection.isEmpty())
        drawMarquee(painter, view()->mapRectFromImage(m_selection), kSelectionFill);
    if (m_dragging && !isClick(m_pressPos, m_lastPos))
        drawMarquee(painter, view()->mapRectFromImage(spanning(m_pressPixel, m_currentPixel)), kSelectionFill);
}

std::optional<Qt::CursorShape> TClearAreaTool::cursor() const
{
    return Qt::CrossCursor;
}

void TClearAreaTool::imageReplaced(bool sizeChanged)
{
    if (sizeChanged)
        clearDrawing();
}

void TClearAreaTool::clearDrawing()
{
    m_dragging = false;
    setSelection(QRect());
    update();
}
