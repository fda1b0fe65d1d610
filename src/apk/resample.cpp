#include "apk/resample.h"

#include <QColorSpace>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
            if (c.weights[size_t(c.offset[size_t(i)]) + size_t(k)] > *largest)
                largest = &c.weights[size_t(c.offset[size_t(i)]) + size_t(k)];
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

// One output row of the vertical pass: the weighted sum of whole source rows.
inline void verticalSum(
    const std::vector<const uchar *> &rows, const qint32 *weight, int count, uchar *out, int bytes, bool vector)
{
    int i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, two source rows per step: their bytes
    // interleaved as 16-bit values and multiplied-and-added with the
    // pair of weights; the sums stay in registers over all the taps.
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(kWeightOne >> 1);
    for (; vector && i + 16 <= bytes; i += 16) {
        __m128i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
        int k = 0;
        for (; k + 1 < count; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[size_t(k)] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[size_t(k) + 1] + i));
            const __m128i pair = _mm_set1_epi32(int((quint32(weight[k + 1]) << 16) | (quint32(weight[k]) & 0xFFFF)));
            const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, bLow), pair));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, bLow), pair));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, bHigh), pair));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, bHigh), pair));
        }
        if (k < count) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[size_t(k)] + i));
            const __m128i single = _mm_set1_epi32(weight[k] & 0xFFFF);
            const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, zero), single));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, zero), single));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, zero), single));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, zero), single));
        }
        const __m128i low = _mm_packs_epi32(_mm_srai_epi32(acc0, kWeightBits), _mm_srai_epi32(acc1, kWeightBits));
        const __m128i high = _mm_packs_epi32(_mm_srai_epi32(acc2, kWeightBits), _mm_srai_epi32(acc3, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < bytes; ++i) {
        qint32 acc = 0;
        for (int k = 0; k < count; ++k)
            acc += qint32(rows[size_t(k)][i]) * weight[k];
        out[i] = clampToByte(acc);
    }
}

// Vertical pass: every output row is a weighted sum of whole source rows.
Q_NEVER_INLINE QImage resampleRows(const QImage &source, int targetHeight, bool vector)
{
    const Contributions c = contributions(source.height(), targetHeight);
    QImage target(source.width(), targetHeight, source.format());
    if (target.isNull())
        return {};
    const int bytes = source.width() * (source.depth() / 8);
    std::vector<const uchar *> rows;
    for (int y = 0; y < targetHeight; ++y) {
        const int count = c.count[size_t(y)];
        const qint32 *weight = &c.weights[size_t(c.offset[size_t(y)])];
        rows.clear();
        for (int k = 0; k < count; ++k)
            rows.push_back(source.constScanLine(c.first[size_t(y)] + k));
        verticalSum(rows, weight, count, target.scanLine(y), bytes, vector);
    }
    return target;
}

#ifdef __SSE2__
// The horizontal pass's taps laid out for the vector code: the same number
// of weight pairs for every output pixel (zero weights pad the shorter
// ones), each pair as two 16-bit weights in one 32-bit word, and a first
// source pixel moved left where needed so every pair lies inside the row.
struct PairedTaps
{
    int pairs = 0;
    std::vector<int> first;
    std::vector<qint32> weights;
};

PairedTaps pairedTaps(const Contributions &c, int sourceWidth)
{
    PairedTaps taps;
    int longest = 0;
    for (const int count : c.count)
        longest = qMax(longest, count);
    taps.pairs = (longest + 1) / 2;
    const int span = 2 * taps.pairs;
    if (span > sourceWidth)
        return {};
    const size_t targetWidth = c.first.size();
    taps.first.resize(targetWidth);
    taps.weights.assign(targetWidth * size_t(taps.pairs), 0);
    std::vector<qint32> line(static_cast<size_t>(span));
    for (size_t x = 0; x < targetWidth; ++x) {
        const int first = qMin(c.first[x], sourceWidth - span);
        taps.first[x] = first;
        std::fill(line.begin(), line.end(), 0);
        for (int k = 0; k < c.count[x]; ++k)
            line[size_t(c.first[x] - first + k)] = c.weights[size_t(c.offset[x] + k)];
        for (int p = 0; p < taps.pairs; ++p) {
            taps.weights[x * size_t(taps.pairs) + size_t(p)] =
                qint32((quint32(line[size_t(2 * p + 1)]) << 16) | (quint32(line[size_t(2 * p)]) & 0xFFFF));
        }
    }
    return taps;
}

// Two source pixels of 4 bytes at pixel, channels interleaved as 16-bit
// values (B0 B1 G0 G1 R0 R1 A0 A1), ready to multiply-and-add with a pair.
inline __m128i interleavedPair(const uchar *pixel, __m128i zero)
{
    const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(pixel)), zero);
    return _mm_unpacklo_epi16(two, _mm_unpackhi_epi64(two, two));
}

inline void storePixel(uchar *out, __m128i acc, __m128i zero)
{
    acc = _mm_srai_epi32(acc, kWeightBits);
    const qint32 result = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(acc, acc), zero));
    std::memcpy(out, &result, 4);
}

// One or two rows of 4-byte pixels (row1 and out1 null for one) through
// the horizontal taps; for two, each pair of weights is fetched once for
// both. The weights fit 16 bits (at most 1 << 14).
inline void horizontalRows(
    const uchar *row0, const uchar *row1, uchar *out0, uchar *out1, const PairedTaps &taps, int targetWidth)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(kWeightOne >> 1);
    const int pairs = taps.pairs;
    if (!row1)
        row1 = row0;
    const qint32 *weight = taps.weights.data();
    for (int x = 0; x < targetWidth; ++x, weight += pairs) {
        const qsizetype at = qsizetype(taps.first[size_t(x)]) * 4;
        __m128i acc0 = rounding, acc1 = rounding;
        for (int p = 0; p < pairs; ++p) {
            const __m128i pair = _mm_set1_epi32(weight[p]);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(interleavedPair(row0 + at + 8 * p, zero), pair));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(interleavedPair(row1 + at + 8 * p, zero), pair));
        }
        storePixel(out0 + qsizetype(x) * 4, acc0, zero);
        if (out1)
            storePixel(out1 + qsizetype(x) * 4, acc1, zero);
    }
}

Q_NEVER_INLINE void resampleRowsOfPixelsSse2(const QImage &source, QImage &target, const PairedTaps &taps)
{
    for (int y = 0; y < source.height(); y += 2) {
        const bool two = y + 1 < source.height();
        horizontalRows(source.constScanLine(y), two ? source.constScanLine(y + 1) : nullptr, target.scanLine(y),
            two ? target.scanLine(y + 1) : nullptr, taps, target.width());
    }
}

// Both passes a row at a time: each output row's vertical sum goes to a
// small buffer that stays in the processor's cache, and the horizontal
// pass reads it from there; the half-done picture is never made whole.
Q_NEVER_INLINE QImage resampleBothSse2(const QImage &source, const QSize &size, const PairedTaps &taps)
{
    const Contributions rowsTaps = contributions(source.height(), size.height());
    QImage target(size, source.format());
    QImage lines(source.width(), 2, source.format());
    if (target.isNull() || lines.isNull())
        return {};
    const int bytes = source.width() * 4;
    std::vector<const uchar *> rows;
    for (int y = 0; y < size.height(); y += 2) {
        const int count = qMin(2, size.height() - y);
        for (int l = 0; l < count; ++l) {
            const size_t out = size_t(y + l);
            rows.clear();
            for (int k = 0; k < rowsTaps.count[out]; ++k)
                rows.push_back(source.constScanLine(rowsTaps.first[out] + k));
            verticalSum(rows, &rowsTaps.weights[size_t(rowsTaps.offset[out])], rowsTaps.count[out], lines.scanLine(l),
                bytes, true);
        }
        horizontalRows(lines.constScanLine(0), count > 1 ? lines.constScanLine(1) : nullptr, target.scanLine(y),
            count > 1 ? target.scanLine(y + 1) : nullptr, taps, size.width());
    }
    return target;
}
#endif

// One row of the horizontal pass without vector instructions.
template <int Channels> void resampleColumnsOfRow(const uchar *row, uchar *out, const Contributions &c, int targetWidth)
{
    for (int x = 0; x < targetWidth; ++x) {
        qint32 acc[Channels] = {};
        const uchar *pixel = row + qsizetype(c.first[size_t(x)]) * Channels;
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

// Horizontal pass over 4-byte pixels (B, G, R, A in memory) or grey bytes.
template <int Channels> QImage resampleColumns(const QImage &source, int targetWidth, bool vector)
{
    const Contributions c = contributions(source.width(), targetWidth);
    QImage target(targetWidth, source.height(), source.format());
    if (target.isNull())
        return {};
#ifdef __SSE2__
    if (Channels == 4 && vector) {
        const PairedTaps taps = pairedTaps(c, source.width());
        if (taps.pairs > 0) {
            resampleRowsOfPixelsSse2(source, target, taps);
            return target;
        }
    }
#endif
    for (int y = 0; y < source.height(); ++y)
        resampleColumnsOfRow<Channels>(source.constScanLine(y), target.scanLine(y), c, targetWidth);
    return target;
}

QImage resampleImage(const QImage &image, const QSize &size, bool vector)
{
    QImage source = image;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (!grey && source.format() != QImage::Format_RGB32)
        source = source.convertToFormat(QImage::Format_RGB32);
    if (size.isEmpty())
        return {};
#ifdef __SSE2__
    // Both sides change, as for nearly every photo: one pass over the rows
    // that does both, when the taps fit the row.
    if (vector && !grey && size.height() != source.height() && size.width() != source.width()) {
        const PairedTaps taps = pairedTaps(contributions(source.width(), size.width()), source.width());
        if (taps.pairs > 0) {
            QImage target = resampleBothSse2(source, size, taps);
            target.setColorSpace(image.colorSpace());
            return target;
        }
    }
#endif
    // Shrinking the rows first leaves fewer rows for the costlier pass.
    if (size.height() != source.height())
        source = resampleRows(source, size.height(), vector);
    if (size.width() != source.width())
        source =
            grey ? resampleColumns<1>(source, size.width(), vector) : resampleColumns<4>(source, size.width(), vector);
    // New pixels, the same colours: the photo's colour profile goes with them.
    source.setColorSpace(image.colorSpace());
    return source;
}

} // namespace

QImage hermiteResample(const QImage &image, const QSize &size)
{
    return resampleImage(image, size, true);
}

QImage hermiteResampleScalar(const QImage &image, const QSize &size)
{
    return resampleImage(image, size, false);
}

// The row-by-row resampling: the taps of both passes and the ring of
// source rows the vertical pass still reads. Each result row is made as
// the whole-picture resampling makes it (the vertical sum, then the
// horizontal pass), so the bytes are the same.
struct RowResampler::Plan
{
    int channels = 4;
    bool resizeRows = false;
    bool resizeColumns = false;
    Contributions rows;
    Contributions columns;
#ifdef __SSE2__
    PairedTaps taps;
#endif
    int rowBytes = 0;
    int ringRows = 1;
    std::vector<uchar> ring;
    std::vector<uchar> line;
    std::vector<const uchar *> sources;

    Plan(const QSize &source, const QSize &size, int pixelBytes)
        : channels(pixelBytes)
        , resizeRows(size.height() != source.height())
        , resizeColumns(size.width() != source.width())
        , rowBytes(source.width() * pixelBytes)
    {
        if (resizeRows) {
            rows = contributions(source.height(), size.height());
            // A source row is dropped once no later result row reads it.
            // The taps move down the picture; were they ever to step back,
            // every row is kept.
            bool forward = true;
            int longest = 1;
            for (size_t y = 0; y < rows.first.size(); ++y) {
                longest = qMax(longest, rows.count[y]);
                if (y > 0
                    && (rows.first[y] < rows.first[y - 1]
                        || rows.first[y] + rows.count[y] < rows.first[y - 1] + rows.count[y - 1]))
                    forward = false;
            }
            ringRows = forward ? longest : source.height();
        }
        if (resizeColumns) {
            columns = contributions(source.width(), size.width());
#ifdef __SSE2__
            if (channels == 4)
                taps = pairedTaps(columns, source.width());
#endif
        }
    }

    qint64 bytes() const
    {
        return qint64(ringRows + 1) * rowBytes;
    }
    uchar *slot(int y)
    {
        return ring.data() + size_t(y % ringRows) * size_t(rowBytes);
    }
    // The last source row result row y reads.
    int lastSource(int y) const
    {
        return resizeRows ? rows.first[size_t(y)] + rows.count[size_t(y)] - 1 : y;
    }
};

RowResampler::RowResampler(const QSize &size) : m_size(size)
{ }

RowResampler::~RowResampler() = default;

bool RowResampler::start(const QSize &sourceSize, QImage::Format format)
{
    const bool grey = format == QImage::Format_Grayscale8;
    if ((!grey && format != QImage::Format_RGB32) || sourceSize.isEmpty() || m_size.isEmpty())
        return false;
    m_plan = std::make_unique<Plan>(sourceSize, m_size, grey ? 1 : 4);
    m_target = QImage(m_size, format);
    if (m_target.isNull())
        return false;
    m_plan->ring.resize(size_t(m_plan->ringRows) * size_t(m_plan->rowBytes));
    m_plan->line.resize(size_t(m_plan->rowBytes));
    m_nextRow = 0;
    return true;
}

uchar *RowResampler::rowBuffer(int y)
{
    return m_plan->slot(y);
}

void RowResampler::rowWritten(int y)
{
    while (m_nextRow < m_size.height() && m_plan->lastSource(m_nextRow) <= y)
        makeRow(m_nextRow++);
}

void RowResampler::makeRow(int y)
{
    Plan &plan = *m_plan;
    const uchar *line = nullptr;
    if (plan.resizeRows) {
        const int first = plan.rows.first[size_t(y)];
        const int count = plan.rows.count[size_t(y)];
        plan.sources.clear();
        for (int k = 0; k < count; ++k)
            plan.sources.push_back(plan.slot(first + k));
        verticalSum(plan.sources, &plan.rows.weights[size_t(plan.rows.offset[size_t(y)])], count, plan.line.data(),
            plan.rowBytes, true);
        line = plan.line.data();
    } else {
        line = plan.slot(y);
    }
    uchar *out = m_target.scanLine(y);
    if (!plan.resizeColumns) {
        std::memcpy(out, line, size_t(plan.rowBytes));
        return;
    }
#ifdef __SSE2__
    if (plan.taps.pairs > 0) {
        horizontalRows(line, nullptr, out, nullptr, plan.taps, m_size.width());
        return;
    }
#endif
    if (plan.channels == 1)
        resampleColumnsOfRow<1>(line, out, plan.columns, m_size.width());
    else
        resampleColumnsOfRow<4>(line, out, plan.columns, m_size.width());
}

void RowResampler::finish(const QColorSpace &colorSpace, int, int)
{
    // New pixels, the same colours: the photo's colour profile goes with
    // them, and (as with the whole picture) not its resolution.
    if (colorSpace.isValid())
        m_target.setColorSpace(colorSpace);
    // The source rows are not needed again.
    m_plan.reset();
}

QImage RowResampler::result() const
{
    return m_nextRow == m_size.height() ? m_target : QImage();
}

qint64 RowResampler::workingBytes(const QSize &sourceSize, const QSize &size)
{
    if (sourceSize.isEmpty() || size.isEmpty())
        return 0;
    return Plan(sourceSize, size, 4).bytes();
}
