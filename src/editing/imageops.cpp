// The tone operations: contrast, brightness, grey, histogram and threshold.
#include "editing/imageopsdetail.h"

namespace ImageOps {

using namespace detail;

QImage toWorkingFormat(const QImage &image)
{
    // Images already in a working format come back as they are, and so does a null image, which
    // each caller checks for and returns at once.
    if (image.isNull() || image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    // convertToFormat gives a null image when it cannot get the memory; that is raised here so
    // that a null result always means a null input.
    QImage converted = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (converted.isNull())
        throwOutOfMemory(image.size());
    return converted;
}

QImage contrast(const QImage &image, double amount)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    const ConstPixels in(source);

    // Channel sums per band: whole numbers, so the order of the bands does not matter.
    std::vector<std::array<quint64, 3>> bandSums;
    QMutex lock;
    // Each band sums its own rows into a local array and appends it under the lock only once, at
    // the end of the band.
    forEachBand(in.height, in.width, [&](int begin, int end) {
        const int width = in.width; // a local: stores through the rows cannot change it
        std::array<quint64, 3> sums{};
        for (int y = begin; y < end; ++y) {
            const QRgb *s = in.row(y);
            quint32 r = 0, g = 0, b = 0; // a row of up to 16 million pixels fits
            for (int x = 0; x < width; ++x) {
                r += (s[x] >> 16) & 0xff;
                g += (s[x] >> 8) & 0xff;
                b += s[x] & 0xff;
            }
            // Row totals go into 64-bit band sums, so whole images cannot overflow them.
            sums[0] += r;
            sums[1] += g;
            sums[2] += b;
        }
        QMutexLocker locker(&lock);
        bandSums.push_back(sums);
    });
    std::array<quint64, 3> sums{};
    for (const auto &part : bandSums)
        for (int c = 0; c < 3; ++c)
            sums[c] += part[c];

    // For example, amount 5 gives factor 1.5, and amount -25 gives 1 - 5/10 = 0.5. Amount -400
    // would give -1, which max() raises to 0.
    const double factor = amount >= 0 ? 1.0 + amount / 10.0 : std::max(0.0, 1.0 - std::sqrt(-amount) / 10.0);
    // The source is not null here, so neither dimension is zero and the mean is defined.
    const double pixelCount = double(in.width) * double(in.height);
    std::array<ChannelTable, 3> tables;
    for (int c = 0; c < 3; ++c) {
        const double mean = double(sums[c]) / pixelCount;
        // With mean 100 and factor 1.5, level 200 maps to 250 and level 10 to 100 - 135 = -35,
        // which is clamped to 0.
        for (int v = 0; v < 256; ++v)
            tables[c][v] = clampToByte(std::lround(mean + (v - mean) * factor));
    }
    return applyTables(source, tables[0], tables[1], tables[2]);
}

QImage brightness(const QImage &image, int percent)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    // Whole numbers throughout, so halves round the same on every machine.
    const long scale = std::max(0L, 100L + percent);
    ChannelTable table;
    for (int v = 0; v < 256; ++v)
        table[v] = clampToByte((v * scale + 50) / 100);
    return applyTables(source, table, table, table);
}

QImage grayscale(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    // Multiplying by 0x010101 copies the grey level into red, green and blue; mapGrey adds the
    // source pixel's alpha.
    return mapGrey(source, [](int grey) { return QRgb(grey * 0x010101); });
}

Histogram greyHistogram(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return Histogram{};
    const ConstPixels in(source);
    // Each band counts its rows through a LevelCounter and adds the result to the band's own
    // histogram.
    return bandedHistogram(in.height, in.width, [&](int begin, int end, Histogram &counts) {
        std::vector<uchar> grey(size_t(in.width));
        LevelCounter counter;
        for (int y = begin; y < end; ++y) {
            greyRow(in.row(y), grey.data(), in.width);
            counter.add(grey.data(), in.width);
        }
        counter.addTo(counts);
    });
}

int maxEntropyLevel(const Histogram &histogram)
{
    // With class count C and S = sum of h ln h over the class, the class
    // entropy -sum (h/C) ln(h/C) is ln C - S / C.
    std::array<double, 257> countBelow{};
    std::array<double, 257> hlnhBelow{};
    int highest = -1;
    int occupied = 0;
    // countBelow[t] and hlnhBelow[t] hold the totals over levels below t, so either class's sums
    // are a subtraction away.
    for (int i = 0; i < 256; ++i) {
        const double h = double(histogram[i]);
        countBelow[i + 1] = countBelow[i] + h;
        hlnhBelow[i + 1] = hlnhBelow[i] + (h > 0 ? h * std::log(h) : 0.0);
        if (histogram[i] > 0) {
            highest = i;
            ++occupied;
        }
    }
    // An empty histogram returns 0. A single level, say 80, returns 81, so that every pixel lies
    // below the level.
    if (occupied < 2)
        return highest + 1;

    const double total = countBelow[256];
    const double totalHlnh = hlnhBelow[256];
    int best = -1;
    double bestEntropy = 0;
    // Level t splits the histogram into levels 0..t-1 and t..255; a split that leaves either class
    // empty is skipped.
    for (int t = 1; t < 256; ++t) {
        const double low = countBelow[t];
        const double high = total - low;
        if (low <= 0 || high <= 0)
            continue;
        const double entropy = std::log(low) - hlnhBelow[t] / low + std::log(high) - (totalHlnh - hlnhBelow[t]) / high;
        // The comparison is strict, so on a tie the lowest level is kept.
        if (best < 0 || entropy > bestEntropy) {
            best = t;
            bestEntropy = entropy;
        }
    }
    return best;
}

QImage threshold(const QImage &image, int level)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    if (level == -1 || level == -2)
        level = maxEntropyLevel(greyHistogram(source));
    QImage result = newImage(source.size(), source.format());
    const ConstPixels in(source);
    const Pixels out(result);
    // For RGB32 no alpha row is passed, and blackOrWhiteRow writes opaque pixels without reading
    // the source again.
    const bool opaque = source.format() == QImage::Format_RGB32;
    forEachBand(in.height, in.width, [&](int begin, int end) {
        // Each band has its own grey buffer, since the bands run on separate threads.
        std::vector<uchar> grey(static_cast<size_t>(in.width));
        for (int y = begin; y < end; ++y) {
            greyRow(in.row(y), grey.data(), in.width);
            blackOrWhiteRow(opaque ? nullptr : in.row(y), grey.data(), level, out.row(y), in.width);
        }
    });
    return result;
}

} // namespace ImageOps
