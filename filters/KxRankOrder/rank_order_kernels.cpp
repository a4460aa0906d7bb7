#include "rank_order_kernels.h"

#include <emmintrin.h>

#include <cstring>
#include <memory>
#include <new>

#include "common/picture_access.h"
#include "common/pixel_words.h"

namespace {

// One algorithm for one byte and for sixteen bytes (four pixels) at a time.
inline uint8_t Lo(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t Hi(uint8_t a, uint8_t b) { return a < b ? b : a; }
inline __m128i Lo(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
inline __m128i Hi(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }

template <class V>
inline void Order(V& a, V& b) {
    V low = Lo(a, b);
    b = Hi(a, b);
    a = low;
}

// Sorting networks; the compiler keeps only what leads to the one output
// taken, zero-based position (n + 1) / 2 of n: 2 of 4, 3 of 6, 5 of 9.
template <class V>
V Rank4(V* v) {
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
    if constexpr (kMethod == RANK_MIN || kMethod == RANK_MAX) {
        V r = v[0];
        for (int i = 1; i < kCount; ++i) r = kMethod == RANK_MIN ? Lo(r, v[i]) : Hi(r, v[i]);
        return r;
    } else if constexpr (kCount == 4) {
        return Rank4(v);
    } else if constexpr (kCount == 6) {
        return Rank6(v);
    } else {
        static_assert(kCount == 9);
        return Rank9(v);
    }
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bytes 0 to 2 of the window's pixel columns firstColumn .. firstColumn +
// kColumns - 1 over kRows rows, written to pixel x of `out`.
template <int64_t kMethod, int kRows, int kColumns>
inline void RankPixel(const uint8_t* const* rows, int32_t firstColumn, uint8_t* out, int32_t x) {
    for (int k = 0; k < 3; ++k) {
        uint8_t v[kRows * kColumns];
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) v[r * kColumns + c] = rows[r][4 * (firstColumn + c) + k];
        out[4 * x + k] = Pick<kMethod, kRows * kColumns>(v);
    }
}

// One result row from the kRows source rows of its window.
template <int64_t kMethod, int kRows>
void RankRow(const uint8_t* const* rows, uint8_t* out, int32_t width) {
    RankPixel<kMethod, kRows, 2>(rows, 0, out, 0);
    RankPixel<kMethod, kRows, 2>(rows, width - 2, out, width - 1);
    if (width - 2 < 4) {
        for (int32_t x = 1; x < width - 1; ++x) RankPixel<kMethod, kRows, 3>(rows, x - 1, out, x);
        return;
    }
    // Four inside pixels at a time; byte i's window is bytes i - 4, i, i + 4
    // of each row. The last group may overlap the one before: it rewrites the
    // same values. Byte 3 keeps what the result held.
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    for (int32_t x = 1;; x += 4) {
        if (x > width - 5) x = width - 5;
        __m128i v[3 * kRows];
        for (int r = 0; r < kRows; ++r) {
            const uint8_t* p = rows[r] + 4 * static_cast<intptr_t>(x);
            v[3 * r] = Load(p - 4);
            v[3 * r + 1] = Load(p);
            v[3 * r + 2] = Load(p + 4);
        }
        __m128i filtered = Pick<kMethod, 3 * kRows>(v);
        uint8_t* o = out + 4 * static_cast<intptr_t>(x);
        __m128i old = Load(o);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_or_si128(_mm_and_si128(filtered, keep), _mm_andnot_si128(keep, old)));
        if (x == width - 5) break;
    }
}

template <int64_t kMethod>
void RankRows(const RankOrderJob& job, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* rows[3] = {};
        int count = 0;
        for (int32_t r = y > 0 ? y - 1 : y; r <= y + 1 && r < job.height; ++r)
            rows[count++] = job.src + r * job.srcRowBytes;
        uint8_t* out = job.dst + y * job.dstRowBytes;
        if (count == 3)
            RankRow<kMethod, 3>(rows, out, job.width);
        else
            RankRow<kMethod, 2>(rows, out, job.width);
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
        default: break;
    }
}

void PlanOilPaint(OilPaintJob& job) {
    const double quotient = job.smoothness / 255.0;
    for (int v = 0; v < 256; ++v) {
        job.redPart[v] = 0.3 * v;
        job.greenPart[v] = 0.59 * v;
        job.bluePart[v] = 0.11 * v;
        job.classOfBrightness[v] = static_cast<uint8_t>(static_cast<int32_t>(v * quotient));
    }
}

namespace {

// The lowest class among those with the most pixels. Classes above the
// smoothness never hold a pixel, so whole vectors of counts can be scanned.
inline int FirstMostFrequent(const uint8_t* counts, int vectors) {
    __m128i most = Load(counts);
    for (int i = 1; i < vectors; ++i) most = _mm_max_epu8(most, Load(counts + 16 * i));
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

// One window pixel: bytes 0, 1, 2 spread over 16-bit fields (a window's sum
// of one byte stays below 121 x 255 < 2^16, so one addition keeps all three
// sums) and its class above them.
constexpr uint64_t kSpreadBits = (uint64_t{1} << 48) - 1;
constexpr uint32_t kOutsideClass = 256;  // rows beyond the picture: counted apart, never scanned
inline uint64_t WindowEntry(const OilPaintJob& job, const uint8_t* p) {
    return p[0] | static_cast<uint64_t>(p[1]) << 16 | static_cast<uint64_t>(p[2]) << 32 |
           static_cast<uint64_t>(OilPaintClass(job, p)) << 48;
}

// ceil(2^32 / n): for a sum below 2^16 and n up to 121, (sum x it) >> 32 is
// the truncated quotient sum / n exactly.
struct Reciprocals {
    uint64_t of[122] = {};
    constexpr Reciprocals() {
        for (uint64_t n = 1; n < 122; ++n) of[n] = ((uint64_t{1} << 32) + n - 1) / n;
    }
};
constexpr Reciprocals kReciprocals;

// The window's classes with the winner kept up to date: an added pixel can
// only make its own class the winner; taking a pixel from the winner calls
// for a new scan.
struct OilPaintHistogram {
    alignas(16) uint8_t counts[256 + 16];  // a window never holds more than 121 pixels
    uint64_t sums[256 + 1];
    uint32_t winner;
    uint32_t most;       // the winner's count
    bool stale;          // winner to be found by a scan

    void Clear() {
        std::memset(counts, 0, sizeof counts);
        std::memset(sums, 0, sizeof sums);
        winner = 0, most = 0;  // read by the first additions, before the scan
        stale = true;
    }

    // Adds or takes away one column of the window: `rows` adjacent entries.
    template <bool kAdd>
    void Column(const uint64_t* entries, int rows) {
        for (int r = 0; r < rows; ++r) {
            const uint64_t e = entries[r];
            const uint32_t cls = static_cast<uint32_t>(e >> 48);
            if constexpr (kAdd) {
                const uint32_t n = ++counts[cls];
                sums[cls] += e & kSpreadBits;
                if ((n > most || (n == most && cls < winner)) && cls != kOutsideClass) winner = cls, most = n;
            } else {
                --counts[cls];
                sums[cls] -= e & kSpreadBits;
                if (cls == winner) stale = true;
            }
        }
    }

    void Settle(int vectors) {
        if (!stale) return;
        winner = static_cast<uint32_t>(FirstMostFrequent(counts, vectors));
        most = counts[winner];
        stale = false;
    }
};

}  // namespace

void OilPaintCode(const OilPaintJob& job, int32_t first, int32_t end) {
    const int32_t b = job.brushSize, w = job.width, rows = 2 * b + 1;
    const int vectors = (job.smoothness + 1 + 15) / 16;
    // The window rows y - b .. y + b as a ring, column by column, so that one
    // window column is `rows` adjacent entries; row v sits in slot v mod rows,
    // and rows beyond the picture hold entries of the outside class.
    std::unique_ptr<uint64_t[]> ring(new (std::nothrow) uint64_t[static_cast<size_t>(w) * rows]);
    if (!ring) {
        job.shortOfMemory->store(true);
        return;
    }
    auto fillSlot = [&](int32_t v) {
        uint64_t* e = ring.get() + ((v % rows) + rows) % rows;
        if (v < 0 || v >= job.height) {
            for (int32_t c = 0; c < w; ++c) e[c * rows] = static_cast<uint64_t>(kOutsideClass) << 48;
            return;
        }
        const uint8_t* p = job.src + v * job.srcRowBytes;
        for (int32_t c = 0; c < w; ++c) e[c * rows] = WindowEntry(job, p + 4 * c);
    };
    for (int32_t v = first - b; v < first + b; ++v) fillSlot(v);
    OilPaintHistogram hist;
    for (int32_t y = first; y < end; ++y) {
        fillSlot(y + b);  // in place of row y - b - 1
        hist.Clear();
        // The histogram slides along the row: a column in, a column out.
        for (int32_t c = 0; c <= b && c < w; ++c) hist.Column<true>(&ring[c * rows], rows);
        uint8_t* out = job.dst + y * job.dstRowBytes;
        const uint8_t* src = job.src + y * job.srcRowBytes;
        const uint8_t* mask = job.mask ? job.mask + y * job.maskRowBytes : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            if (x > 0) {
                if (x + b < w) hist.Column<true>(&ring[(x + b) * rows], rows);
                if (x - b - 1 >= 0) hist.Column<false>(&ring[(x - b - 1) * rows], rows);
            }
            hist.Settle(vectors);
            const uint64_t reciprocal = kReciprocals.of[hist.most];
            const uint64_t sum = hist.sums[hist.winner];
            uint8_t* o = out + 4 * x;
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(((sum >> (16 * k)) & 0xFFFF) * reciprocal >> 32);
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
            if (m[RED_PIX] == 0) {
                const int32_t c = job.cOfRed[red], e = job.eOfBlue[blue];
                if (c >= green - t && c >= e - t) red = job.newRed[green + e];
            }
            d[RED_PIX] = static_cast<uint8_t>(red);
            d[GREEN_PIX] = static_cast<uint8_t>(green);
            d[BLUE_PIX] = static_cast<uint8_t>(blue);
        }
    }
}
