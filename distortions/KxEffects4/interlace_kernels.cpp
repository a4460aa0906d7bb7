// Row workers of InterlaceEffect. Pixels are 4-byte words (blue, green, red,
// fourth byte); only blue, green and red are written.
#include <emmintrin.h>

#include <cstring>

#include "common/pixel_words.h"
#include "polar_interlace_kernels.h"

namespace {

// Row r is painted whole: odd rows codes paint rows 0, 2, 4 ..., even ones
// rows 1, 3, 5 ...
inline bool RowPainted(int32_t horizontal, int32_t r) {
    return (horizontal == INTERLACE_ODD && (r & 1) == 0) || (horizontal == INTERLACE_EVEN && (r & 1) == 1);
}

// The columns run one phase over the pixels of all unpainted rows, row after
// row, as a single walk from row 0 would: the first unpainted pixel gets the
// vertical code's phase, and the phase flips at every unpainted pixel. The
// parity of the count of unpainted pixels above row r (rows above times the
// width) decides where row r starts, so that any split of the rows gives the
// same pattern and no counter grows with the picture.
// Returns the parity of the painted columns of unpainted row r, or -1 when
// no column is painted.
inline int PaintedColumnParity(int32_t horizontal, int32_t vertical, int32_t r, int32_t width) {
    if (vertical != INTERLACE_ODD && vertical != INTERLACE_EVEN) return -1;
    const int32_t unpaintedAbove = horizontal == INTERLACE_ODD ? r / 2 : horizontal == INTERLACE_EVEN ? r - r / 2 : r;
    const int startParity = unpaintedAbove & width & 1;
    return (vertical == INTERLACE_ODD ? 0 : 1) ^ startParity;
}

// ((255 - m) * back + m * source) >> 8 per colour byte of four pixels, back
// itself where the mask pixel is black; 16-bit lanes hold the sums (at most
// 255 * 255).
inline __m128i MaskBlend(__m128i back, __m128i source, __m128i mask) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    auto half = [&](__m128i b, __m128i s, __m128i m) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, m), b), _mm_mullo_epi16(m, s));
        return _mm_srli_epi16(sum, 8);
    };
    const __m128i lo =
        half(_mm_unpacklo_epi8(back, zero), _mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(mask, zero));
    const __m128i hi =
        half(_mm_unpackhi_epi8(back, zero), _mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(mask, zero));
    const __m128i blended = _mm_packus_epi16(lo, hi);
    const __m128i black = _mm_cmpeq_epi32(_mm_and_si128(mask, _mm_set1_epi32(kRGBBits)), zero);
    return _mm_or_si128(_mm_and_si128(black, back), _mm_andnot_si128(black, blended));
}

// One row: every pixel painted (paintedParity 2), the columns of one parity
// (0 or 1), or none (-1); the others take the source's colour.
template <bool kMasked>
void InterlaceRow(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width, int paintedParity,
                  uint32_t back) {
    const __m128i rgb = _mm_set1_epi32(kRGBBits);
    const __m128i backs = _mm_set1_epi32(static_cast<int>(back));
    // Lanes 0 to 3 hold columns x0 to x0 + 3, x0 a multiple of 4.
    const __m128i painted = paintedParity == 2   ? _mm_set1_epi32(-1)
                            : paintedParity == 0 ? _mm_set_epi32(0, -1, 0, -1)
                            : paintedParity == 1 ? _mm_set_epi32(-1, 0, -1, 0)
                                                 : _mm_setzero_si128();
    // Four pixels of s (and m) into d, whose fourth bytes stay.
    auto four = [&](const uint8_t* s, uint8_t* d, const uint8_t* m) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i paint = backs;
        if constexpr (kMasked) paint = MaskBlend(backs, sv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
        const __m128i colour = _mm_or_si128(_mm_and_si128(painted, paint), _mm_andnot_si128(painted, sv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_or_si128(_mm_and_si128(rgb, colour), _mm_andnot_si128(rgb, dv)));
    };
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) four(src + 4 * x, dst + 4 * x, kMasked ? mask + 4 * x : nullptr);
    if (x == width) return;
    // The last one to three pixels through the same steps, in copies.
    const size_t bytes = 4 * static_cast<size_t>(width - x);
    uint8_t s[16] = {}, d[16] = {}, m[16] = {};
    std::memcpy(s, src + 4 * x, bytes);
    std::memcpy(d, dst + 4 * x, bytes);
    if constexpr (kMasked) std::memcpy(m, mask + 4 * x, bytes);
    four(s, d, m);
    std::memcpy(dst + 4 * x, d, bytes);
}

template <bool kMasked>
int32_t InterlaceRows(MPParamBlock* block) {
    auto* c = reinterpret_cast<InterlaceContext*>(block->context);
    const MPFilterContext& f = c->header;
    const uint32_t back = LoadPixel(c->backPixel) & kRGBBits;
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        const int parity =
            RowPainted(c->horizontal, r) ? 2 : PaintedColumnParity(c->horizontal, c->vertical, r, f.width);
        const uint8_t* src = f.srcPixels + static_cast<intptr_t>(r) * f.srcRowBytes;
        uint8_t* dst = f.dstPixels + static_cast<intptr_t>(r) * f.dstRowBytes;
        // In place, a row that only copies is already what it should be.
        if (!(parity < 0 && src == dst)) {
            const uint8_t* mask = kMasked ? f.maskPixels + static_cast<intptr_t>(r) * f.maskRowBytes : nullptr;
            InterlaceRow<kMasked>(src, dst, mask, f.width, parity, back);
        }
        CountRowDone(c->header.rowsDone);
    }
    return 0;
}

}  // namespace

int32_t InterlacePart(MPParamBlock* block) { return InterlaceRows<false>(block); }

int32_t InterlaceMaskPart(MPParamBlock* block) { return InterlaceRows<true>(block); }
