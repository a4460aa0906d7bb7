/*
 * Filters 4-byte pixels in the rows [first, end) for three effects. Rank order takes the minimum,
 * maximum or median of each channel over a 3x3 window that is clipped at the picture's edges. Edge
 * columns and narrow rows use scalar code; SSE2 handles four inside pixels at once. Oil paint maps
 * each pixel's brightness to a class through the table from PlanOilPaintClasses, then slides a
 * class histogram along each row and writes the mean color of the most frequent class. Red eye
 * uses the PlanRedEye tables to replace red where the mask allows it.
 */
#include "rank_order_code.h"

#include <emmintrin.h>

#include <cstring>

#include "common/module_effect.h"

namespace {

// One algorithm for one byte and for sixteen bytes (four pixels) at a time.
inline uint8_t Lo(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t Hi(uint8_t a, uint8_t b) { return a < b ? b : a; }
inline __m128i Lo(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
// The SSE2 forms compare sixteen unsigned bytes lane by lane. One network therefore ranks every
// byte of four pixels independently.
inline __m128i Hi(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }

template <class V>
inline void Order(V& a, V& b) {
    // Lo is kept before b is overwritten, because Hi still needs the original a and b.
    V low = Lo(a, b);
    b = Hi(a, b);
    a = low;
}

// Sorting networks; the compiler keeps only what leads to the one output
// taken, zero-based position (n + 1) / 2 of n: 2 of 4, 3 of 6, 5 of 9.
template <class V>
V Rank4(V* v) {
    // For four values, zero-based position 2 is taken. For example, 10, 40, 20, 30 ends as 10, 20,
    // 30, 40, and the network returns 30.
    Order(v[0], v[1]), Order(v[2], v[3]), Order(v[0], v[2]), Order(v[1], v[3]), Order(v[1], v[2]);
    return v[2];
}

template <class V>
V Rank6(V* v) {
    Order(v[0], v[5]), Order(v[1], v[3]), Order(v[2], v[4]), Order(v[1], v[2]), Order(v[3], v[4]);
    Order(v[0], v[3]), Order(v[2], v[5]), Order(v[0], v[1]), Order(v[2], v[3]), Order(v[4], v[5]);
    Order(v[1], v[2]), Order(v[3], v[4]);
    return v[3];
}

template <class V>
V Rank9(V* v) {
    Order(v[0], v[3]), Order(v[1], v[7]), Order(v[2], v[5]), Order(v[4], v[8]), Order(v[0], v[7]);
    Order(v[2], v[4]), Order(v[3], v[8]), Order(v[5], v[6]), Order(v[0], v[2]), Order(v[1], v[3]);
    Order(v[4], v[5]), Order(v[7], v[8]), Order(v[1], v[4]), Order(v[3], v[6]), Order(v[5], v[7]);
    Order(v[0], v[1]), Order(v[2], v[4]), Order(v[3], v[5]), Order(v[6], v[8]), Order(v[2], v[3]);
    Order(v[4], v[5]), Order(v[6], v[7]), Order(v[1], v[2]), Order(v[3], v[4]), Order(v[5], v[6]);
    return v[5];
}

template <int64_t kMethod, int kCount, class V>
inline V Pick(V* v) {
    // MIN and MAX need no sorting, just one pass of Lo or Hi. Because kMethod is a template
    // constant, the choice inside the loop is fixed for each instantiation.
    if constexpr (kMethod == RANK_MIN || kMethod == RANK_MAX) {
        V r = v[0];
        for (int i = 1; i < kCount; ++i) r = kMethod == RANK_MIN ? Lo(r, v[i]) : Hi(r, v[i]);
        return r;
    } else if constexpr (kCount == 4) {
        return Rank4(v);
    } else if constexpr (kCount == 6) {
        return Rank6(v);
    } else {
        // A median window of any size other than 4, 6 or 9 fails to compile.
        static_assert(kCount == 9);
        return Rank9(v);
    }
}

// Pixel offsets are multiples of 4, not 16, so loads must be unaligned.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bytes 0 to 2 of the window's pixel columns firstColumn .. firstColumn +
// kColumns - 1 over kRows rows, written to pixel x of `out`.
template <int64_t kMethod, int kRows, int kColumns>
inline void RankPixel(const uint8_t* const* rows, int32_t firstColumn, uint8_t* out, int32_t x) {
    for (int k = 0; k < 3; ++k) {
        uint8_t v[kRows * kColumns];
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) v[r * kColumns + c] = rows[r][4 * (firstColumn + c) + k];
        // A corner gives kRows 2 and kColumns 2, so four values per channel.
        out[4 * x + k] = Pick<kMethod, kRows * kColumns>(v);
    }
}

// One result row from the kRows source rows of its window.
template <int64_t kMethod, int kRows>
void RankRow(const uint8_t* const* rows, uint8_t* out, int32_t width) {
    // Each edge column has only one neighbour column: pixel 0 reads columns 0 and 1, and the last
    // pixel reads the last two columns. Width must be at least 2.
    RankPixel<kMethod, kRows, 2>(rows, 0, out, 0);
    RankPixel<kMethod, kRows, 2>(rows, width - 2, out, width - 1);
    // Below width 6, width - 5 is under 1, so the vector loop would read before column 0. For
    // example, at width 5, pixels 1 to 3 are computed by scalar code.
    if (width - 2 < 4) {
        for (int32_t x = 1; x < width - 1; ++x) RankPixel<kMethod, kRows, 3>(rows, x - 1, out, x);
        return;
    }
    // Four inside pixels at a time; byte i's window is bytes i - 4, i, i + 4
    // of each row. The last group may overlap the one before: it rewrites the
    // same values. Byte 3 keeps what the result held.
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    for (int32_t x = 1;; x += 4) {
        // Clamping keeps p + 4 within the row. At width 11, the groups start at x = 1, 5 and then
        // 6 (clamped from 9), so pixels 6 to 8 are written twice.
        if (x > width - 5) x = width - 5;
        __m128i v[3 * kRows];
        for (int r = 0; r < kRows; ++r) {
            const uint8_t* p = rows[r] + 4 * static_cast<intptr_t>(x);
            v[3 * r] = Load(p - 4);
            v[3 * r + 1] = Load(p);
            v[3 * r + 2] = Load(p + 4);
        }
        // The 3 * kRows vectors each hold one window position for four pixels. Three rows give 9
        // values; two rows give 6.
        __m128i filtered = Pick<kMethod, 3 * kRows>(v);
        uint8_t* o = out + 4 * static_cast<intptr_t>(x);
        __m128i old = Load(o);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_or_si128(_mm_and_si128(filtered, keep), _mm_andnot_si128(keep, old)));
        // The clamped group is always the last one.
        if (x == width - 5) break;
    }
}

template <int64_t kMethod>
void RankRows(const RankOrderJob& job, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* rows[3] = {};
        int count = 0;
        // Rows are clipped to [0, height). Row 0 reads rows 0 and 1, and the last row reads the
        // last two rows. With height at least 2, count is therefore 2 or 3.
        for (int32_t r = y > 0 ? y - 1 : y; r <= y + 1 && r < job.height; ++r)
            rows[count++] = job.src + r * job.srcRowBytes;
        uint8_t* out = job.dst + y * job.dstRowBytes;
        if (count == 3)
            RankRow<kMethod, 3>(rows, out, job.width);
        else
            RankRow<kMethod, 2>(rows, out, job.width);
        // Blending runs after the whole filtered row is written, using source row y and mask row
        // y.
        if (job.mask) {
            const uint8_t* src = job.src + y * job.srcRowBytes;
            const uint8_t* mask = job.mask + y * job.maskRowBytes;
            for (int32_t x = 0; x < job.width; ++x) BlendThroughMask(out + 4 * x, src + 4 * x, mask + 4 * x);
        }
    }
}

}  // namespace

void RankOrderCode(const RankOrderJob& job, int32_t first, int32_t end) {
    switch (job.method) {
        case RANK_MIN: RankRows<RANK_MIN>(job, first, end); break;
        case RANK_MAX: RankRows<RANK_MAX>(job, first, end); break;
        case RANK_MEDIAN: RankRows<RANK_MEDIAN>(job, first, end); break;
        // For any other method code, dst is left untouched.
        default: break;
    }
}

uint8_t OilPaintBrightness(uint8_t red, uint8_t green, uint8_t blue) {
    double brightness = (0.3 * red + 0.59 * green) + 0.11 * blue;
    // The result is truncated, not rounded.
    return static_cast<uint8_t>(static_cast<int32_t>(brightness));
}

void PlanOilPaintClasses(OilPaintJob& job) {
    // The class is trunc(i * smoothness / 255), so classes lie in 0..smoothness. For example, with
    // smoothness 10, brightness 127 gives trunc(4.98) = 4.
    double quotient = job.smoothness / 255.0;
    for (int i = 0; i < 256; ++i)
        job.classOfBrightness[i] = static_cast<uint8_t>(static_cast<int32_t>(i * quotient));
}

void OilPaintClassCode(const OilPaintJob& job, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = job.src + y * job.srcRowBytes;
        // The class array is dense: width bytes per row, independent of srcRowBytes.
        uint8_t* classes = job.classes + static_cast<intptr_t>(y) * job.width;
        for (int32_t x = 0; x < job.width; ++x, s += 4)
            classes[x] = job.classOfBrightness[OilPaintBrightness(s[RED_PIX], s[GREEN_PIX], s[BLUE_PIX])];
    }
}

namespace {

// The lowest class among those with the most pixels. Classes above the
// smoothness never hold a pixel, so whole vectors of counts can be scanned.
inline int FirstMostFrequent(const uint8_t* counts, int vectors) {
    __m128i most = Load(counts);
    for (int i = 1; i < vectors; ++i) most = _mm_max_epu8(most, Load(counts + 16 * i));
    // The shifts by 8, 4, 2 and 1 bytes fold the maximum into byte 0. The movemask scan below
    // returns the lowest matching lane, so ties go to the lowest class.
    most = _mm_max_epu8(most, _mm_srli_si128(most, 8));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 4));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 2));
    most = _mm_max_epu8(most, _mm_srli_si128(most, 1));
    __m128i top = _mm_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(most)));
    for (int i = 0; i < vectors; ++i) {
        int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(Load(counts + 16 * i), top));
        if (bits) return 16 * i + __builtin_ctz(static_cast<unsigned>(bits));
    }
    return 0;
}

}  // namespace

void OilPaintCode(const OilPaintJob& job, int32_t first, int32_t end) {
    // A window never holds more than 121 pixels, so byte counts cannot wrap.
    alignas(16) uint8_t counts[256];
    uint32_t sums[256][3];
    // This covers classes 0..smoothness in steps of 16. For example, smoothness 10 needs 1 vector,
    // and smoothness 255 needs all 16.
    const int vectors = (job.smoothness + 1 + 15) / 16;
    const int32_t b = job.brushSize, w = job.width;
    for (int32_t y = first; y < end; ++y) {
        // The window rows are clipped to the picture. Brush size 5 gives at most 11 by 11, or 121
        // pixels.
        const int32_t y0 = y > b ? y - b : 0;
        const int32_t y1 = y + b < job.height ? y + b : job.height - 1;
        std::memset(counts, 0, sizeof counts);
        std::memset(sums, 0, sizeof sums);
        // The histogram slides along the row: a column in, a column out.
        auto column = [&](int32_t c, int sign) {
            for (int32_t r = y0; r <= y1; ++r) {
                const uint8_t cls = job.classes[static_cast<intptr_t>(r) * w + c];
                const uint8_t* p = job.src + r * job.srcRowBytes + 4 * static_cast<intptr_t>(c);
                counts[cls] = static_cast<uint8_t>(counts[cls] + sign);
                // For sign -1, the unsigned sums wrap, but each removal matches an earlier
                // addition, so the totals come back to true values.
                for (int k = 0; k < 3; ++k) sums[cls][k] += static_cast<uint32_t>(sign * p[k]);
            }
        };
        for (int32_t c = 0; c <= b && c < w; ++c) column(c, 1);
        uint8_t* out = job.dst + y * job.dstRowBytes;
        const uint8_t* src = job.src + y * job.srcRowBytes;
        const uint8_t* mask = job.mask ? job.mask + y * job.maskRowBytes : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            // The window keeps columns max(0, x - b)..min(w - 1, x + b). For example, with b = 2
            // and x = 3, column 5 comes in and column 0 goes out.
            if (x > 0) {
                if (x + b < w) column(x + b, 1);
                if (x - b - 1 >= 0) column(x - b - 1, -1);
            }
            const int winner = FirstMostFrequent(counts, vectors);
            // The window always holds the pixel itself, so the winner's count n is at least 1.
            const uint32_t n = counts[winner];
            uint8_t* o = out + 4 * x;
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(sums[winner][k] / n);
            if (mask) BlendThroughMask(o, src + 4 * x, mask + 4 * x);
        }
    }
}

void PlanRedEye(RedEyeJob& job) {
    const double k1 = 0.5133333, k2 = 0.1933333, k3 = 1.0266666;
    for (int v = 0; v < 256; ++v) {
        job.cOfRed[v] = static_cast<int32_t>(v * k1);
        job.eOfBlue[v] = static_cast<int32_t>(v * k2);
    }
    // G + e reaches 255 + 49; the new red above 255 is held at 255 instead of
    // wrapping round.
    for (int v = 0; v < static_cast<int>(sizeof job.newRed); ++v) {
        int32_t red = static_cast<int32_t>(v / k3);
        job.newRed[v] = static_cast<uint8_t>(red > 255 ? 255 : red);
    }
}

void RedEyeCode(const RedEyeJob& job, int32_t first, int32_t end) {
    const int32_t t = job.threshold;
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = job.src + y * job.srcRowBytes;
        const uint8_t* m = job.mask + y * job.maskRowBytes;
        uint8_t* d = job.dst + y * job.dstRowBytes;
        for (int32_t x = 0; x < job.width; ++x, s += 4, m += 4, d += 4) {
            int32_t red = s[RED_PIX];
            const int32_t green = s[GREEN_PIX], blue = s[BLUE_PIX];
            // Only pixels whose mask red byte is 0 are candidates. For example, with t = 0, R =
            // 200, G = 50 and B = 50: c = 102 and e = 9, both tests pass, and red becomes
            // newRed[59] = 57.
            if (m[RED_PIX] == 0) {
                const int32_t c = job.cOfRed[red], e = job.eOfBlue[blue];
                if (c >= green - t && c >= e - t) red = job.newRed[green + e];
            }
            // Byte 3 of dst is never written.
            d[RED_PIX] = static_cast<uint8_t>(red);
            d[GREEN_PIX] = static_cast<uint8_t>(green);
            d[BLUE_PIX] = static_cast<uint8_t>(blue);
        }
    }
}
