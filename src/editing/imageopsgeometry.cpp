// The operations that move pixels: flips, turns, free rotation, crop and clearing an area.
#include "editing/imageopsdetail.h"

namespace ImageOps {

using namespace detail;

QImage flipHorizontal(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    QImage result = newImage(source.size(), source.format());
    const ConstPixels in(source);
    const Pixels out(result);
    forEachBand(in.height, in.width, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::reverse_copy(in.row(y), in.row(y) + in.width, out.row(y));
    });
    return result;
}

QImage flipVertical(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    QImage result = newImage(source.size(), source.format());
    const ConstPixels in(source);
    const Pixels out(result);
    forEachBand(in.height, in.width, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::copy_n(in.row(in.height - 1 - y), in.width, out.row(y));
    });
    return result;
}

namespace {

// A quarter turn: the result is h wide and w high. Output pixel (x, y)
// comes from input (y, h - 1 - x) turning clockwise and from (w - 1 - y, x)
// turning counter-clockwise. Tiles keep both images' rows in the cache.
QImage quarterTurn(const QImage &image, bool clockwise)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    const ConstPixels in(source);
    QImage result = newImage(QSize(in.height, in.width), source.format());
    const Pixels out(result);
    constexpr int tile = 64;
    const int tileRows = (out.height + tile - 1) / tile;
    forEachBand(tileRows, qint64(tile) * out.width, [&](int begin, int end) {
        for (int ty = begin; ty < end; ++ty) {
            const int y0 = ty * tile, y1 = std::min(y0 + tile, out.height);
            for (int x0 = 0; x0 < out.width; x0 += tile) {
                const int x1 = std::min(x0 + tile, out.width);
                for (int y = y0; y < y1; ++y) {
                    QRgb *d = out.row(y);
                    if (clockwise) {
                        for (int x = x0; x < x1; ++x)
                            d[x] = in.row(in.height - 1 - x)[y];
                    } else {
                        const int column = in.width - 1 - y;
                        for (int x = x0; x < x1; ++x)
                            d[x] = in.row(x)[column];
                    }
                }
            }
        }
    });
    return result;
}

} // namespace

QImage rotate90Clockwise(const QImage &image)
{
    return quarterTurn(image, true);
}

QImage rotate90CounterClockwise(const QImage &image)
{
    return quarterTurn(image, false);
}

namespace {

// Catmull-Rom weights for a sample a fraction of a pixel past the second of
// four taps, in steps of 1/kFractions pixel, scaled to kWeightOne; each set
// sums to exactly kWeightOne.
constexpr int kFractionBits = 8;
constexpr int kFractions = 1 << kFractionBits;
constexpr int kPositionBits = 32;
constexpr qint64 kPositionOne = qint64(1) << kPositionBits;
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

struct CubicTable
{
    CubicTable()
    {
        for (int i = 0; i < kFractions; ++i) {
            const double t = double(i) / kFractions, t2 = t * t, t3 = t2 * t;
            const double w[4] = { 0.5 * (-t3 + 2 * t2 - t), 0.5 * (3 * t3 - 5 * t2 + 2), 0.5 * (-3 * t3 + 4 * t2 + t),
                0.5 * (t3 - t2) };
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                weights[i][k] = qint16(std::lround(w[k] * kWeightOne));
                sum += weights[i][k];
            }
            // Rounding leftovers go to the nearer of the two middle taps.
            weights[i][t < 0.5 ? 1 : 2] += qint16(kWeightOne - sum);
            for (int k = 0; k < 4; ++k)
                scaled[i][k] = float(weights[i][k]) / float(kWeightOne);
        }
    }
    qint16 weights[kFractions][4];
    float scaled[kFractions][4]; // weights[i][k] / kWeightOne, exact in float
};

const CubicTable &cubicTable()
{
    static const CubicTable table;
    return table;
}

// One output pixel from the 4 x 4 taps at (ix - 1 .. ix + 2, iy - 1 .. iy + 2):
// across in whole numbers, then down in float, blended into the background
// by coverage. The vector path below computes exactly the same numbers.
QRgb cubicPixel(const ConstPixels &in, int ix, int iy, int fracX, int fracY, float coverage, const float *fill)
{
    const CubicTable &table = cubicTable();
    int columns[4];
    for (int k = 0; k < 4; ++k)
        columns[k] = std::clamp(ix - 1 + k, 0, in.width - 1);
    float sum[4] = { 0, 0, 0, 0 };
    for (int j = 0; j < 4; ++j) {
        const QRgb *row = in.row(std::clamp(iy - 1 + j, 0, in.height - 1));
        for (int ch = 0; ch < 4; ++ch) {
            int across = 0;
            for (int k = 0; k < 4; ++k)
                across += table.weights[fracX][k] * int((row[columns[k]] >> (8 * ch)) & 0xff);
            sum[ch] += float(across) * table.scaled[fracY][j];
        }
    }
    QRgb pixel = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const float value = std::min(std::max(sum[ch] * (1.0f / kWeightOne), 0.0f), 255.0f);
        // Inside, the value stands as it is: going through the blend would round it.
        const float blended = coverage >= 1.0f ? value : fill[ch] + (value - fill[ch]) * coverage;
        pixel |= QRgb(std::nearbyint(blended)) << (8 * ch);
    }
    return pixel;
}

#ifdef __SSE2__
// cubicPixel() for a sample whose taps all lie inside and whose coverage is 1.
inline QRgb cubicPixelInside(const ConstPixels &in, int ix, int iy, int fracX, int fracY)
{
    const CubicTable &table = cubicTable();
    const qint16 *wx = table.weights[fracX];
    const __m128i weights01 = _mm_set_epi16(wx[1], wx[0], wx[1], wx[0], wx[1], wx[0], wx[1], wx[0]);
    const __m128i weights23 = _mm_set_epi16(wx[3], wx[2], wx[3], wx[2], wx[3], wx[2], wx[3], wx[2]);
    const __m128i zero = _mm_setzero_si128();
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < 4; ++j) {
        // Four neighbouring pixels p0 p1 p2 p3, regrouped to channel pairs
        // (p0 p1) and (p2 p3) so that one multiply-add weighs each pair.
        const __m128i taps = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in.row(iy - 1 + j) + ix - 1));
        const __m128i even = _mm_shuffle_epi32(taps, _MM_SHUFFLE(3, 1, 2, 0)); // p0 p2 p1 p3
        const __m128i paired = _mm_unpacklo_epi8(even, _mm_srli_si128(even, 8));
        const __m128i across = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(paired, zero), weights01),
            _mm_madd_epi16(_mm_unpackhi_epi8(paired, zero), weights23));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(across), _mm_set1_ps(table.scaled[fracY][j])));
    }
    sum = _mm_mul_ps(sum, _mm_set1_ps(1.0f / kWeightOne));
    sum = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i rounded = _mm_cvtps_epi32(sum); // to nearest, as std::nearbyint
    const __m128i packed = _mm_packs_epi32(rounded, rounded);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}
#endif

QImage rotateFreely(const QImage &image, double degrees, const QColor &background)
{
    const bool hasAlpha = image.format() == QImage::Format_ARGB32;
    // Transparency is interpolated on premultiplied values: a see-through
    // pixel's colour weighs nothing, so it cannot darken or grey the edges.
    const QImage source = hasAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    if (source.isNull())
        throwOutOfMemory(image.size());
    const ConstPixels in(source);
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // Up to a hundredth of a pixel over a whole number counts as that number,
    // so that nearly square turns do not gain a column of background.
    const auto extent = [](double length) { return std::max(1, int(std::ceil(length - 0.01))); };
    const int outWidth = extent(in.width * std::abs(c) + in.height * std::abs(s));
    const int outHeight = extent(in.width * std::abs(s) + in.height * std::abs(c));

    QImage result = newImage(QSize(outWidth, outHeight), source.format());
    const Pixels out(result);
    const QRgb fill = hasAlpha ? qPremultiply(background.rgba()) : (background.rgb() | 0xff000000u);
    const float fillChannels[4] = { float(qBlue(fill)), float(qGreen(fill)), float(qRed(fill)), float(qAlpha(fill)) };
    const QRgb opaque = hasAlpha ? 0u : 0xff000000u;
    const qint64 stepX = std::llround(c * kPositionOne), stepY = std::llround(s * kPositionOne);
    cubicTable();

    forEachBand(outHeight, outWidth, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb *d = out.row(y);
            // Turning counter-clockwise on screen (y down) maps (x, y) about the
            // centres to (x c + y s, -x s + y c); each output pixel centre is
            // taken back through the inverse to the input.
            const double oy = y + 0.5 - outHeight / 2.0;
            const double u0 = (0.5 - outWidth / 2.0) * c - oy * s + in.width / 2.0;
            const double v0 = (0.5 - outWidth / 2.0) * s + oy * c + in.height / 2.0;
            // Sample positions in pixel indices, fixed point with 32 fraction
            // bits, advanced in whole numbers; rounded to 1/kFractions for the
            // weights.
            const qint64 rowX = std::llround((u0 - 0.5) * kPositionOne) + kPositionOne / (2 * qint64(kFractions));
            const qint64 rowY = std::llround((v0 - 0.5) * kPositionOne) + kPositionOne / (2 * qint64(kFractions));
            for (int x = 0; x < outWidth; ++x) {
                const qint64 fx = rowX + x * stepX, fy = rowY + x * stepY;
                const int ix = int(fx >> kPositionBits), iy = int(fy >> kPositionBits);
                const int fracX = int((fx >> (kPositionBits - kFractionBits)) & (kFractions - 1));
                const int fracY = int((fy >> (kPositionBits - kFractionBits)) & (kFractions - 1));
#ifdef __SSE2__
                // All taps inside, and at least a pixel and a half from the border.
                if (ix >= 1 && iy >= 1 && ix + 2 < in.width && iy + 2 < in.height) {
                    d[x] = cubicPixelInside(in, ix, iy, fracX, fracY) | opaque;
                    continue;
                }
#endif
                // How far the sample lies inside the image gives the coverage
                // of the one-pixel blend into the background.
                const double u = u0 + x * c, v = v0 + x * s;
                const double inside = std::min(std::min(u, in.width - u), std::min(v, in.height - v));
                if (inside <= -0.5) {
                    d[x] = fill;
                    continue;
                }
                d[x] = cubicPixel(in, ix, iy, fracX, fracY, float(std::min(1.0, inside + 0.5)), fillChannels) | opaque;
            }
            if (hasAlpha) {
                // The cubic filter overshoots: a premultiplied colour never exceeds its alpha.
                for (int x = 0; x < outWidth; ++x) {
                    const uint alpha = qAlpha(d[x]);
                    d[x] = qRgba(std::min<uint>(qRed(d[x]), alpha), std::min<uint>(qGreen(d[x]), alpha),
                        std::min<uint>(qBlue(d[x]), alpha), alpha);
                }
            }
        }
    });
    if (!hasAlpha)
        return result;
    QImage straight = result.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull())
        throwOutOfMemory(result.size());
    return straight;
}

} // namespace

QImage rotate(const QImage &image, double degrees, const QColor &background)
{
    if (degrees == 0 || image.isNull() || !std::isfinite(degrees))
        return image;
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    if (turn == 0)
        return toWorkingFormat(image);
    if (turn == 90)
        return rotate90CounterClockwise(image);
    if (turn == 180)
        return flipVertical(flipHorizontal(image));
    if (turn == 270)
        return rotate90Clockwise(image);
    return rotateFreely(toWorkingFormat(image), degrees, background);
}

double rotationAngleFromLine(QPoint start, QPoint end)
{
    int dx = end.x() - start.x();
    int dy = end.y() - start.y();
    if (dx < 0) {
        dx = -dx;
        dy = -dy;
    }
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(double(dy), double(dx)) * 57.29577951308232;
}

QRect straightenedArea(const QSize &original, double degrees)
{
    if (original.isEmpty())
        return QRect();
    const double width = original.width(), height = original.height();
    double turn = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0;
    if (turn < 0)
        turn += 360.0;
    if (turn == 0 || turn == 180)
        return QRect(QPoint(0, 0), original);
    if (turn == 90 || turn == 270)
        return QRect(0, 0, original.height(), original.width());
    const double radians = turn * M_PI / 180.0;
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    // The turned image's size, as rotate() makes it.
    const auto extent = [](double length) { return std::max(1, int(std::ceil(length - 0.01))); };
    const int turnedWidth = extent(width * c + height * s);
    const int turnedHeight = extent(width * s + height * c);
    // A box of w x h about the centre lies inside the turned photo when its
    // corners do: w c + h s <= W and w s + h c <= H. The margin keeps the
    // outermost kept pixel a pixel and a half inside the photo's edge, past
    // the blended border, and pays for the half pixel the centring may
    // shift the box by.
    constexpr double kMargin = 1.5;
    const double k =
        std::min((width - 2 * kMargin) / (width * c + height * s), (height - 2 * kMargin) / (width * s + height * c));
    if (k <= 0)
        return QRect();
    const int w = std::max(1, int(std::floor(k * width)));
    const int h = std::max(1, int(std::floor(k * height)));
    return QRect((turnedWidth - w) / 2, (turnedHeight - h) / 2, w, h);
}

QImage crop(const QImage &image, int left, int top, int right, int bottom)
{
    // QRect would swap reversed corners; here they mean an empty box.
    const QRect box = right < left || bottom < top
        ? QRect()
        : QRect(QPoint(left, top), QPoint(right, bottom)).intersected(image.rect());
    if (box.isEmpty())
        return toWorkingFormat(image);
    const QImage part = image.copy(box);
    if (part.isNull())
        throwOutOfMemory(box.size());
    return toWorkingFormat(part);
}

QImage crop(const QImage &image, const QRect &box)
{
    return crop(image, box.left(), box.top(), box.right(), box.bottom());
}

QImage clearArea(const QImage &image, const QRegion &area, const QColor &background)
{
    QImage result = toWorkingFormat(image);
    if (result.isNull())
        return result;
    const QRegion clipped = area.intersected(result.rect());
    if (clipped.isEmpty())
        return result;
    const QRgb fill = result.format() == QImage::Format_ARGB32 ? background.rgba() : (background.rgb() | 0xff000000u);
    const Pixels out(result); // bits() detaches: the caller's image is never written
    if (!out.bits)
        throwOutOfMemory(result.size());
    for (const QRect &rect : clipped) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::fill_n(out.row(y) + rect.left(), rect.width(), fill);
    }
    return result;
}

QImage clearArea(const QImage &image, const QRect &area, const QColor &background)
{
    return clearArea(image, QRegion(area), background);
}

} // namespace ImageOps
