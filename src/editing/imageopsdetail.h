#pragma once

// The building blocks the image operations share: bands of rows on the
// thread pool, row access, result images and the per-row grey loops. For
// the operations' own files only.

#include "editing/imageops.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"

#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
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

namespace ImageOps::detail {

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

[[noreturn]] inline void throwOutOfMemory(QSize size)
{
    throw QuilloraError(msg(MessageId::ImageOutOfMemory, { size.width(), size.height() }));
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
inline Block allocateBlock(size_t bytes)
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

inline void releaseBlock(void *block)
{
    std::free(block);
}

// QImage answers a failed allocation with a null image; writing to it would crash.
inline QImage newImage(QSize size, QImage::Format format)
{
    const bool large = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && size.width() > 0
        && size.height() > 0 && size.width() <= (1 << 20) && size.height() <= (1 << 20)
        && qint64(size.width()) * size.height() * 4 >= 4 * qint64(kLargePage);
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
inline QImage applyTables(
    const QImage &source, const ChannelTable &red, const ChannelTable &green, const ChannelTable &blue)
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
inline void greyRow(const QRgb *s, uchar *g, int count)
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
    std::array<quint64, size_t(4) * 256> m_counts{};
};

/**
 * White where levels[x] >= level, black elsewhere; the alpha of alphaFrom
 * where given, else opaque.
 */
inline void blackOrWhiteRow(const QRgb *alphaFrom, const uchar *levels, int level, QRgb *d, int count)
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

} // namespace ImageOps::detail
