#include "editing/imageops.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"

#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ImageOps {

namespace {

// Below this many pixels of work, starting threads costs more than it saves.
constexpr qint64 kParallelPixels = 1 << 16;

/**
 * Calls fn(begin, end) for bands of [0, count) on the global thread pool.
 * Callers compute every item of a band from the same inputs whatever the
 * band limits, so the split never shows in the result.
 */
template <typename Fn> void forEachBand(int count, qint64 pixelsPerItem, Fn &&fn)
{
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (threads <= 1 || count < 2 || qint64(count) * pixelsPerItem < kParallelPixels) {
        fn(0, count);
        return;
    }
    // A few bands per thread even out threads that start late.
    const int bandCount = std::min(count, threads * 4);
    std::vector<std::pair<int, int>> bands;
    bands.reserve(bandCount);
    for (int i = 0; i < bandCount; ++i)
        bands.emplace_back(int(qint64(count) * i / bandCount), int(qint64(count) * (i + 1) / bandCount));
    QtConcurrent::blockingMap(bands, [&fn](const std::pair<int, int> &band) { fn(band.first, band.second); });
}

// Row access without QImage::scanLine(), whose detach bookkeeping is not
// safe to call from several threads on one image.
struct ConstPixels
{
    explicit ConstPixels(const QImage &image)
        : bits(image.constBits()), stride(image.bytesPerLine()), width(image.width()), height(image.height())
    { }
    const QRgb *row(int y) const { return reinterpret_cast<const QRgb *>(bits + y * stride); }
    const uchar *bits;
    qsizetype stride;
    int width;
    int height;
};

struct Pixels
{
    explicit Pixels(QImage &image)
        : bits(image.bits()), stride(image.bytesPerLine()), width(image.width()), height(image.height())
    { }
    QRgb *row(int y) const { return reinterpret_cast<QRgb *>(bits + y * stride); }
    uchar *bits;
    qsizetype stride;
    int width;
    int height;
};

[[noreturn]] void throwOutOfMemory(QSize size)
{
    throw QuilloraError(Msg(MessageId::ImageOutOfMemory, { size.width(), size.height() }));
}

// A result of many megabytes is written once, right after it is made: in
// 4 KB pages that is a page fault per 4 KB, a tenth of a simple edit's time.
// Such blocks ask for 2 MB pages instead (where the system grants them;
// otherwise nothing changes).
constexpr size_t kLargePage = size_t(2) << 20;

struct FreeDeleter
{
    void operator()(uchar *block) const { std::free(block); }
};
using Block = std::unique_ptr<uchar[], FreeDeleter>;

// Uninitialised memory for data that is written whole before it is read;
// null when there is none to be had.
Block allocateBlock(size_t bytes)
{
#ifdef Q_OS_LINUX
    if (bytes >= 4 * kLargePage) {
        const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        Block block(static_cast<uchar *>(std::aligned_alloc(kLargePage, rounded)));
        if (block)
            madvise(block.get(), rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    return Block(static_cast<uchar *>(std::malloc(std::max<size_t>(bytes, 1))));
}

void releaseBlock(void *block)
{
    std::free(block);
}

// QImage answers a failed allocation with a null image; writing to it would crash.
QImage newImage(QSize size, QImage::Format format)
{
    const bool large = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && size.width() > 0
        && size.height() > 0 && size.width() <= (1 << 20) && size.height() <= (1 << 20)
        && qint64(size.width()) * size.height() * 4 >= qint64(4 * kLargePage);
    if (large) {
        Block block = allocateBlock(size_t(size.width()) * size_t(size.height()) * 4);
        if (!block)
            throwOutOfMemory(size);
        QImage image(
            block.get(), size.width(), size.height(), qsizetype(size.width()) * 4, format, releaseBlock, block.get());
        if (image.isNull())
            throwOutOfMemory(size);
        block.release(); // the image's now
        return image;
    }
    QImage image(size, format);
    if (image.isNull())
        throwOutOfMemory(size);
    return image;
}

using ChannelTable = std::array<uchar, 256>;

// Applies one table per channel; alpha is kept.
QImage applyTables(const QImage &source, const ChannelTable &red, const ChannelTable &green, const ChannelTable &blue)
{
    QImage result = newImage(source.size(), source.format());
    const ConstPixels in(source);
    const Pixels out(result);
    forEachBand(in.height, in.width, [&](int begin, int end) {
        const int width = in.width; // a local: stores through the rows cannot change it
        for (int y = begin; y < end; ++y) {
            const QRgb *s = in.row(y);
            QRgb *d = out.row(y);
            for (int x = 0; x < width; ++x) {
                const QRgb p = s[x];
                d[x] = (p & 0xff000000u) | (uint(red[(p >> 16) & 0xff]) << 16) | (uint(green[(p >> 8) & 0xff]) << 8)
                    | blue[p & 0xff];
            }
        }
    });
    return result;
}

inline uchar clampToByte(long value)
{
    return uchar(std::clamp(value, 0L, 255L));
}

// greyLevel() of each of count pixels.
void greyRow(const QRgb *s, uchar *g, int count)
{
    int x = 0;
#ifdef __SSE2__
    // Per pixel, bytes blue green red alpha: one multiply-add gives
    // 8 b + 71 g and 21 r, a second adds them. Sums stay below 25,500, and
    // the division by 100 is (sum / 4) / 25, a multiply-high that is exact
    // for every sum / 4 below 2^14.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set_epi16(0, 21, 71, 8, 0, 21, 71, 8);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i by25 = _mm_set1_epi16(short(5243));
    auto four = [&](int i) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i parts = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights),
            _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights));
        return _mm_madd_epi16(parts, ones);
    };
    auto eight = [&](int i) {
        const __m128i sums = _mm_packs_epi32(four(i), four(i + 4));
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(sums, 2), by25), 1);
    };
    for (; x + 16 <= count; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(g + x), _mm_packus_epi16(eight(x), eight(x + 8)));
#endif
    for (; x < count; ++x)
        g[x] = uchar(greyLevel(s[x]));
}

/**
 * Counts levels into four tables taken in turn, so that runs of one level
 * (flat areas, the common case) do not wait on their own last increment.
 */
class LevelCounter
{
public:
    void add(const uchar *levels, int count)
    {
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            ++m_counts[levels[i]];
            ++m_counts[256 + levels[i + 1]];
            ++m_counts[512 + levels[i + 2]];
            ++m_counts[768 + levels[i + 3]];
        }
        for (; i < count; ++i)
            ++m_counts[levels[i]];
    }
    void addTo(Histogram &histogram) const
    {
        for (int level = 0; level < 256; ++level)
            histogram[level] += m_counts[level] + m_counts[256 + level] + m_counts[512 + level] + m_counts[768 + level];
    }

private:
    std::array<quint64, 4 * 256> m_counts{};
};

/**
 * White where levels[x] >= level, black elsewhere; the alpha of alphaFrom
 * where given, else opaque.
 */
void blackOrWhiteRow(const QRgb *alphaFrom, const uchar *levels, int level, QRgb *d, int count)
{
    int x = 0;
#ifdef __SSE2__
    if (level > 0 && level <= 255) {
        const __m128i least = _mm_set1_epi8(char(level));
        const __m128i white = _mm_set1_epi32(0x00ffffff);
        const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
        for (; x + 16 <= count; x += 16) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(levels + x));
            const __m128i at = _mm_cmpeq_epi8(_mm_max_epu8(m, least), m); // m >= level, per byte
            const __m128i low = _mm_unpacklo_epi8(at, at), high = _mm_unpackhi_epi8(at, at);
            const __m128i masks[4] = { _mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
                _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high) };
            for (int part = 0; part < 4; ++part) {
                const int i = x + 4 * part;
                const __m128i alpha = alphaFrom
                    ? _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(alphaFrom + i)), opaque)
                    : opaque;
                _mm_storeu_si128(
                    reinterpret_cast<__m128i *>(d + i), _mm_or_si128(alpha, _mm_and_si128(masks[part], white)));
            }
        }
    }
#endif
    for (; x < count; ++x)
        d[x] = (alphaFrom ? alphaFrom[x] & 0xff000000u : 0xff000000u) | (levels[x] >= level ? 0xffffffu : 0u);
}

// Computes one grey level per pixel (a per-pixel mapping of greyLevel()).
template <typename Fn> QImage mapGrey(const QImage &source, Fn &&greyToPixel)
{
    QImage result = newImage(source.size(), source.format());
    const ConstPixels in(source);
    const Pixels out(result);
    forEachBand(in.height, in.width, [&](int begin, int end) {
        const int width = in.width; // a local: stores through the rows cannot change it
        std::vector<uchar> grey(static_cast<size_t>(width));
        for (int y = begin; y < end; ++y) {
            const QRgb *s = in.row(y);
            QRgb *d = out.row(y);
            const uchar *g = grey.data();
            greyRow(s, grey.data(), width);
            for (int x = 0; x < width; ++x)
                d[x] = (s[x] & 0xff000000u) | greyToPixel(int(g[x]));
        }
    });
    return result;
}

// Counts per band, added up at the end: whole numbers, so the order of the bands does not matter.
template <typename Fn> Histogram bandedHistogram(int rows, int width, Fn &&countRows)
{
    std::vector<std::pair<int, Histogram>> parts;
    QMutex lock;
    forEachBand(rows, width, [&](int begin, int end) {
        Histogram local{};
        countRows(begin, end, local);
        QMutexLocker locker(&lock);
        parts.emplace_back(begin, local);
    });
    Histogram total{};
    for (const auto &part : parts)
        for (int i = 0; i < 256; ++i)
            total[i] += part.second[i];
    return total;
}

} // namespace

QImage toWorkingFormat(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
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

    const double factor = amount >= 0 ? 1.0 + amount / 10.0 : std::max(0.0, 1.0 - std::sqrt(-amount) / 10.0);
    const double pixelCount = double(in.width) * double(in.height);
    std::array<ChannelTable, 3> tables;
    for (int c = 0; c < 3; ++c) {
        const double mean = double(sums[c]) / pixelCount;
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
    return mapGrey(source, [](int grey) { return QRgb(grey * 0x010101); });
}

Histogram greyHistogram(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return Histogram{};
    const ConstPixels in(source);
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
    for (int i = 0; i < 256; ++i) {
        const double h = double(histogram[i]);
        countBelow[i + 1] = countBelow[i] + h;
        hlnhBelow[i + 1] = hlnhBelow[i] + (h > 0 ? h * std::log(h) : 0.0);
        if (histogram[i] > 0) {
            highest = i;
            ++occupied;
        }
    }
    if (occupied < 2)
        return highest + 1;

    const double total = countBelow[256];
    const double totalHlnh = hlnhBelow[256];
    int best = -1;
    double bestEntropy = 0;
    for (int t = 1; t < 256; ++t) {
        const double low = countBelow[t];
        const double high = total - low;
        if (low <= 0 || high <= 0)
            continue;
        const double entropy = std::log(low) - hlnhBelow[t] / low + std::log(high) - (totalHlnh - hlnhBelow[t]) / high;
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
    const bool opaque = source.format() == QImage::Format_RGB32;
    forEachBand(in.height, in.width, [&](int begin, int end) {
        std::vector<uchar> grey(static_cast<size_t>(in.width));
        for (int y = begin; y < end; ++y) {
            greyRow(in.row(y), grey.data(), in.width);
            blackOrWhiteRow(opaque ? nullptr : in.row(y), grey.data(), level, out.row(y), in.width);
        }
    });
    return result;
}

namespace {
#ifdef __SSE2__
/**
 * The gradient magnitudes of edgeDetect() for one row, eight at a time,
 * from the row's column sums and differences (each with the border entry
 * repeated at both ends): dx and dy below 2^11 in size, their squares
 * summed exactly by one multiply-add, the square root as the scalar loop
 * takes it (IEEE single precision, correctly rounded). Returns how many it
 * did.
 */
int magnitudeRowSse2(const qint16 *smooth, const qint16 *diff, uchar *m, int count)
{
    auto load = [](const qint16 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 most = _mm_set1_ps(255.0f);
    auto lengths = [&](__m128i pairs) {
        const __m128 squared = _mm_cvtepi32_ps(_mm_madd_epi16(pairs, pairs));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_sqrt_ps(squared), half), most));
    };
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i dx = _mm_sub_epi16(load(smooth + x + 2), load(smooth + x));
        const __m128i dy =
            _mm_add_epi16(_mm_add_epi16(load(diff + x), load(diff + x + 2)), _mm_slli_epi16(load(diff + x + 1), 1));
        const __m128i low = lengths(_mm_unpacklo_epi16(dx, dy));
        const __m128i high = lengths(_mm_unpackhi_epi16(dx, dy));
        const __m128i packed = _mm_packs_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(m + x), _mm_packus_epi16(packed, packed));
    }
    return x;
}
#endif
} // namespace

QImage edgeDetect(const QImage &image)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    const ConstPixels in(source);
    const int w = in.width;
    const int h = in.height;

    const size_t pixels = size_t(w) * size_t(h);
    const Block grey = allocateBlock(pixels);
    const Block magnitude = allocateBlock(pixels);
    if (!grey || !magnitude)
        throwOutOfMemory(source.size());
    forEachBand(h, w, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            greyRow(in.row(y), grey.get() + size_t(y) * size_t(w), w);
    });

    // Gradient magnitudes, with the border pixels repeated outward.
    const Histogram counts = bandedHistogram(h, w, [&](int begin, int end, Histogram &local) {
        const int width = w; // a local: stores through the rows cannot change it
        std::vector<qint16> smooth(size_t(w) + 2), diff(size_t(w) + 2);
        LevelCounter counter;
        for (int y = begin; y < end; ++y) {
            const uchar *above = grey.get() + size_t(std::max(y - 1, 0)) * size_t(w);
            const uchar *here = grey.get() + size_t(y) * size_t(w);
            const uchar *below = grey.get() + size_t(std::min(y + 1, h - 1)) * size_t(w);
            // Column sums (1 2 1) and differences (below - above), then across.
            qint16 *sm = smooth.data() + 1;
            qint16 *df = diff.data() + 1;
            for (int x = 0; x < width; ++x) {
                sm[x] = qint16(above[x] + 2 * here[x] + below[x]);
                df[x] = qint16(below[x] - above[x]);
            }
            smooth[0] = smooth[1];
            diff[0] = diff[1];
            smooth[w + 1] = smooth[w];
            diff[w + 1] = diff[w];
            uchar *m = magnitude.get() + size_t(y) * size_t(w);
            int x = 0;
#ifdef __SSE2__
            x = magnitudeRowSse2(smooth.data(), diff.data(), m, width);
#endif
            for (; x < width; ++x) {
                const int dx = smooth[x + 2] - smooth[x];
                const int dy = diff[x] + 2 * diff[x + 1] + diff[x + 2];
                // sqrt of a whole number is never exactly k + 0.5, so float rounding is exact here.
                const float length = std::sqrt(float(dx * dx + dy * dy)) + 0.5f;
                m[x] = uchar(std::min(length, 255.0f));
            }
            counter.add(m, width);
        }
        counter.addTo(local);
    });
    const int level = maxEntropyLevel(counts);

    // An RGB32 image's alpha is 255 throughout; it need not be read.
    const bool opaque = source.format() == QImage::Format_RGB32;
    QImage result = newImage(source.size(), source.format());
    const Pixels out(result);
    forEachBand(h, w, [&](int begin, int end) {
        const int width = w; // a local: stores through the rows cannot change it
        for (int y = begin; y < end; ++y) {
            const QRgb *s = in.row(y);
            const uchar *m = magnitude.get() + size_t(y) * size_t(w);
            blackOrWhiteRow(opaque ? nullptr : s, m, level, out.row(y), width);
        }
    });
    return result;
}

namespace {
#ifdef __SSE2__
// Up to this gain, a step's product (difference times gain, plus the
// rounding half) stays within 16 bits, which the vector loop needs.
constexpr int kSharpenVectorGain = 256;

/**
 * The blur across of autoSharpen() (1 4 6 4 1, neighbours four bytes apart)
 * for bytes [begin, end) of a row whose taps all lie inside it, sixteen at a
 * time; sums stay below 2^12. Returns where it stopped.
 */
int blurAcrossSse2(const uchar *s, quint16 *r, int begin, int end)
{
    const __m128i zero = _mm_setzero_si128();
    auto at = [s](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)); };
    auto sum = [](__m128i outer1, __m128i inner1, __m128i middle, __m128i inner2, __m128i outer2) {
        const __m128i inner = _mm_slli_epi16(_mm_add_epi16(inner1, inner2), 2);
        const __m128i centre = _mm_add_epi16(_mm_slli_epi16(middle, 2), _mm_slli_epi16(middle, 1));
        return _mm_add_epi16(_mm_add_epi16(outer1, outer2), _mm_add_epi16(inner, centre));
    };
    int i = begin;
    for (; i + 16 <= end; i += 16) {
        const __m128i a = at(i - 8), b = at(i - 4), c = at(i), d = at(i + 4), e = at(i + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(r + i),
            sum(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero),
                _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(e, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(r + i + 8),
            sum(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero),
                _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(e, zero)));
    }
    return i;
}

/**
 * The sharpening loop of autoSharpen() on sixteen channel bytes at a time,
 * with exactly its arithmetic: the blurred value and the step are whole
 * numbers below 2^16, so every product is exact in 16-bit lanes, and the
 * division by 100 is (x / 4) / 25, a multiply-high that is exact for every
 * x / 4 below 2^14. Returns how many bytes it did; the caller does the rest.
 */
int sharpenRowSse2(const quint16 *r0, const quint16 *r1, const quint16 *r2, const quint16 *r3, const quint16 *r4,
    const uchar *s, uchar *d, int count, int minimum, int gain, bool negative)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16(128);
    const __m128i gains = _mm_set1_epi16(short(gain));
    const __m128i half = _mm_set1_epi16(50);
    const __m128i by25 = _mm_set1_epi16(short(5243));
    const __m128i floor = _mm_set1_epi16(short(minimum));
    const __m128i flip = negative ? _mm_set1_epi16(-1) : zero;
    auto load = [](const quint16 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    auto eight = [&](int i, __m128i value) {
        __m128i sum = _mm_add_epi16(load(r0 + i), load(r4 + i));
        sum = _mm_add_epi16(sum, _mm_slli_epi16(_mm_add_epi16(load(r1 + i), load(r3 + i)), 2));
        const __m128i middle = load(r2 + i);
        sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_slli_epi16(middle, 2), _mm_slli_epi16(middle, 1)));
        const __m128i blurred = _mm_srli_epi16(_mm_add_epi16(sum, rounding), 8);
        const __m128i diff = _mm_sub_epi16(value, blurred);
        const __m128i size = _mm_max_epi16(diff, _mm_sub_epi16(zero, diff));
        const __m128i product = _mm_add_epi16(_mm_mullo_epi16(size, gains), half);
        const __m128i rounded = _mm_srli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(product, 2), by25), 1);
        const __m128i step = _mm_andnot_si128(_mm_cmpgt_epi16(floor, size), rounded);
        // Away from the blurred value (towards it when softening): a
        // conditional negation, step ^ m - m.
        const __m128i away = _mm_xor_si128(_mm_cmpgt_epi16(zero, diff), flip);
        return _mm_add_epi16(value, _mm_sub_epi16(_mm_xor_si128(step, away), away));
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i low = eight(i, _mm_unpacklo_epi8(bytes, zero));
        const __m128i high = eight(i + 8, _mm_unpackhi_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(low, high));
    }
    return i;
}
#endif
} // namespace

QImage autoSharpen(const QImage &image, const SharpenParams &params)
{
    const QImage source = toWorkingFormat(image);
    if (source.isNull())
        return source;
    const ConstPixels in(source);
    const int w = in.width;
    const int h = in.height;
    const int bytes = 4 * w; // every channel, alpha included, in one run of bytes
    const bool hasAlpha = source.format() == QImage::Format_ARGB32;
    const int noiseFloor = int(std::lround(std::clamp(params.rate, 0.0, 1.0) * 255.0));
    const int strength = std::min(std::abs(params.intensity), 1 << 20);
    const bool soften = params.intensity < 0;

#ifdef __SSE2__
    const bool vectorGain = strength <= kSharpenVectorGain;
#endif
    QImage result = newImage(source.size(), source.format());
    const Pixels out(result);
    forEachBand(h, w, [&](int begin, int end) {
        const int width = w; // a local: stores through the rows cannot change it
        // Five rows blurred across (1 4 6 4 1), kept in a ring indexed by row number.
        std::vector<quint16> ring(size_t(5) * size_t(bytes));
        auto ringRow = [&](int y) { return ring.data() + size_t((y + 10) % 5) * size_t(bytes); };
        auto blurAcross = [&](int y) {
            const uchar *s = reinterpret_cast<const uchar *>(in.row(std::clamp(y, 0, h - 1)));
            quint16 *r = ringRow(y);
            // The first and last two pixels repeat the border pixel outward.
            auto clamped = [&](int i) {
                const int x = i / 4, lane = i % 4;
                auto at = [&](int dx) { return int(s[4 * std::clamp(x + dx, 0, w - 1) + lane]); };
                return quint16(at(-2) + 4 * at(-1) + 6 * at(0) + 4 * at(1) + at(2));
            };
            const int innerBegin = std::min(8, bytes), innerEnd = std::max(innerBegin, bytes - 8);
            for (int i = 0; i < innerBegin; ++i)
                r[i] = clamped(i);
            int inner = innerBegin;
#ifdef __SSE2__
            inner = blurAcrossSse2(s, r, innerBegin, innerEnd);
#endif
            for (; inner < innerEnd; ++inner)
                r[inner] = quint16(s[inner - 8] + 4 * s[inner - 4] + 6 * s[inner] + 4 * s[inner + 4] + s[inner + 8]);
            for (int i = innerEnd; i < bytes; ++i)
                r[i] = clamped(i);
        };
        for (int y = begin - 2; y < begin + 2; ++y)
            blurAcross(y);
        for (int y = begin; y < end; ++y) {
            blurAcross(y + 2);
            const quint16 *r0 = ringRow(y - 2), *r1 = ringRow(y - 1), *r2 = ringRow(y), *r3 = ringRow(y + 1),
                          *r4 = ringRow(y + 2);
            const uchar *s = reinterpret_cast<const uchar *>(in.row(y));
            uchar *d = reinterpret_cast<uchar *>(out.row(y));
            const int count = bytes, minimum = noiseFloor, gain = strength, negative = soften; // locals vectorise
            int i = 0;
#ifdef __SSE2__
            if (vectorGain)
                i = sharpenRowSse2(r0, r1, r2, r3, r4, s, d, count, minimum, gain, negative);
#endif
            for (; i < count; ++i) {
                const int blurred = (r0[i] + 4 * r1[i] + 6 * r2[i] + 4 * r3[i] + r4[i] + 128) >> 8;
                const int value = s[i];
                const int diff = value - blurred;
                const unsigned size = unsigned(std::abs(diff));
                // Rounded to nearest, halves away from zero; written without
                // branches so that the loop runs on vector registers.
                const unsigned rounded = (size * unsigned(gain) + 50u) / 100u;
                const int step = int(size >= unsigned(minimum) ? rounded : 0u);
                const int sharp = ((diff < 0) != negative) ? value - step : value + step;
                d[i] = uchar(std::min(std::max(sharp, 0), 255));
            }
            // An opaque image's alpha is flat and stays 255; real alpha is carried over.
            if (hasAlpha) {
                const QRgb *sp = in.row(y);
                QRgb *dp = out.row(y);
                for (int x = 0; x < width; ++x)
                    dp[x] = (dp[x] & 0x00ffffffu) | (sp[x] & 0xff000000u);
            }
        }
    });
    return result;
}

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
            const qint64 rowX = std::llround((u0 - 0.5) * kPositionOne) + kPositionOne / (2 * kFractions);
            const qint64 rowY = std::llround((v0 - 0.5) * kPositionOne) + kPositionOne / (2 * kFractions);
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
