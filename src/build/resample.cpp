#include "build/resample.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double hermite(double x)
{
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

// For every output coordinate: the first source coordinate and fixed-point
// weights (summing to kWeightOne) of the source coordinates it takes.
struct Contributions
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;
    std::vector<qint32> weights;
};

Contributions contributions(int sourceSize, int targetSize)
{
    Contributions c;
    c.first.resize(size_t(targetSize));
    c.count.resize(size_t(targetSize));
    c.offset.resize(size_t(targetSize));
    const double scale = double(targetSize) / sourceSize;
    const double support = scale < 1 ? 1 / scale : 1;
    const double filterScale = scale < 1 ? scale : 1;
    std::vector<double> w;
    for (int i = 0; i < targetSize; ++i) {
        const double center = (i + 0.5) / scale;
        int left = int(std::floor(center - support));
        int right = int(std::ceil(center + support));
        left = qMax(left, 0);
        right = qMin(right, sourceSize - 1);
        w.clear();
        double sum = 0;
        for (int j = left; j <= right; ++j) {
            const double value = hermite((j + 0.5 - center) * filterScale);
            w.push_back(value);
            sum += value;
        }
        // Drop zero weights at both ends.
        int begin = 0;
        int end = int(w.size());
        while (begin < end && w[size_t(begin)] == 0)
            ++begin;
        while (end > begin && w[size_t(end - 1)] == 0)
            --end;
        if (begin == end || sum <= 0) {
            // Degenerate: take the nearest source pixel.
            c.first[size_t(i)] = qBound(0, int(center), sourceSize - 1);
            c.count[size_t(i)] = 1;
            c.offset[size_t(i)] = int(c.weights.size());
            c.weights.push_back(kWeightOne);
            continue;
        }
        c.first[size_t(i)] = left + begin;
        c.count[size_t(i)] = end - begin;
        c.offset[size_t(i)] = int(c.weights.size());
        qint32 total = 0;
        for (int k = begin; k < end; ++k) {
            const auto fixed = qint32(std::lround(w[size_t(k)] / sum * kWeightOne));
            c.weights.push_back(fixed);
            total += fixed;
        }
        // Rounding must not brighten or darken: the largest weight takes the rest.
        auto *largest = &c.weights[size_t(c.offset[size_t(i)])];
        for (int k = 0; k < end - begin; ++k) {
            if (c.weights[size_t(c.offset[size_t(i)] + k)] > *largest)
                largest = &c.weights[size_t(c.offset[size_t(i)] + k)];
        }
        *largest += kWeightOne - total;
    }
    return c;
}

inline uchar clampToByte(qint32 value)
{
    value = (value + (kWeightOne >> 1)) >> kWeightBits;
    return uchar(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Vertical pass: every output row is a weighted sum of whole source rows, a
// loop over contiguous bytes that the compiler vectorises.
QImage resampleRows(const QImage &source, int targetHeight)
{
    const Contributions c = contributions(source.height(), targetHeight);
    QImage target(source.width(), targetHeight, source.format());
    const int bytes = source.width() * (source.depth() / 8);
    std::vector<qint32> accumulator(static_cast<size_t>(bytes));
    for (int y = 0; y < targetHeight; ++y) {
        std::fill(accumulator.begin(), accumulator.end(), 0);
        qint32 *acc = accumulator.data();
        for (int k = 0; k < c.count[size_t(y)]; ++k) {
            const qint32 weight = c.weights[size_t(c.offset[size_t(y)] + k)];
            const uchar *row = source.constScanLine(c.first[size_t(y)] + k);
            for (int i = 0; i < bytes; ++i)
                acc[i] += qint32(row[i]) * weight;
        }
        uchar *out = target.scanLine(y);
        for (int i = 0; i < bytes; ++i)
            out[i] = clampToByte(acc[i]);
    }
    return target;
}

// Horizontal pass over 4-byte pixels (B, G, R, A in memory) or grey bytes.
template<int Channels>
QImage resampleColumns(const QImage &source, int targetWidth)
{
    const Contributions c = contributions(source.width(), targetWidth);
    QImage target(targetWidth, source.height(), source.format());
    for (int y = 0; y < source.height(); ++y) {
        const uchar *row = source.constScanLine(y);
        uchar *out = target.scanLine(y);
        for (int x = 0; x < targetWidth; ++x) {
            qint32 acc[Channels] = {};
            const uchar *pixel = row + c.first[size_t(x)] * Channels;
            const qint32 *weight = &c.weights[size_t(c.offset[size_t(x)])];
            for (int k = 0; k < c.count[size_t(x)]; ++k) {
                for (int ch = 0; ch < Channels; ++ch)
                    acc[ch] += qint32(pixel[ch]) * weight[k];
                pixel += Channels;
            }
            for (int ch = 0; ch < Channels; ++ch)
                out[x * Channels + ch] = clampToByte(acc[ch]);
        }
    }
    return target;
}

} // namespace

QSize WallpaperPhotoSize(const QSize &size)
{
    const double pixels = double(size.width()) * double(size.height());
    if (pixels <= 8000000.0)
        return size;
    const double factor = 8000000.0 / pixels;
    // nearbyint rounds halves to the even neighbour in the default mode.
    return {qMax(1, int(std::nearbyint(size.width() * factor))), qMax(1, int(std::nearbyint(size.height() * factor)))};
}

QImage HermiteResample(const QImage &image, const QSize &size)
{
    QImage source = image;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (!grey && source.format() != QImage::Format_RGB32)
        source = source.convertToFormat(QImage::Format_RGB32);
    if (size.isEmpty())
        return {};
    // Shrinking the rows first leaves fewer rows for the costlier pass.
    if (size.height() != source.height())
        source = resampleRows(source, size.height());
    if (size.width() != source.width())
        source = grey ? resampleColumns<1>(source, size.width()) : resampleColumns<4>(source, size.width());
    return source;
}
