// Row workers of InterlaceEffect. Pixels are 4-byte words (blue, green, red,
// fourth byte); only blue, green and red are written.
#include <emmintrin.h>

#include "common/picture_access.h"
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

// ((255 - m) * back + m * source) >> 8 per colour byte; back itself where the
// mask pixel is black.
inline uint32_t MaskBlend(uint32_t back, uint32_t source, uint32_t mask) {
    if ((mask & kRGBBits) == 0) return back;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t m = (mask >> shift) & 255, b = (back >> shift) & 255, s = (source >> shift) & 255;
        out |= (((255 - m) * b + m * s) >> 8) << shift;
    }
    return out;
}

// The same for four pixels at once; 16-bit lanes hold the sums (at most
// 255 * 255).
inline __m128i MaskBlend4(__m128i back, __m128i source, __m128i mask) {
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
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * x));
        __m128i paint = backs;
        if constexpr (kMasked)
            paint = MaskBlend4(backs, s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 4 * x)));
        const __m128i colour = _mm_or_si128(_mm_and_si128(painted, paint), _mm_andnot_si128(painted, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                         _mm_or_si128(_mm_and_si128(rgb, colour), _mm_andnot_si128(rgb, d)));
    }
    for (; x < width; ++x) {
        const uint32_t s = LoadPixel(src + 4 * x), d = LoadPixel(dst + 4 * x);
        uint32_t colour = s;
        if (paintedParity == 2 || (x & 1) == paintedParity)
            colour = kMasked ? MaskBlend(back, s, LoadPixel(mask + 4 * x)) : back;
        StorePixel(dst + 4 * x, (d & ~kRGBBits) | (colour & kRGBBits));
    }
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
