/*
 * Shows one photo in a scroll area at a zoom given in percent, with its own scroll-bar logic and a
 * lazy cache of halved copies for drawing at small scales. It also handles mouse, wheel and key
 * navigation. New photos arrive through replaceImage, which resets the cached levels and density,
 * tells the tool, clamps the zoom and lays out the bars. layoutImage decides the bars from
 * barsNeededAt and sets the scroll ranges; origin then maps between viewport and photo from the
 * scroll values. A tool attached with setTool sees mouse and key events first and paints over the
 * photo, and navigation takes what the tool declines. Navigation is a pan or a rubber-band zoom,
 * chosen by the mouse mode.
 */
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
// Pixels per scroll-bar single step, and per wheel line when no wheel percentage is set.
constexpr int kScrollStep = 20;
// One wheel notch with Ctrl multiplies the zoom by this, and one notch back divides by it.
constexpr double kWheelZoomFactor = 1.25;

// Whole pixels needed to show a length, rounded up (800.4 needs 801) and never negative.
int extent(double length)
{
    // Tolerates the rounding error of a fit: 800.0000001 pixels are 800.
    return std::max(0, static_cast<int>(std::ceil(length - 1e-6)));
}

// Density in dots per inch from the horizontal dots per metre; missing, Qt-default or implausibly
// small values give ZoomMath::kDefaultDpi.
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
    // An odd last row or column is dropped: a 5 x 3 photo gives 2 x 1.
    const int w = source.width() / 2;
    const int h = source.height() / 2;
    QImage out(w, h, source.format());
    if (out.isNull())
        return out;
    // Two channels are averaged at once: the mask keeps bytes 0 and 2 in separate 16-bit lanes,
    // where a sum of four 8-bit values (at most 1020) cannot spill into the next lane.
    constexpr quint32 mask = 0x00ff00ffu;
    for (int y = 0; y < h; ++y) {
        const auto *row0 = reinterpret_cast<const quint32 *>(source.constScanLine(2 * y));
        const auto *row1 = reinterpret_cast<const quint32 *>(source.constScanLine(2 * y + 1));
        auto *dest = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (qsizetype x = 0; x < w; ++x) {
            const quint32 a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
            // Adding 2 per lane before dividing by 4 rounds to nearest: channel values 1, 2, 2, 2
            // sum to 7, plus 2 is 9, and 9 shifted right by 2 is 2.
            const quint32 rb = (a & mask) + (b & mask) + (c & mask) + (d & mask) + 0x00020002u;
            const quint32 ag =
                ((a >> 8) & mask) + ((b >> 8) & mask) + ((c >> 8) & mask) + ((d >> 8) & mask) + 0x00020002u;
            // The alpha and green sums were taken from bytes shifted down by 8, so they go back up
            // by 8 after the division.
            dest[x] = ((rb >> 2) & mask) | (((ag >> 2) & mask) << 8);
        }
    }
    return out;
}

// Brings the photo to one of the two 32-bit formats halved expects; an image already in the wanted
// format comes back as it is.
QImage displayCopy(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == wanted ? image : image.convertToFormat(wanted);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Bars start off; layoutImage switches them on only when the zoomed photo needs them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // paintEvent fills every exposed pixel itself, so the viewport need not be cleared first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    updateCursor();
}

ImageView::~ImageView() = default;

// ---- Image and file ----

QImage ImageView::readPhoto(const QString &path, QString *errorString, MemoryBudget *shared)
{
    // errorString must not be null: it is written on every failure.
    if (!QFileInfo::exists(path)) {
        *errorString = msg(MessageId::ImageNotRead, { native(path), QStringLiteral("the file does not exist") });
        return {};
    }
    // Only a regular file, decided by its content (a photo renamed by hand
    // may have another extension), and not larger than an edit can hold.
    PhotoFile photo(path);
    QImage loaded = photo.read(kEditDecodeBudget, shared);
    if (loaded.isNull())
        *errorString = msg(MessageId::ImageNotRead, { native(path), photo.reason() });
    return loaded;
}

bool ImageView::loadFromFile(const QString &path)
{
    QString error;
    const QImage loaded = readPhoto(path, &error);
    // On failure the shown photo, its file name and the view stay as they were; only the error
    // text changes.
    if (loaded.isNull()) {
        m_errorString = error;
        return false;
    }
    showPhoto(path, loaded);
    return true;
}

void ImageView::showPhoto(const QString &path, const QImage &image)
{
    m_errorString.clear();
    m_fileName = path;
    replaceImage(image);
}

bool ImageView::saveToFile(const QString &path, int jpegQuality)
{
    // Every failure sets m_errorString to a message naming the path and the reason, and returns
    // false.
    const auto fail = [&](const QString &reason) {
        m_errorString = msg(MessageId::ImageNotWritten, { native(path), reason });
        return false;
    };
    if (m_image.isNull())
        return fail(QStringLiteral("there is no image to write"));
    // The format comes from the extension, lower-cased: "Photo.JPG" is written as jpg; an empty or
    // unwritable extension fails.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return fail(QStringLiteral("the file name extension names no image format that can be written"));

    // Written beside the target and renamed over it at the end, so a failed
    // write never leaves a half photo in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(writeFailureReason(file));
    QImageWriter writer(&file, format);
    if (format == "jpg" || format == "jpeg")
        writer.setQuality(std::clamp(jpegQuality < 0 ? m_jpegQuality : jpegQuality, 0, 100));
    if (!writer.write(m_image)) {
        const QString reason = writeFailureReason(file, writer.errorString());
        // cancelWriting discards the unfinished temporary file, so the target stays untouched.
        file.cancelWriting();
        return fail(reason);
    }
    if (!commitSaveFile(file))
        return fail(writeFailureReason(file));
    // Only a completed write adopts path as the photo's file name.
    m_errorString.clear();
    m_fileName = path;
    return true;
}

void ImageView::setImage(const QImage &image)
{
    // Unlike showPhoto, this keeps the file name and the error text.
    replaceImage(image);
}

void ImageView::clear()
{
    // The file name and any tool drawing go first; the empty image then passes through
    // replaceImage like any other.
    m_fileName.clear();
    removeAllObjects();
    replaceImage(QImage());
}

void ImageView::replaceImage(const QImage &image)
{
    const bool sizeChanged = image.size() != m_image.size();
    // A rubber band begun on a photo of another size is cancelled, not turned into a zoom.
    if (sizeChanged && m_drag == Drag::Rubber)
        endDrag(m_lastPos, true);
    // Pixel positions of another size of photo mean nothing on this one: the
    // tool's drag ends with what it drew.
    if (sizeChanged && m_drag == Drag::Tool)
        m_drag = Drag::None;
    m_image = image;
    m_display = displayCopy(image);
    // The levels were halved from the old display copy, so they are rebuilt on demand from the new
    // one.
    m_levels.clear();
    m_imageDpi = dpiOf(image);
    if (m_tool)
        m_tool->imageReplaced(sizeChanged);
    // A very large photo may force a lower ceiling on the zoom.
    m_zoom = clampZoom(m_zoom);
    // Layout comes before centerOn so that the scroll ranges fit the new size; the scroll bars
    // would clip values beyond their old ranges.
    layoutImage();
    // Another photo opens at its middle; a new version of the same photo
    // (an edit step) stays where the user was looking.
    if (sizeChanged)
        centerOn(QPointF(image.width() / 2.0, image.height() / 2.0));
    viewport()->update();
    Q_EMIT imageChanged();
}

void ImageView::setJpegQuality(int quality)
{
    m_jpegQuality = std::clamp(quality, 0, 100);
}

double ImageView::screenPpi() const
{
    const QScreen *s = screen();
    // Logical dots per inch of the view's screen; without a screen, the default density.
    return s ? s->logicalDotsPerInchX() : ZoomMath::kDefaultDpi;
}

void ImageView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    viewport()->update();
}

// ---- Geometry ----

QSize ImageView::fullViewportSize() const
{
    // The area the viewport gets without scroll bars.
    const QMargins margins = viewportMargins();
    const int frame = 2 * frameWidth();
    return QSize(std::max(0, width() - frame - margins.left() - margins.right()),
        std::max(0, height() - frame - margins.top() - margins.bottom()));
}

QSize ImageView::displaySizeAt(double scale) const
{
    return QSize(extent(m_image.width() * scale), extent(m_image.height() * scale));
}

// Decides the bars against the bar-less viewport. Example: viewport 800 x 600, photo shown 810 x
// 590, bars 16 thick: the width needs a horizontal bar, which leaves 584 in height, so 590 needs a
// vertical bar too.
void ImageView::barsNeededAt(double scale, bool *horizontal, bool *vertical) const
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

// What remains of the viewport once the bars needed at the current scale are taken off.
QSize ImageView::viewSize() const
{
    bool h = false, v = false;
    barsNeededAt(scale(), &h, &v);
    const QSize full = fullViewportSize();
    return QSize(std::max(0, full.width() - (v ? verticalScrollBar()->sizeHint().width() : 0)),
        std::max(0, full.height() - (h ? horizontalScrollBar()->sizeHint().height() : 0)));
}

void ImageView::layoutImage()
{
    // Showing or hiding a bar resizes the viewport, which lands here again.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    bool h = false, v = false;
    barsNeededAt(scale(), &h, &v);
    // Bars are set always on or always off, so their showing follows barsNeededAt rather than Qt's
    // as-needed rule.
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
    // The range is the part of the photo beyond the view: 2000 shown pixels in a 784-wide view
    // give 0 to 1216, and a photo that fits gets an empty range.
    hbar->setRange(0, std::max(0, shown.width() - view.width()));
    vbar->setRange(0, std::max(0, shown.height() - view.height()));
    // Page steps stay at least 1 even when the view has no size.
    hbar->setPageStep(std::max(1, view.width()));
    vbar->setPageStep(std::max(1, view.height()));
    hbar->setSingleStep(kScrollStep);
    vbar->setSingleStep(kScrollStep);
    m_inGeometry = false;
}

// Viewport position of the photo's top-left corner; mapToImage and mapFromImage build on it.
QPointF ImageView::origin() const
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

QPointF ImageView::mapToImage(const QPointF &viewportPos) const
{
    return (viewportPos - origin()) / scale();
}

QPointF ImageView::mapFromImage(const QPointF &imagePoint) const
{
    return origin() + imagePoint * scale();
}

QPoint ImageView::clampToImage(const QPoint &pixel) const
{
    // For an empty photo both ranges collapse to 0.
    return QPoint(std::clamp(pixel.x(), 0, std::max(0, m_image.width() - 1)),
        std::clamp(pixel.y(), 0, std::max(0, m_image.height() - 1)));
}

QPoint ImageView::imagePixelAt(const QPointF &viewportPos) const
{
    const QPointF p = mapToImage(viewportPos);
    // Clamp in floating point first: far outside the photo the value may not fit an int.
    const double x = std::clamp(std::floor(p.x()), -1.0, double(m_image.width()));
    const double y = std::clamp(std::floor(p.y()), -1.0, double(m_image.height()));
    // A point left of the photo yields -1, and clampToImage moves it to the nearest edge pixel, 0.
    return clampToImage(QPoint(int(x), int(y)));
}

// Example: the single pixel QRect(0, 0, 1, 1) has right() 0 and so spans image units 0 to 1.
QRectF ImageView::mapRectFromImage(const QRect &pixels) const
{
    // Both corner pixels belong to the rectangle, so it ends at the far edge of the last one.
    return QRectF(mapFromImage(QPointF(pixels.left(), pixels.top())),
        mapFromImage(QPointF(pixels.right() + 1, pixels.bottom() + 1)));
}

// ---- Zoom ----

double ImageView::clampZoom(double zoom) const
{
    // Zero, negative, NaN or infinite zoom keeps the current zoom.
    if (!(zoom > 0) || !std::isfinite(zoom))
        return m_zoom;
    const int side = std::max(m_image.width(), m_image.height());
    // The fit functions pass scale times 100, so the zoom is in percent and the longest side stays
    // at most kMaxDisplayExtent pixels on screen: a 50000-pixel side allows at most 33554.432 %.
    if (side > 0)
        zoom = std::min(zoom, 100.0 * kMaxDisplayExtent / side);
    return zoom;
}

// Sets the zoom and scrolls so that imagePoint lies under viewPoint, or under the view's centre
// when viewPoint is null.
void ImageView::applyZoom(double zoom, const QPointF &imagePoint, const QPointF *viewPoint)
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    zoom = clampZoom(zoom);
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    // Layout first, so the bars and ranges fit the new scale before the scroll values are worked
    // out from viewSize.
    layoutImage();
    const QSize view = viewSize();
    const QPointF anchor = viewPoint ? *viewPoint : QPointF(view.width() / 2.0, view.height() / 2.0);
    // The scroll value is the photo point in shown pixels minus its wanted viewport position. The
    // clamp keeps the double within int range before rounding, and the scroll bar then limits it
    // to its range.
    horizontalScrollBar()->setValue(qRound(std::clamp(imagePoint.x() * scale() - anchor.x(), -1.0, kMaxDisplayExtent)));
    verticalScrollBar()->setValue(qRound(std::clamp(imagePoint.y() * scale() - anchor.y(), -1.0, kMaxDisplayExtent)));
    viewport()->update();
    // zoomChanged is sent only when the clamped zoom differs from the old one.
    if (changed)
        Q_EMIT zoomChanged(m_zoom);
}

void ImageView::setZoom(double zoom)
{
    const QSize view = viewSize();
    // The photo point at the view's centre is taken before the zoom changes and is kept at the
    // centre.
    applyZoom(zoom, mapToImage(QPointF(view.width() / 2.0, view.height() / 2.0)), nullptr);
}

void ImageView::fitWidth()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    double s = double(full.width()) / m_image.width();
    bool h = false, v = false;
    barsNeededAt(s, &h, &v);
    // Example: a 2000 x 3000 photo in an 800 x 600 viewport shows 1200 high at 0.4, so a vertical
    // bar comes; with a 16-pixel bar 784 remains, giving 0.392, that is 39.2 %.
    if (v)
        s = double(std::max(1, full.width() - verticalScrollBar()->sizeHint().width())) / m_image.width();
    setZoom(s * 100);
}

void ImageView::fitWhole()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    // At the smaller ratio both sides fit the bar-less viewport, so no bar is accounted for.
    setZoom(std::min(double(full.width()) / m_image.width(), double(full.height()) / m_image.height()) * 100);
}

void ImageView::fitHeight()
{
    if (m_image.isNull())
        return;
    const QSize full = fullViewportSize();
    double s = double(full.height()) / m_image.height();
    bool h = false, v = false;
    barsNeededAt(s, &h, &v);
    // Mirror of fitWidth: here a horizontal bar takes height.
    if (h)
        s = double(std::max(1, full.height() - horizontalScrollBar()->sizeHint().height())) / m_image.height();
    setZoom(s * 100);
}

void ImageView::zoomToRect(const QRectF &imageRect)
{
    // The rectangle is cut to the photo; if nothing of it remains, nothing happens.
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
    // The centre of the rectangle goes to the centre of the view.
    applyZoom(s * 100, r.center(), nullptr);
}

void ImageView::centerOn(const QPointF &imagePoint)
{
    const QSize view = viewSize();
    // Clamped as in applyZoom; the zoom itself is left as it is.
    horizontalScrollBar()->setValue(
        qRound(std::clamp(imagePoint.x() * scale() - view.width() / 2.0, -1.0, kMaxDisplayExtent)));
    verticalScrollBar()->setValue(
        qRound(std::clamp(imagePoint.y() * scale() - view.height() / 2.0, -1.0, kMaxDisplayExtent)));
}

void ImageView::setWheelScrollPercent(double percent)
{
    // Zero, negative or non-finite values mean wheelEvent uses wheel lines times kScrollStep
    // instead.
    m_wheelPercent = percent > 0 && std::isfinite(percent) ? percent : 0;
}

// ---- Painting ----

const QImage &ImageView::levelFor(double s, double *levelScaleX, double *levelScaleY)
{
    // Picks the smallest cached copy whose nominal scale is still at least s, building levels
    // lazily into m_levels until replaceImage clears them. Example: s = 0.3 uses the half copy, s
    // = 0.1 the eighth (0.125), and s above 0.5 the full display copy.
    const QImage *best = &m_display;
    // Level i is the photo halved i + 1 times; it is used while the zoom is
    // at most its nominal scale, so bilinear sampling never skips pixels.
    for (size_t i = 0;; ++i) {
        if (std::ldexp(1.0, -int(i + 1)) < s)
            break;
        if (i >= m_levels.size()) {
            const QImage &previous = i == 0 ? m_display : m_levels[i - 1];
            // Halving stops once a side is below 2 pixels; the smallest level made so far is then
            // used.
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

void ImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // Every exposed pixel is filled first, since the viewport is marked opaque.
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
            // The target is the source rectangle mapped back into the viewport, so both cover the
            // same part of the photo.
            const QRectF target(o.x() + x0 * kx, o.y() + y0 * ky, source.width() * kx, source.height() * ky);
            painter.setClipRect(exposed);
            // Smoothing is off only when one level pixel is exactly one screen pixel, as with the
            // full copy at 100 %.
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
    if (m_tool) {
        // The tool paints over the photo in its own saved painter state, without smoothing.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_tool->paint(painter);
        painter.restore();
    }
    // The marquee appears only once the mouse has moved beyond the drag distance.
    if (m_drag == Drag::Rubber && !dragIsClick(m_lastPos)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        ImageViewTool::drawMarquee(painter, QRectF(m_pressPos, m_lastPos).normalized(), Qt::transparent);
    }
}

void ImageView::drawPhotoEdge(QPainter &painter, const QRectF &photoRect, const QRect &exposed)
{
    // A soft shadow below and to the right, a few rings of growing offset.
    painter.save();
    painter.setPen(Qt::NoPen);
    // Rings are drawn from the outermost in, with alpha 14, 28, 42 and 56, so the darkest ring,
    // nearest the photo, lies on top.
    for (int ring = 4; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, 14 * (5 - ring)));
        painter.drawRect(photoRect.translated(ring, ring).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0));
    }
    // Transparent photos lie on a checkerboard, as image programs show them.
    if (m_image.hasAlphaChannel()) {
        // Built once, on first use, and shared by every view.
        static const QPixmap checker = [] {
            QPixmap tile(16, 16);
            tile.fill(QColor(255, 255, 255));
            QPainter tilePainter(&tile);
            tilePainter.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
            tilePainter.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
            return tile;
        }();
        // The clip affects only the checkerboard; restore() at the end lifts it.
        painter.setClipRect(exposed);
        // The pattern is anchored at the photo's corner, so it moves with the photo when
        // scrolling.
        painter.setBrushOrigin(photoRect.topLeft());
        painter.fillRect(photoRect, QBrush(checker));
    }
    painter.restore();
}

// ---- Events ----

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new size may need other bars and ranges.
    layoutImage();
}

void ImageView::scrollContentsBy(int dx, int dy)
{
    // Shifts the pixels already drawn instead of repainting the whole viewport; only the uncovered
    // part reaches paintEvent.
    viewport()->scroll(dx, dy);
}

bool ImageView::dragIsClick(const QPointF &viewportPos) const
{
    // A movement shorter than Qt's start-drag distance, summed over both axes, counts as a click.
    return (viewportPos - m_pressPos).manhattanLength() < QApplication::startDragDistance();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and any press while a drag runs, go to the base class unchanged.
    if (event->button() != Qt::LeftButton || m_drag != Drag::None) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    m_pressPos = m_lastPos = pos;
    // Scroll values at the press, from which a pan is measured.
    m_panStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    event->accept();
    // What the tool leaves is navigation.
    if (m_tool && hasImage() && m_tool->mousePress(event))
        m_drag = Drag::Tool;
    else if (m_mouseMode == Hand)
        m_drag = Drag::Pan;
    else if (m_mouseMode == CropZoom && hasImage())
        m_drag = Drag::Rubber;
    // Without an image, or in a mode that starts no drag, the press is accepted but m_drag stays
    // None.
    updateCursor();
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    switch (m_drag) {
    // Without a drag only the tool's hover runs, and m_lastPos is not updated.
    case Drag::None:
        // The tool's hover.
        if (m_tool) {
            m_tool->mouseMove(event);
            updateCursor();
        }
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    case Drag::Tool:
        if (m_tool)
            m_tool->mouseMove(event);
        break;
    case Drag::Pan: {
        // Example: moving the mouse 30 pixels right lowers the horizontal scroll value by 30, so
        // the photo follows the hand.
        const QPointF moved = pos - m_pressPos;
        horizontalScrollBar()->setValue(m_panStart.x() - qRound(moved.x()));
        verticalScrollBar()->setValue(m_panStart.y() - qRound(moved.y()));
        break;
    }
    case Drag::Rubber:
        // The marquee is drawn in paintEvent from m_pressPos and m_lastPos.
        viewport()->update();
        break;
    }
    m_lastPos = pos;
    event->accept();
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && m_drag == Drag::Tool) {
        // The drag state is cleared before the tool sees the release.
        m_drag = Drag::None;
        if (m_tool)
            m_tool->mouseRelease(event);
        updateCursor();
    } else if (event->button() == Qt::LeftButton && m_drag != Drag::None) {
        // Releases of other buttons never end a drag.
        endDrag(pos, false);
    }
    event->accept();
}

void ImageView::endDrag(const QPointF &viewportPos, bool cancelled)
{
    const Drag drag = m_drag;
    // Cleared first, so that zoomToRect, the cursor and the repaint all see no drag.
    m_drag = Drag::None;
    // A cancelled or click-sized rubber band zooms nothing; only a real rubber zoom emits
    // userZoomed.
    if (drag == Drag::Rubber && !cancelled && !dragIsClick(viewportPos)) {
        zoomToRect(QRectF(mapToImage(m_pressPos), mapToImage(viewportPos)));
        Q_EMIT userZoomed();
    }
    updateCursor();
    viewport()->update();
}

void ImageView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with a purely sideways wheel, or with no photo, is left to the parent.
        if (angle.y() == 0 || !hasImage()) {
            event->ignore();
            return;
        }
        const QPointF anchor = event->position();
        // 120 angle units are one notch: +120 multiplies the zoom by 1.25, -240 divides it by
        // 1.5625, and the photo point under the mouse stays under it.
        applyZoom(m_zoom * std::pow(kWheelZoomFactor, angle.y() / 120.0), mapToImage(anchor), &anchor);
        Q_EMIT userZoomed();
        event->accept();
        return;
    }
    // Devices that report pixel deltas, such as touchpads, scroll by exactly those.
    QPoint delta = event->pixelDelta();
    if (delta.isNull()) {
        // Example: 3 wheel lines give 60 pixels a notch; a 10 % setting in a 600-high view gives
        // 60 as well.
        const double notchStep = m_wheelPercent > 0 ? viewSize().height() * m_wheelPercent / 100.0
                                                    : QApplication::wheelScrollLines() * double(kScrollStep);
        delta = QPoint(qRound(angle.x() / 120.0 * notchStep), qRound(angle.y() / 120.0 * notchStep));
    }
    // Shift turns the wheel sideways.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    // The delta is subtracted, so turning the wheel away from the user (positive y) scrolls
    // towards the top.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void ImageView::keyPressEvent(QKeyEvent *event)
{
    // The tool gets every key first.
    if (m_tool && m_tool->keyPress(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape cancels a pan or rubber band; a tool drag is left to the tool, and other cases go
        // to the base class.
        if (m_drag == Drag::Pan || m_drag == Drag::Rubber) {
            endDrag(m_lastPos, true);
            event->accept();
            return;
        }
        break;
    // Home and End jump to the top-left and bottom-right of the photo.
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

void ImageView::keyReleaseEvent(QKeyEvent *event)
{
    if (m_tool && m_tool->keyRelease(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void ImageView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_contextMenu) {
        // The menu pops up where the event happened, in global coordinates.
        m_contextMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

void ImageView::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

QMenu *ImageView::contextMenu() const
{
    return m_contextMenu;
}

void ImageView::setMouseMode(MouseMode mode)
{
    // A running pan or rubber band is cancelled, so it does not go on under another mode.
    if (m_drag == Drag::Pan || m_drag == Drag::Rubber)
        endDrag(m_lastPos, true);
    m_mouseMode = mode;
    updateCursor();
}

void ImageView::updateCursor()
{
    // Cursor priority: a pan's closed hand, then the tool's own cursor, then the cursor of the
    // mouse mode.
    if (m_drag == Drag::Pan) {
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (m_tool) {
        if (const std::optional<Qt::CursorShape> shape = m_tool->cursor()) {
            viewport()->setCursor(*shape);
            return;
        }
    }
    viewport()->setCursor(m_mouseMode == Hand ? Qt::OpenHandCursor : Qt::CrossCursor);
}

// ---- Tool ----

void ImageView::setTool(ImageViewTool *tool)
{
    // Setting the same tool again changes nothing.
    if (tool == m_tool)
        return;
    // A tool drag in progress is dropped without a release reaching the old tool.
    if (m_drag == Drag::Tool)
        m_drag = Drag::None;
    if (ImageViewTool *previous = m_tool) {
        // The view stops holding the old tool before deactivated() runs; the tool's own m_view is
        // cleared only afterwards.
        m_tool = nullptr;
        previous->deactivated();
        previous->m_view = nullptr;
    }
    if (tool) {
        // A tool is active on one view at a time.
        if (tool->m_view)
            tool->m_view->setTool(nullptr);
        m_tool = tool;
        tool->m_view = this;
        tool->activated();
    }
    // The tool's hover needs moves without a button down.
    viewport()->setMouseTracking(m_tool != nullptr);
    updateCursor();
    viewport()->update();
}

void ImageView::removeAllObjects()
{
    // A tool drag ends as well, since the drawing it was changing is cleared.
    if (m_drag == Drag::Tool)
        m_drag = Drag::None;
    if (m_tool)
        m_tool->clearDrawing();
    viewport()->update();
}
