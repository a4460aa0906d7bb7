// Row parts of ImageComparer and the row kernels they run. Pixels are
// little-endian words: blue in the low byte, then green, red and the fourth
// byte, which is never compared and never written. The kernels check nothing
// and never touch the host.
#include <emmintrin.h>

#include <atomic>

#include "common/pixel_words.h"
#include "image_comparer.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
// A mask pixel excludes its position when red and green are 255 and blue is
// not 0.
constexpr uint32_t kExcludeRedGreen = 0x00FFFF00;
constexpr uint32_t kExcludeBlue = 0x000000FF;

inline __m128i Load4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline bool Excludes(uint32_t m) { return (m & kExcludeRedGreen) == kExcludeRedGreen && (m & kExcludeBlue) != 0; }

// All bits set in the lanes whose mask pixel excludes its position.
inline __m128i Excluded4(__m128i m) {
    const __m128i redGreen = _mm_set1_epi32(static_cast<int>(kExcludeRedGreen));
    const __m128i blue = _mm_set1_epi32(static_cast<int>(kExcludeBlue));
    __m128i full = _mm_cmpeq_epi32(_mm_and_si128(m, redGreen), redGreen);
    __m128i noBlue = _mm_cmpeq_epi32(_mm_and_si128(m, blue), _mm_setzero_si128());
    return _mm_andnot_si128(noBlue, full);
}

// dR² + dG² + dB² of one pixel pair.
inline int32_t SquaredDistance(uint32_t a, uint32_t b) {
    int32_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t d = static_cast<int32_t>(PixelByte(a, k)) - static_cast<int32_t>(PixelByte(b, k));
        sum += d * d;
    }
    return sum;
}

// The same for four pixel pairs, one sum a lane.
inline __m128i SquaredDistance4(__m128i a, __m128i b) {
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRGBBits));
    __m128i d = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)), rgb);
    // Per pixel, madd gives blue² + green² and red² + 0 in neighbouring lanes.
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(d, _mm_setzero_si128()), _mm_unpacklo_epi8(d, _mm_setzero_si128()));
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(d, _mm_setzero_si128()), _mm_unpackhi_epi8(d, _mm_setzero_si128()));
    __m128 evens = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
    __m128 odds = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_epi32(_mm_castps_si128(evens), _mm_castps_si128(odds));
}

// Whether one position differs: exactly, or by the distance rule.
template <bool kTolerance>
inline bool Differs(uint32_t a, uint32_t b, int32_t toleranceLimit) {
    if constexpr (kTolerance) return SquaredDistance(a, b) >= toleranceLimit;
    return ((a ^ b) & kRGBBits) != 0;
}

template <bool kTolerance>
inline __m128i Differs4(__m128i a, __m128i b, __m128i toleranceBelow) {
    if constexpr (kTolerance) return _mm_cmpgt_epi32(SquaredDistance4(a, b), toleranceBelow);
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRGBBits));
    __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(a, b), rgb), _mm_setzero_si128());
    return _mm_xor_si128(same, _mm_set1_epi32(-1));
}

// One row of the picture Compare: white where the position agrees or is
// excluded, the difference colour where it differs; the fourth byte of each
// result pixel keeps its value. Returns the number of differing positions.
template <bool kTolerance, bool kMask>
int32_t CompareRowCode(const uint8_t* first, const uint8_t* second, const uint8_t* mask, uint8_t* result, int32_t width,
                       uint32_t differenceRGB, int32_t toleranceLimit) {
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRGBBits));
    const __m128i white = _mm_set1_epi32(static_cast<int>(kWhite));
    const __m128i flip = _mm_set1_epi32(static_cast<int>(kWhite ^ differenceRGB));
    const __m128i toleranceBelow = _mm_set1_epi32(toleranceLimit - 1);
    __m128i differing = _mm_setzero_si128();  // minus the count, per lane
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i differ = Differs4<kTolerance>(Load4(first + 4 * x), Load4(second + 4 * x), toleranceBelow);
        if constexpr (kMask) differ = _mm_andnot_si128(Excluded4(Load4(mask + 4 * x)), differ);
        differing = _mm_add_epi32(differing, differ);
        __m128i colour = _mm_xor_si128(white, _mm_and_si128(differ, flip));
        __m128i kept = _mm_andnot_si128(rgb, Load4(result + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result + 4 * x), _mm_or_si128(kept, colour));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), differing);
    int32_t count = -(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    for (; x < width; ++x) {
        bool differ = Differs<kTolerance>(LoadPixel(first + 4 * x), LoadPixel(second + 4 * x), toleranceLimit);
        if constexpr (kMask) differ = differ && !Excludes(LoadPixel(mask + 4 * x));
        count += differ;
        uint32_t kept = LoadPixel(result + 4 * x) & ~kRGBBits;
        StorePixel(result + 4 * x, kept | (differ ? differenceRGB : kWhite));
    }
    return count;
}

// Whether any compared position of one row differs exactly.
template <bool kMask>
bool RowDiffersCode(const uint8_t* first, const uint8_t* second, const uint8_t* mask, int32_t width) {
    const __m128i none = _mm_setzero_si128();
    int32_t x = 0;
    if constexpr (!kMask) {
        // Sixteen positions a test: equal rows are the common case.
        const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRGBBits));
        for (; x + 16 <= width; x += 16) {
            __m128i any = _mm_xor_si128(Load4(first + 4 * x), Load4(second + 4 * x));
            for (int k = 4; k < 16; k += 4)
                any = _mm_or_si128(any, _mm_xor_si128(Load4(first + 4 * (x + k)), Load4(second + 4 * (x + k))));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, rgb), none)) != 0xFFFF) return true;
        }
    }
    for (; x + 4 <= width; x += 4) {
        __m128i differ = Differs4<false>(Load4(first + 4 * x), Load4(second + 4 * x), none);
        if constexpr (kMask) differ = _mm_andnot_si128(Excluded4(Load4(mask + 4 * x)), differ);
        if (_mm_movemask_epi8(differ) != 0) return true;
    }
    for (; x < width; ++x) {
        bool differ = Differs<false>(LoadPixel(first + 4 * x), LoadPixel(second + 4 * x), 0);
        if constexpr (kMask) differ = differ && !Excludes(LoadPixel(mask + 4 * x));
        if (differ) return true;
    }
    return false;
}

template <bool kTolerance, bool kMask>
int32_t ComparePictureRows(MPParamBlock* block) {
    auto* c = reinterpret_cast<CompareContext*>(block->context);
    const uint32_t differenceRGB = LoadPixel(c->differencePixel) & kRGBBits;
    int32_t count = 0;
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        const uint8_t* mask = kMask ? c->maskPixels + static_cast<intptr_t>(r) * c->maskRowBytes : nullptr;
        count += CompareRowCode<kTolerance, kMask>(c->firstPixels + static_cast<intptr_t>(r) * c->firstRowBytes,
                                                   c->secondPixels + static_cast<intptr_t>(r) * c->secondRowBytes, mask,
                                                   c->resultPixels + static_cast<intptr_t>(r) * c->resultRowBytes,
                                                   c->width, differenceRGB, c->toleranceLimit);
        CountRowDone(c->rowsDone);
    }
    // Once per part, so that the count is exact however the rows are divided.
    std::atomic_ref<int32_t>(c->total).fetch_add(count, std::memory_order_relaxed);
    return 0;
}

template <bool kMask>
int32_t CompareSimpleRows(MPParamBlock* block) {
    auto* c = reinterpret_cast<CompareContext*>(block->context);
    std::atomic_ref<int32_t> found(c->total);
    if (found.load(std::memory_order_relaxed) > 0) return 0;
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        const uint8_t* mask = kMask ? c->maskPixels + static_cast<intptr_t>(r) * c->maskRowBytes : nullptr;
        if (RowDiffersCode<kMask>(c->firstPixels + static_cast<intptr_t>(r) * c->firstRowBytes,
                                  c->secondPixels + static_cast<intptr_t>(r) * c->secondRowBytes, mask, c->width)) {
            found.store(1, std::memory_order_relaxed);
            return 0;
        }
        CountRowDone(c->rowsDone);
    }
    return 0;
}

}  // namespace

int32_t ComparePart(MPParamBlock* block) { return ComparePictureRows<false, false>(block); }

int32_t ComparePartMask(MPParamBlock* block) { return ComparePictureRows<false, true>(block); }

int32_t CompareWithTolerancePart(MPParamBlock* block) { return ComparePictureRows<true, false>(block); }

int32_t CompareWithTolerancePartMask(MPParamBlock* block) { return ComparePictureRows<true, true>(block); }

int32_t CompareSimplePart(MPParamBlock* block) { return CompareSimpleRows<false>(block); }

int32_t CompareSimplePartMask(MPParamBlock* block) { return CompareSimpleRows<true>(block); }
