// The neighbourhood operations: edge detection and sharpening.
#include "editing/imageopsdetail.h"

namespace ImageOps {

using namespace detail;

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

} // namespace ImageOps
