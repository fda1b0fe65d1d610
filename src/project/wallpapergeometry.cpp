#include "project/wallpapergeometry.h"

#include "util/imageio.h"

#include <QImageIOHandler>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// The phone's decoder keeps no more pixels than this in one photo.
constexpr qint64 kDecodedPixelCap = 8000000;

// Where a photo drawn d long sits on a canvas c long, 0 (start at start)
// to 1 (end at end), with its point f as near the middle as it can be; in
// the wallpaper's float steps, one rounding each.
float place(float f, float d, float c)
{
    const float slack = d - c;
    if (!(slack > 0.0f))
        return 0.5f;
    const float fd = f * d;
    const float half = c * 0.5f;
    const float p = (fd - half) / slack;
    return std::min(std::max(p, 0.0f), 1.0f);
}
} // namespace

QSize wallpaperPhotoSize(const QSize &size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= kWallpaperPixelCap)
        return size;
    // Both sides by the square root, so the pixel count lands on the cap;
    // nearbyint rounds halves to the even neighbour in the default mode.
    const double factor = std::sqrt(double(kWallpaperPixelCap) / double(pixels));
    qint64 w = std::max<qint64>(1, qint64(std::nearbyint(size.width() * factor)));
    qint64 h = std::max<qint64>(1, qint64(std::nearbyint(size.height() * factor)));
    if (w * h > kWallpaperPixelCap) {
        // Rounding went over: one side gives up one pixel, the longer one
        // when that is enough (it costs fewer pixels), else the shorter one,
        // which always is (it was rounded up by at most a half).
        qint64 &longer = w >= h ? w : h;
        qint64 &shorter = w >= h ? h : w;
        if ((longer - 1) * shorter <= kWallpaperPixelCap)
            --longer;
        else if (shorter > 1)
            --shorter;
        // Only a strip a pixel high and millions wide is still over here.
        if (w * h > kWallpaperPixelCap)
            longer = kWallpaperPixelCap / shorter;
    }
    return QSize(int(w), int(h));
}

WallpaperGeometry computeWallpaperGeometry(
    const QSize &photo, const QSize &screen, const QPointF &focus, FramingFit fit)
{
    WallpaperGeometry g;
    g.fit = fit;
    g.photo = photo;
    g.screen = screen;
    g.focus = QPointF(std::clamp(focus.x(), 0.0, 1.0), std::clamp(focus.y(), 0.0, 1.0));
    if (photo.isEmpty() || screen.isEmpty())
        return g;
    g.converted = wallpaperPhotoSize(photo);

    // The decoder's sample size, halving as the wallpaper does (integer
    // division): while a half still covers the screen, or for a fitted
    // photo, which is drawn no larger than the screen, while a half still
    // reaches its width or its height.
    const bool fits = fit == FramingFit::Fit;
    const int sw = std::max(1, screen.width());
    const int sh = std::max(1, screen.height());
    int w = g.converted.width();
    int h = g.converted.height();
    int sample = 1;
    while (fits ? (w / 2 >= sw || h / 2 >= sh) : (w / 2 >= sw && h / 2 >= sh)) {
        sample *= 2;
        w /= 2;
        h /= 2;
    }
    while (qint64(w) * h > kDecodedPixelCap) {
        sample *= 2;
        w /= 2;
        h /= 2;
    }
    g.sampleSize = sample;
    g.decoded = QSize(std::max(1, w), std::max(1, h));
    if (fits) {
        // The bars' blurred copy: halved at least once, then while a side
        // is over the limit, as the wallpaper's decoder thread does.
        int bw = g.decoded.width();
        int bh = g.decoded.height();
        do {
            bw = std::max(1, bw / 2);
            bh = std::max(1, bh / 2);
        } while ((bw > kWallpaperBlurSide || bh > kWallpaperBlurSide));
        g.blurred = QSize(bw, bh);
    }

    // Cover the screen (or fit into it), in floats as the phone computes it.
    const float bw = float(g.decoded.width());
    const float bh = float(g.decoded.height());
    const float cw = float(screen.width());
    const float ch = float(screen.height());
    g.scale = fits ? std::min(cw / bw, ch / bh) : std::max(cw / bw, ch / bh);
    const float dw = bw * g.scale;
    const float dh = bh * g.scale;
    g.drawn = QSizeF(dw, dh);
    g.panPixels = fits ? 0.0f : std::max(0.0f, dw - cw);
    // How much the phone enlarges a photo of this size: filling, by the
    // side that has to grow most to cover the screen; fitted, by the side
    // that meets the screen.
    const auto enlargementOf = [&screen, fits](const QSize &size) {
        const double ex = double(screen.width()) / size.width();
        const double ey = double(screen.height()) / size.height();
        return fits ? std::min(ex, ey) : std::max(ex, ey);
    };
    g.enlargement = enlargementOf(g.converted);
    g.soft = g.enlargement >= kVisibleEnlargement;
    if (g.soft)
        g.softness =
            enlargementOf(photo) < kVisibleEnlargement ? WallpaperSoftness::PixelCap : WallpaperSoftness::SmallPhoto;
    return g;
}

QRectF WallpaperGeometry::drawnRect(double offset) const
{
    if (!isValid())
        return {};
    const float o = float(std::clamp(offset, 0.0, 1.0));
    const float cw = float(screen.width());
    const float ch = float(screen.height());
    const float w = float(drawn.width());
    const float h = float(drawn.height());
    if (fit == FramingFit::Fit)
        return QRectF((cw - w) * 0.5f, (ch - h) * 0.5f, w, h);
    const float k = place(float(focus.x()), w, cw);
    const float twice = o + o;
    const float p = o > 0.5f ? k + (1.0f - k) * (twice - 1.0f) : k * twice;
    const float x = (cw - w) * p;
    const float y = (ch - h) * place(float(focus.y()), h, ch);
    return QRectF(x, y, w, h);
}

QRectF WallpaperGeometry::visibleRect(double offset) const
{
    if (!isValid())
        return {};
    const QRectF onScreen = drawnRect(offset);
    // Screen pixels -> decoded pixels -> converted pixels.
    const double toDecoded = 1.0 / double(scale);
    const double kx = double(converted.width()) / decoded.width();
    const double ky = double(converted.height()) / decoded.height();
    const QRectF inDecoded(
        -onScreen.x() * toDecoded, -onScreen.y() * toDecoded, screen.width() * toDecoded, screen.height() * toDecoded);
    const QRectF shown(inDecoded.x() * kx, inDecoded.y() * ky, inDecoded.width() * kx, inDecoded.height() * ky);
    // A fitted photo shows whole; the screen around it is bars.
    return fit == FramingFit::Fit ? shown.intersected(QRectF(QPointF(0, 0), QSizeF(converted))) : shown;
}

QPointF WallpaperGeometry::shownFocus() const
{
    if (!isValid() || fit == FramingFit::Fit)
        return focus;
    // The screen centres on the focus as far as the photo lets it: the
    // focus kept in its range. Along a side the screen shows whole the
    // focus has no effect and is kept.
    const QRectF range = focusRange();
    const double x = range.width() > 0 ? std::clamp(focus.x(), range.left(), range.right()) : focus.x();
    const double y = range.height() > 0 ? std::clamp(focus.y(), range.top(), range.bottom()) : focus.y();
    return QPointF(x, y);
}

QRectF WallpaperGeometry::focusRange() const
{
    if (!isValid() || fit == FramingFit::Fit)
        return QRectF(0.5, 0.5, 0, 0);
    // Half the screen, as a fraction of the drawn photo, from either end.
    const auto margin = [](double drawnSide, double screenSide) {
        return drawnSide > screenSide ? screenSide / (2 * drawnSide) : 0.5;
    };
    const double mx = margin(drawn.width(), screen.width());
    const double my = margin(drawn.height(), screen.height());
    return QRectF(QPointF(mx, my), QPointF(1 - mx, 1 - my));
}

QPointF movedFocus(const WallpaperGeometry &geometry, const QPointF &delta)
{
    if (!geometry.isValid())
        return geometry.focus;
    const QRectF range = geometry.focusRange();
    const QPointF from = geometry.shownFocus();
    const double x =
        range.width() > 0 ? std::clamp(from.x() + delta.x(), range.left(), range.right()) : geometry.focus.x();
    const double y =
        range.height() > 0 ? std::clamp(from.y() + delta.y(), range.top(), range.bottom()) : geometry.focus.y();
    return QPointF(x, y);
}

QSize wallpaperSourceSize(const QString &path)
{
    // Only a regular file is opened, without waiting: a pipe named like a
    // photo would hold the window.
    PhotoFile photo(path);
    QSize size = photo.storedSize();
    if (!size.isValid())
        return {};
    if (photo.reader().transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

const QList<PhoneScreen> &commonPhoneScreens()
{
    static const QList<PhoneScreen> screens = [] {
        // Each size with a few phones (and tablets) that have it, so the
        // user finds theirs by name.
        struct Row
        {
            QSize size;
            const char *examples;
        };
        const Row rows[] = {
            { { 1080, 2400 }, "Pixel 7, Galaxy A52, Redmi Note 10" },
            { { 1080, 2340 }, "Galaxy S23, Galaxy A54, Pixel 5" },
            { { 1080, 1920 }, "Pixel 2, Galaxy S5, Moto G5 Plus" },
            { { 1440, 3200 }, "Galaxy S20, Galaxy S21 Ultra" },
            { { 1440, 3120 }, "Pixel 6 Pro, OnePlus 7 Pro" },
            { { 720, 1600 }, "Galaxy A12, Redmi 9A" },
            { { 1600, 2560 }, "Galaxy Tab S6, Galaxy Tab S7" },
        };
        QList<PhoneScreen> list;
        for (const Row &row : rows) {
            const QSize &size = row.size;
            const int d = std::gcd(size.width(), size.height());
            int a = size.height() / d;
            int b = size.width() / d;
            // Shapes are named as phones are sold: 20:9, 19.5:9, 16:9, 16:10.
            QString ratio;
            const double r = double(size.height()) / size.width();
            if (std::abs(r * 9 - std::round(r * 9)) < 0.05)
                ratio = QStringLiteral("%1:9").arg(std::round(r * 9));
            else if (std::abs(r * 18 - std::round(r * 18)) < 0.1)
                ratio = QStringLiteral("%1:9").arg(std::round(r * 18) / 2.0);
            else if (std::abs(r * 10 - std::round(r * 10)) < 0.05)
                ratio = QStringLiteral("%1:10").arg(std::round(r * 10));
            else
                ratio = QStringLiteral("%1:%2").arg(a).arg(b);
            list.append({ size, QStringLiteral("%1 × %2 (%3)").arg(size.width()).arg(size.height()).arg(ratio),
                QString::fromLatin1(row.examples) });
        }
        return list;
    }();
    return screens;
}
