#include "widgets/imageview.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/fileerror.h"
#include "util/imageio.h"
#include "widgets/zoommath.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The zoomed photo stays below this many pixels on a side, so scroll
// positions fit in an int and mapping keeps sub-pixel precision.
constexpr double kMaxDisplayExtent = 16777216;
// Below this resolution a stored density is taken as noise (some files say 1 dpi).
constexpr double kMinPlausibleDpi = 10;
constexpr int kScrollStep = 20;
constexpr double kWheelZoomFactor = 1.25;
// Half the side of a handle square, and how near the mouse must come to a shape.
constexpr double kHandleRadius = 4;
constexpr double kHitTolerance = 4;

int extent(double length)
{
    // Tolerates the rounding error of a fit: 800.0000001 pixels are 800.
    return std::max(0, static_cast<int>(std::ceil(length - 1e-6)));
}

double dpiOf(const QImage &image)
{
    // A fresh QImage carries Qt's default density; a decoder that finds
    // none in the file leaves that default in place.
    const int qtDefault = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    const int dpm = image.dotsPerMeterX();
    if (dpm <= 0 || dpm == qtDefault)
        return ZoomMath::kDefaultDpi;
    // Whole dots per inch, as files store them: 11811 dots per metre is 300.
    const double dpi = std::round(dpm * 0.0254);
    return dpi >= kMinPlausibleDpi ? dpi : ZoomMath::kDefaultDpi;
}

// Half the size, each pixel the mean of four; both formats hold four
// 8-bit channels (RGB32 keeps its 0xff alpha, premultiplied ARGB stays valid).
QImage halved(const QImage &source)
{
    const int w = source.width() / 2;
    const int h = source.height() / 2;
    QImage out(w, h, source.format());
    if (out.isNull())
        return out;
    constexpr quint32 mask = 0x00ff00ffu;
    for (int y = 0; y < h; ++y) {
        const auto *row0 = reinterpret_cast<const quint32 *>(source.constScanLine(2 * y));
        const auto *row1 = reinterpret_cast<const quint32 *>(source.constScanLine(2 * y + 1));
        auto *dest = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
            const quint32 rb = (a & mask) + (b & mask) + (c & mask) + (d & mask) + 0x00020002u;
            const quint32 ag =
                ((a >> 8) & mask) + ((b >> 8) & mask) + ((c >> 8) & mask) + ((d >> 8) & mask) + 0x00020002u;
            dest[x] = ((rb >> 2) & mask) | (((ag >> 2) & mask) << 8);
        }
    }
    return out;
}

QImage displayCopy(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == wanted ? image : image.convertToFormat(wanted);
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    double t = lengthSquared > 0 ? QPointF::dotProduct(p - a, ab) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// The rectangle with both pixels as corners, in either order. (QRect::normalized
// treats its corners as edges and would shrink such a rectangle by a pixel.)
QRect spanning(const QPoint &a, const QPoint &b)
{
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TImageView::TImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    m_newPen = QPen(Qt::black, 2);
    m_newPen.setCosmetic(true);
    m_newBrush = QBrush(QColor(192, 192, 192, 128));
    updateCursor();
}

TImageView::~TImageView() = default;

// ---- Image and file ----

bool TImageView::loadFromFile(const QString &path)
{
    QImage loaded;
    if (!QFileInfo::exists(path)) {
        m_errorString = Msg(MessageId::ImageNotRead, { native(path), QStringLiteral("the file does not exist") });
        return false;
    }
    // Only a regular file, decided by its content (a photo renamed by hand
    // may have another extension), and not larger than an edit can hold.
    TPhotoFile photo(path);
    loaded = photo.read(kEditDecodeBudget);
    if (loaded.isNull()) {
        m_errorString = Msg(MessageId::ImageNotRead, { native(path), photo.reason() });
        return false;
    }
    m_errorString.clear();
    m_fileName = path;
    replaceImage(loaded);
    return true;
}

bool TImageView::saveToFile(const QString &path, int jpegQuality)
{
    const auto fail = [&](const QString &reason) {
        m_errorString = Msg(MessageId::ImageNotWritten, { native(path), reason });
        return false;
    };
    if (m_image.isNull())
        return fail(QStringLiteral("there is no image to write"));
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return fail(QStringLiteral("the file name extension names no image format that can be written"));

    // Written beside the target and renamed over it at the end, so a failed
    // write never leaves a half photo in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(WriteFailureReason(file));
    QImageWriter writer(&file, format);
    if (format == "jpg" || format == "jpeg")
        writer.setQuality(std::clamp(jpegQuality < 0 ? m_jpegQuality : jpegQuality, 0, 100));
    if (!writer.write(m_image)) {
        const QString reason = WriteFailureReason(file, writer.errorString());
        file.cancelWriting();
        return fail(reason);
    }
    if (!CommitSaveFile(file))
        return fail(WriteFailureReason(file));
    m_errorString.clear();
    m_fileName = path;
    return true;
}

void TImageView::setImage(const QImage &image)
{
    replaceImage(image);
}

void TImageView::clear()
{
    m_fileName.clear();
    clearSelection();
    removeAllObjects();
    replaceImage(QImage());
}

void TImageView::replaceImage(const QImage &image)
{
    const bool sizeChanged = image.size() != m_image.size();
    if (sizeChanged && m_drag != Drag::None && m_drag != Drag::Pan)
        endDrag(m_lastPos, true);
    m_image = image;
    m_display = displayCopy(image);
    m_levels.clear();
    m_imageDpi = dpiOf(image);
    // Pixel positions of another size of photo mean nothing on this one.
    if (sizeChanged) {
        clearSelection();
        removeAllObjects();
    }
    // A very large photo may force a lower ceiling on the zoom.
    m_zoom = clampZoom(m_zoom);
    layoutImage();
    // Another photo opens at its middle; a new version of the same photo
    // (an edit step) stays where the user was looking.
    if (sizeChanged)
        centerOn(QPointF(image.width() / 2.0, image.height() / 2.0));
    viewport()->update();
    Q_EMIT imageChanged();
}

void TImageView::setJpegQuality(int quality)
{
    m_jpegQuality = std::clamp(quality, 0, 100);
}

double TImageView::screenPpi() const
{
    const QScreen *s = screen();
    return s ? s->logicalDotsPerInchX() : ZoomMath::kDefaultDpi;
}

void TImageView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    viewport()->update();
}

// ---- Geometry ----

QSize TImageView::fullViewportSize() const
{
    // The area the viewport gets without scroll bars.
    const QMargins margins = viewportMargins();
    const int frame = 2 * frameWidth();
    return QSize(std::max(0, width() - frame - margins.left() - margins.right()),
        std::max(0, height() - frame - margins.top() - margins.bottom()));
}

QSize TImageView::displaySizeAt(double scale) const
{
    return QSize(extent(m_image.width() * scale), extent(m_image.height() * scale));
}

void TImageView::barsNeededAt(double scale, bool *horizontal, bool *vertical) const
{
    const QSize full = fullViewportSize();
    const QSize shown = displaySizeAt(scale);
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    bool h = shown.width() > full.width();
    bool v = shown.height() > full.height();
    // One bar takes room from the other direction and may make it needed too.
    if (h && !v)
        v = shown.height() > full.height() - barHeight;
    if (v && !h)
        h = shown.width() > full.width() - barWidth;
    *horizontal = h;
    *vertical = v;
}

QSize TImageView::viewSize() const
{
    bool h = false, v = false;
    barsNeededAt(scale(), &h, &v);
    const QSize full = fullViewportSize();
    return QSize(std::max(0, full.width() - (v ? verticalScrollBar()->sizeHint().width() : 0)),
        std::max(0, full.height() - (h ? horizontalScrollBar()->sizeHint().height() : 0)));
}

void TImageView::layoutImage()
{
    // Showing or hiding a bar resizes the viewport, which lands here again.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    bool h = false, v = false;
    barsNeededAt(scale(), &h, &v);
    const Qt::ScrollBarPolicy hPolicy = h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy vPolicy = v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != hPolicy)
        setHorizontalScrollBarPolicy(hPolicy);
    if (verticalScrollBarPolicy() != vPolicy)
        setVerticalScrollBarPolicy(vPolicy);
    const QSize view = viewSize();
    const QSize shown = displaySizeAt(scale());
    QScrollBar *hbar = horizontalScrollBar();
    QScrollBar *vbar = verticalScrollBar();
    hbar->setRange(0, std::max(0, shown.width() - view.width()));
    vbar->setRange(0, std::max(0, shown.height() - view.height()));
    hbar->setPageStep(std::max(1, view.width()));
    vbar->setPageStep(std::max(1, view.height()));
    hbar->setSingleStep(kScrollStep);
    vbar->setSingleStep(kScrollStep);
    m_inGeometry = false;
}

QPointF TImageView::origin() const
{
    const QSize view = viewSize();
    const double s = scale();
    const double w = m_image.width() * s;
    const double h = m_image.height() * s;
    // A photo smaller than the view sits in its middle, on whole pixels.
    const double x = extent(w) <= view.width() ? std::floor((view.width() - w) / 2) : -horizontalScrollBar()->value();
    const double y = extent(h) <= view.height() ? std::floor((view.height() - h) / 2) : -verticalScrollBar()->value();
    return QPointF(x, y);
}

QPointF TImageView::mapToImage(const QPointF &viewportPos) const
{
    return (viewportPos - origin()) / scale();
}

QPointF TImageView::mapFromImage(const QPointF &imagePoint) const
{
    return origin() + imagePoint * scale();
}

QPoint TImageView::clampPixel(const QPoint &pixel) const
{
    return QPoint(std::clamp(pixel.x(), 0, std::max(0, m_image.width() - 1)),
        std::clamp(pixel.y(), 0, std::max(0, m_image.height() - 1)));
}

QPoint TImageView::imagePixelAt(const QPointF &viewportPos) const
{
    const QPointF p = mapToImage(viewportPos);
    // Clamp in floating point first: far outside the photo the value may not fit an int.
    const double x = std::clamp(std::floor(p.x()), -1.0, double(m_image.width()));
    const double y = std::clamp(std::floor(p.y()), -1.0, double(m_image.height()));
    return clampPixel(QPoint(int(x), int(y)));
}

QRectF TImageView::pixelRectOnView(const QRect &pixels) const
{
    // Both corner pixels belong to the rectangle, so it ends at the far edge of the last one.
    return QRectF(mapFromImage(QPointF(pixels.left(), pixels.top())),
        mapFromImage(QPointF(pixels.right() + 1, pixels.bottom() + 1)));
}

// ---- Zoom ----

double TImageView::clampZoom(double zoom) const
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        return m_zoom;
    const int side = std::max(m_image.width(), m_image.height());
    if (side > 0)
        zoom = std::min(zoom, 100.0 * kMaxDisplayExtent / side);
    return zoom;
}

void TImageView::applyZoom(double zoom, const QPointF &imagePoint, const QPointF *viewPoint)
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    zoom = clampZoom(zoom);
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    layoutImage();
    const QSize view = viewSize();
    const QPointF anchor = viewPoint ? *viewPoint : QPointF(view.width() / 2.0, view.height() / 2.0);
    horizontalScrollBar()->setValue(qRound(std::clamp(imagePoint.x() * scale() - anchor.x(), -1.0, kMaxDisplayExtent)));
    verticalScrollBar()->setValue(qRound(std::clamp(imagePoint.y() * scale() - anchor.y(), -1.0, kMaxDisplayExtent)));
    viewport()->update();
    if (changed)
        Q_EMIT zoomChanged(m_zoom);
}

void TImageView::setZoom(double zoom)
{
    const QSize view = viewSize();
    applyZoom(zoom, mapToImage(QPointF(view.width() / 2.0, view.height() / 2.0)), nullptr);
}

void TImageView::fitWidth()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    double s = double(full.width()) / m_image.width();
    bool h = false, v = false;
    barsNeededAt(s, &h, &v);
    if (v)
        s = double(std::max(1, full.width() - verticalScrollBar()->sizeHint().width())) / m_image.width();
    setZoom(s * 100);
}

void TImageView::fitWhole()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    setZoom(std::min(double(full.width()) / m_image.width(), double(full.height()) / m_image.height()) * 100);
}

void TImageView::fitHeight()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    double s = double(full.height()) / m_image.height();
    bool h = false, v = false;
    barsNeededAt(s, &h, &v);
    if (h)
        s = double(std::max(1, full.height() - horizontalScrollBar()->sizeHint().height())) / m_image.height();
    setZoom(s * 100);
}

void TImageView::zoomToRect(const QRectF &imageRect)
{
    const QRectF r = imageRect.normalized() & QRectF(0, 0, m_image.width(), m_image.height());
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // First guess without bars, then again with the bars that zoom brings.
    const QSize full = fullViewportSize();
    double s = std::min(full.width() / r.width(), full.height() / r.height());
    bool h = false, v = false;
    barsNeededAt(s, &h, &v);
    const double w = full.width() - (v ? verticalScrollBar()->sizeHint().width() : 0);
    const double ht = full.height() - (h ? horizontalScrollBar()->sizeHint().height() : 0);
    s = std::min(std::max(1.0, w) / r.width(), std::max(1.0, ht) / r.height());
    applyZoom(s * 100, r.center(), nullptr);
}

void TImageView::centerOn(const QPointF &imagePoint)
{
    const QSize view = viewSize();
    horizontalScrollBar()->setValue(
        qRound(std::clamp(imagePoint.x() * scale() - view.width() / 2.0, -1.0, kMaxDisplayExtent)));
    verticalScrollBar()->setValue(
        qRound(std::clamp(imagePoint.y() * scale() - view.height() / 2.0, -1.0, kMaxDisplayExtent)));
}

void TImageView::setWheelScrollPercent(double percent)
{
    m_wheelPercent = percent > 0 && std::isfinite(percent) ? percent : 0;
}

// ---- Painting ----

const QImage &TImageView::levelFor(double s, double *levelScaleX, double *levelScaleY)
{
    const QImage *best = &m_display;
    // Level i is the photo halved i + 1 times; it is used while the zoom is
    // at most its nominal scale, so bilinear sampling never skips pixels.
    for (size_t i = 0;; ++i) {
        if (std::ldexp(1.0, -int(i + 1)) < s)
            break;
        if (i >= m_levels.size()) {
            const QImage &previous = i == 0 ? m_display : m_levels[i - 1];
            if (previous.width() < 2 || previous.height() < 2)
                break;
            QImage next = halved(previous);
            if (next.isNull())
                break;
            m_levels.push_back(std::move(next));
        }
        best = &m_levels[i];
    }
    *levelScaleX = double(best->width()) / m_display.width();
    *levelScaleY = double(best->height()) / m_display.height();
    return *best;
}

void TImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, m_background);
    if (!m_display.isNull()) {
        const double s = scale();
        const QPointF o = origin();
        const QRectF photoRect(o, QSizeF(m_display.width() * s, m_display.height() * s));
        drawPhotoEdge(painter, photoRect, exposed);
        const QRectF area = photoRect & QRectF(exposed);
        if (!area.isEmpty()) {
            double levelX = 1, levelY = 1;
            // On a high-density screen a logical pixel holds several device pixels.
            const QImage &level = levelFor(s * viewport()->devicePixelRatioF(), &levelX, &levelY);
            // Screen pixels per level pixel.
            const double kx = s / levelX;
            const double ky = s / levelY;
            // Only the exposed part, widened to whole level pixels plus one
            // on each side so that bilinear sampling at the edges of a
            // scrolled strip sees the same neighbours as a full repaint.
            const double x0 = std::max(0.0, std::floor((area.left() - o.x()) / kx) - 1);
            const double y0 = std::max(0.0, std::floor((area.top() - o.y()) / ky) - 1);
            const double x1 = std::min(double(level.width()), std::ceil((area.right() - o.x()) / kx) + 1);
            const double y1 = std::min(double(level.height()), std::ceil((area.bottom() - o.y()) / ky) + 1);
            const QRectF source(x0, y0, x1 - x0, y1 - y0);
            const QRectF target(o.x() + x0 * kx, o.y() + y0 * ky, source.width() * kx, source.height() * ky);
            painter.setClipRect(exposed);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, kx != 1 || ky != 1);
            painter.drawImage(target, level, source);
            painter.setClipping(false);
        }
        // A hairline frame on top: where the photo ends, even on white.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QColor(0, 0, 0, 70));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(photoRect.adjusted(-1, -1, 0, 0));
    }
    drawOverlay(painter);
}

void TImageView::drawPhotoEdge(QPainter &painter, const QRectF &photoRect, const QRect &exposed)
{
    // A soft shadow below and to the right, a few rings of growing offset.
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int ring = 4; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, 14 * (5 - ring)));
        painter.drawRect(photoRect.translated(ring, ring).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0));
    }
    // Transparent photos lie on a checkerboard, as image programs show them.
    if (m_image.hasAlphaChannel()) {
        static const QPixmap checker = [] {
            QPixmap tile(16, 16);
            tile.fill(QColor(255, 255, 255));
            QPainter tilePainter(&tile);
            tilePainter.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
            tilePainter.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
            return tile;
        }();
        painter.setClipRect(exposed);
        painter.setBrushOrigin(photoRect.topLeft());
        painter.fillRect(photoRect, QBrush(checker));
    }
    painter.restore();
}

void TImageView::drawOverlay(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    const auto drawObject = [&](const TVectorObject &object) {
        QPen pen = object.pen;
        pen.setCosmetic(true);
        painter.setPen(pen);
        if (object.kind == TVectorObject::Box) {
            painter.setBrush(object.brush);
            painter.drawRect(pixelRectOnView(QRect(object.p1, object.p2)));
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawLine(mapFromImage(QPointF(object.p1) + QPointF(0.5, 0.5)),
                mapFromImage(QPointF(object.p2) + QPointF(0.5, 0.5)));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    };
    // White under a black dash reads on any photo.
    const auto drawMarquee = [&](const QRectF &rect, const QColor &fill) {
        painter.setBrush(fill);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(rect);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(rect);
    };

    for (const TVectorObject &object : m_objects) {
        if (object.visible)
            drawObject(object);
    }
    for (const TVectorObject &object : m_objects) {
        if (!object.visible || !object.selected)
            continue;
        QList<QPointF> handles;
        if (object.kind == TVectorObject::Box) {
            const QRectF r = pixelRectOnView(QRect(object.p1, object.p2));
            handles = { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
        } else {
            handles = { mapFromImage(QPointF(object.p1) + QPointF(0.5, 0.5)),
                mapFromImage(QPointF(object.p2) + QPointF(0.5, 0.5)) };
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(object.sizable ? Qt::white : Qt::gray);
        for (const QPointF &c : std::as_const(handles))
            painter.drawRect(
                QRectF(c.x() - kHandleRadius, c.y() - kHandleRadius, 2 * kHandleRadius, 2 * kHandleRadius));
    }

    if (hasSelection())
        drawMarquee(pixelRectOnView(m_selection), QColor(51, 153, 255, 48));

    if (m_drag == Drag::Rubber && !dragIsClick(m_lastPos)) {
        switch (m_mouseMode) {
        case CropZoom:
            drawMarquee(QRectF(m_pressPos, m_lastPos).normalized(), Qt::transparent);
            break;
        case Selection:
            drawMarquee(pixelRectOnView(spanning(m_pressPixel, m_currentPixel)), QColor(51, 153, 255, 48));
            break;
        case DrawLine:
        case DrawBox: {
            TVectorObject preview;
            preview.kind = m_mouseMode == DrawLine ? TVectorObject::Line : TVectorObject::Box;
            preview.p1 = m_pressPixel;
            preview.p2 = m_currentPixel;
            preview.pen = m_newPen;
            preview.brush = m_newBrush;
            normalise(preview);
            drawObject(preview);
            break;
        }
        default:
            break;
        }
    }
}

// ---- Events ----

void TImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutImage();
}

void TImageView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

bool TImageView::dragIsClick(const QPointF &viewportPos) const
{
    return (viewportPos - m_pressPos).manhattanLength() < QApplication::startDragDistance();
}

void TImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag != Drag::None) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    m_pressPos = m_lastPos = pos;
    m_pressPixel = m_currentPixel = imagePixelAt(pos);
    m_panStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    event->accept();

    switch (m_mouseMode) {
    case NoMouse:
        return;
    case Hand:
        m_drag = Drag::Pan;
        break;
    case CropZoom:
    case DrawLine:
    case DrawBox:
        if (hasImage())
            m_drag = Drag::Rubber;
        break;
    case Selection:
        if (hasImage()) {
            // A click without a drag leaves no selection behind.
            clearSelection();
            m_drag = Drag::Rubber;
        }
        break;
    case EditObjects: {
        int id = -1;
        const int handle = hitHandle(pos, &id);
        if (handle >= 0) {
            m_drag = Drag::SizeObject;
            m_dragObject = id;
            m_dragHandle = handle;
            m_dragOriginal = *object(id);
            break;
        }
        id = hitObject(pos);
        if (id >= 0) {
            selectObject(id, true);
            if (object(id)->movable) {
                m_drag = Drag::MoveObject;
                m_dragObject = id;
                m_dragOriginal = *object(id);
            }
            break;
        }
        for (const int selected : selectedObjectIds())
            selectObject(selected, false);
        m_drag = Drag::Pan;
        break;
    }
    }
    updateCursor();
}

void TImageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    switch (m_drag) {
    case Drag::None:
        if (m_mouseMode == EditObjects) {
            int id = -1;
            if (hitHandle(pos, &id) >= 0)
                viewport()->setCursor(Qt::SizeAllCursor);
            else if (hitObject(pos) >= 0)
                viewport()->setCursor(Qt::PointingHandCursor);
            else
                viewport()->setCursor(Qt::ArrowCursor);
        }
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    case Drag::Pan: {
        const QPointF moved = pos - m_pressPos;
        horizontalScrollBar()->setValue(m_panStart.x() - qRound(moved.x()));
        verticalScrollBar()->setValue(m_panStart.y() - qRound(moved.y()));
        break;
    }
    case Drag::Rubber:
        m_currentPixel = imagePixelAt(pos);
        viewport()->update();
        break;
    case Drag::MoveObject: {
        // Whole pixels moved since the press, kept so the shape stays on the photo.
        const QPointF moved = (pos - m_pressPos) / scale();
        const TVectorObject &o = m_dragOriginal;
        const int minX = std::min(o.p1.x(), o.p2.x()), maxX = std::max(o.p1.x(), o.p2.x());
        const int minY = std::min(o.p1.y(), o.p2.y()), maxY = std::max(o.p1.y(), o.p2.y());
        const double limitX = std::clamp(std::round(moved.x()), double(-minX), double(m_image.width() - 1 - maxX));
        const double limitY = std::clamp(std::round(moved.y()), double(-minY), double(m_image.height() - 1 - maxY));
        const QPoint delta{ int(limitX), int(limitY) };
        setObjectCorners(m_dragObject, o.p1 + delta, o.p2 + delta);
        break;
    }
    case Drag::SizeObject: {
        const QPoint pixel = imagePixelAt(pos);
        QPoint p1 = m_dragOriginal.p1;
        QPoint p2 = m_dragOriginal.p2;
        if (m_dragOriginal.kind == TVectorObject::Line) {
            (m_dragHandle == 0 ? p1 : p2) = pixel;
        } else {
            // Handles run clockwise from the top-left corner.
            if (m_dragHandle == 0 || m_dragHandle == 3)
                p1.setX(pixel.x());
            else
                p2.setX(pixel.x());
            if (m_dragHandle == 0 || m_dragHandle == 1)
                p1.setY(pixel.y());
            else
                p2.setY(pixel.y());
        }
        setObjectCorners(m_dragObject, p1, p2);
        break;
    }
    }
    m_lastPos = pos;
    event->accept();
}

void TImageView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && m_drag != Drag::None)
        endDrag(pos, false);
    event->accept();
    Q_EMIT mouseReleased(imagePixelAt(pos), event->button());
}

void TImageView::endDrag(const QPointF &viewportPos, bool cancelled)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Rubber && !cancelled && !dragIsClick(viewportPos)) {
        const QPoint pixel = imagePixelAt(viewportPos);
        switch (m_mouseMode) {
        case CropZoom:
            zoomToRect(QRectF(mapToImage(m_pressPos), mapToImage(viewportPos)));
            Q_EMIT userZoomed();
            break;
        case Selection:
            setSelection(spanning(m_pressPixel, pixel));
            break;
        case DrawLine:
        case DrawBox: {
            // A line needs two different pixels to have a direction.
            if (m_mouseMode == DrawLine && pixel == m_pressPixel)
                break;
            const int id =
                addObject(m_mouseMode == DrawLine ? TVectorObject::Line : TVectorObject::Box, m_pressPixel, pixel);
            Q_EMIT objectDrawn(id);
            break;
        }
        default:
            break;
        }
    } else if (cancelled && (drag == Drag::MoveObject || drag == Drag::SizeObject) && object(m_dragObject)) {
        setObjectCorners(m_dragObject, m_dragOriginal.p1, m_dragOriginal.p2);
    }
    m_dragObject = -1;
    m_dragHandle = -1;
    updateCursor();
    viewport()->update();
}

void TImageView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        if (angle.y() == 0 || !hasImage()) {
            event->ignore();
            return;
        }
        const QPointF anchor = event->position();
        applyZoom(m_zoom * std::pow(kWheelZoomFactor, angle.y() / 120.0), mapToImage(anchor), &anchor);
        Q_EMIT userZoomed();
        event->accept();
        return;
    }
    QPoint delta = event->pixelDelta();
    if (delta.isNull()) {
        const double notchStep = m_wheelPercent > 0 ? viewSize().height() * m_wheelPercent / 100.0
                                                    : QApplication::wheelScrollLines() * double(kScrollStep);
        delta = QPoint(qRound(angle.x() / 120.0 * notchStep), qRound(angle.y() / 120.0 * notchStep));
    }
    // Shift turns the wheel sideways.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void TImageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_drag != Drag::None) {
            endDrag(m_lastPos, true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        event->accept();
        return;
    case Qt::Key_End:
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        event->accept();
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TImageView::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        Q_EMIT keyReleased(event->key(), event->modifiers());
}

void TImageView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_contextMenu) {
        m_contextMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

void TImageView::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

QMenu *TImageView::contextMenu() const
{
    return m_contextMenu;
}

void TImageView::setMouseMode(MouseMode mode)
{
    if (m_drag != Drag::None)
        endDrag(m_lastPos, true);
    m_mouseMode = mode;
    viewport()->setMouseTracking(mode == EditObjects);
    updateCursor();
}

void TImageView::updateCursor()
{
    switch (m_mouseMode) {
    case Hand:
        viewport()->setCursor(m_drag == Drag::Pan ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    case CropZoom:
    case Selection:
    case DrawLine:
    case DrawBox:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    case EditObjects:
        viewport()->setCursor(m_drag == Drag::Pan ? Qt::ClosedHandCursor : Qt::ArrowCursor);
        break;
    case NoMouse:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
}

// ---- Selection ----

void TImageView::setSelection(const QRect &rect)
{
    QRect clamped;
    if (hasImage() && !rect.isEmpty())
        clamped = rect & QRect(0, 0, m_image.width(), m_image.height());
    if (clamped == m_selection)
        return;
    m_selection = clamped;
    viewport()->update();
    Q_EMIT selectionChanged();
}

void TImageView::clearSelection()
{
    setSelection(QRect());
}

// ---- Vector layer ----

const TVectorObject *TImageView::object(int id) const
{
    for (const TVectorObject &o : m_objects) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

TVectorObject *TImageView::findObject(int id)
{
    for (TVectorObject &o : m_objects) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

void TImageView::normalise(TVectorObject &object) const
{
    object.p1 = clampPixel(object.p1);
    object.p2 = clampPixel(object.p2);
    if (object.kind == TVectorObject::Box) {
        const QRect r = spanning(object.p1, object.p2);
        object.p1 = r.topLeft();
        object.p2 = r.bottomRight();
    }
}

int TImageView::addObject(TVectorObject::Kind kind, const QPoint &p1, const QPoint &p2)
{
    TVectorObject o;
    o.id = m_nextId++;
    o.kind = kind;
    o.p1 = p1;
    o.p2 = p2;
    o.pen = m_newPen;
    o.brush = m_newBrush;
    normalise(o);
    m_objects.push_back(o);
    viewport()->update();
    return o.id;
}

bool TImageView::updateObject(const TVectorObject &replacement)
{
    TVectorObject *o = findObject(replacement.id);
    if (!o)
        return false;
    const bool selected = o->selected;
    *o = replacement;
    o->selected = selected && replacement.visible && replacement.selectable;
    normalise(*o);
    viewport()->update();
    Q_EMIT objectChanged(o->id);
    if (o->selected != selected)
        Q_EMIT objectSelectionChanged();
    return true;
}

bool TImageView::setObjectCorners(int id, const QPoint &p1, const QPoint &p2)
{
    const TVectorObject *o = object(id);
    if (!o)
        return false;
    TVectorObject moved = *o;
    moved.p1 = p1;
    moved.p2 = p2;
    return updateObject(moved);
}

void TImageView::removeAllObjects()
{
    if (m_drag == Drag::MoveObject || m_drag == Drag::SizeObject) {
        m_drag = Drag::None;
        m_dragObject = -1;
    }
    const bool hadSelected = !selectedObjectIds().isEmpty();
    const bool hadObjects = !m_objects.empty();
    m_objects.clear();
    m_nextId = 0;
    if (hadObjects)
        viewport()->update();
    if (hadSelected)
        Q_EMIT objectSelectionChanged();
}

void TImageView::selectObject(int id, bool selected)
{
    bool changed = false;
    for (TVectorObject &o : m_objects) {
        const bool want = o.id == id ? selected && o.visible && o.selectable : (selected ? false : o.selected);
        if (o.selected != want) {
            o.selected = want;
            changed = true;
        }
    }
    if (changed) {
        viewport()->update();
        Q_EMIT objectSelectionChanged();
    }
}

QList<int> TImageView::selectedObjectIds() const
{
    QList<int> ids;
    for (const TVectorObject &o : m_objects) {
        if (o.selected)
            ids << o.id;
    }
    return ids;
}

int TImageView::hitHandle(const QPointF &viewportPos, int *objectId) const
{
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if (!it->visible || !it->selected || !it->sizable)
            continue;
        QList<QPointF> handles;
        if (it->kind == TVectorObject::Box) {
            const QRectF r = pixelRectOnView(QRect(it->p1, it->p2));
            handles = { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
        } else {
            handles = { mapFromImage(QPointF(it->p1) + QPointF(0.5, 0.5)),
                mapFromImage(QPointF(it->p2) + QPointF(0.5, 0.5)) };
        }
        for (int i = 0; i < handles.size(); ++i) {
            const QPointF d = viewportPos - handles.at(i);
            if (std::abs(d.x()) <= kHandleRadius + 1 && std::abs(d.y()) <= kHandleRadius + 1) {
                *objectId = it->id;
                return i;
            }
        }
    }
    return -1;
}

int TImageView::hitObject(const QPointF &viewportPos) const
{
    // The newest object lies on top.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if (!it->visible || !it->selectable)
            continue;
        if (it->kind == TVectorObject::Box) {
            const QRectF r = pixelRectOnView(QRect(it->p1, it->p2))
                                 .adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance);
            if (r.contains(viewportPos))
                return it->id;
        } else {
            const QPointF a = mapFromImage(QPointF(it->p1) + QPointF(0.5, 0.5));
            const QPointF b = mapFromImage(QPointF(it->p2) + QPointF(0.5, 0.5));
            if (distanceToSegment(viewportPos, a, b) <= kHitTolerance)
                return it->id;
        }
    }
    return -1;
}
