// Kernels of TrimEffect and NTSCColorFilter: the content scan and the row
// workers. They check nothing and never touch the host.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "trim_ntsc.h"

namespace {

// Any margin beyond this covers every picture; clamping to it keeps the
// bounds arithmetic far from overflow without changing a result.
constexpr int64_t kMarginLimit = int64_t{1} << 40;

constexpr uint8_t kNTSCLow = 16;
constexpr uint8_t kNTSCHigh = 235;

// Values below kNTSCLow rise to it and values above kNTSCHigh fall to it: 5 becomes 16, 240
// becomes 235, 100 stays 100.
inline uint8_t ClampNTSC(uint8_t v) { return v < kNTSCLow ? kNTSCLow : v > kNTSCHigh ? kNTSCHigh : v; }

// One row of the NTSC clamp. The destination's fourth byte keeps its value:
// the vector path writes it back as it read it. A black mask pixel lets the
// source's colour through unchanged.
template <bool kMasked>
void NTSCColorFilterCode(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width, int32_t bytesPerPixel,
                         int32_t maskBytesPerPixel) {
    int32_t x = 0;
    // The vector path takes four 4-byte pixels per step only when the source and, if used, the
    // mask both have 4-byte pixels; the scalar loop below then finishes the last width % 4 pixels,
    // or otherwise the whole row. Width 10 gives two vector steps and two scalar pixels.
    if (bytesPerPixel == 4 && (!kMasked || maskBytesPerPixel == 4)) {
        const __m128i low = _mm_set1_epi8(static_cast<char>(kNTSCLow));
        const __m128i high = _mm_set1_epi8(static_cast<char>(kNTSCHigh));
        const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRGBBits));
        for (; x + 4 <= width; x += 4) {
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
            // Unsigned byte max then min clamps all sixteen bytes, including each pixel's fourth
            // byte, which the merge below discards.
            __m128i v = _mm_min_epu8(_mm_max_epu8(s, low), high);
            if constexpr (kMasked) {
                __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 4 * x));
                // Each 32-bit lane becomes all ones where the mask pixel's colour bits are zero,
                // selecting the unclamped source for that whole pixel.
                __m128i black = _mm_cmpeq_epi32(_mm_and_si128(m, rgb), _mm_setzero_si128());
                v = _mm_or_si128(_mm_and_si128(black, s), _mm_andnot_si128(black, v));
            }
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * x));
            // Only the bytes under kRGBBits take the new value; the rest come from the destination
            // as loaded, so storing 16 bytes at once leaves them as they were.
            __m128i out = _mm_or_si128(_mm_and_si128(rgb, v), _mm_andnot_si128(rgb, d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), out);
        }
    }
    for (; x < width; ++x) {
        const uint8_t* s = src + static_cast<intptr_t>(x) * bytesPerPixel;
        uint8_t* d = dst + static_cast<intptr_t>(x) * bytesPerPixel;
        bool keep = false;
        if constexpr (kMasked) {
            const uint8_t* m = mask + static_cast<intptr_t>(x) * maskBytesPerPixel;
            keep = (m[RED_PIX] | m[GREEN_PIX] | m[BLUE_PIX]) == 0;
        }
        // The scalar path writes only the three colour bytes, matching the vector path's merge.
        for (int c : {BLUE_PIX, GREEN_PIX, RED_PIX}) d[c] = keep ? s[c] : ClampNTSC(s[c]);
    }
}

template <bool kMasked>
int32_t NTSCRows(MPParamBlock* block) {
    MPFilterContext* c = block->context;
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        // The mask row is addressed with the mask's own row bytes, which may differ from the
        // source's.
        const uint8_t* mask = kMasked ? c->maskPixels + static_cast<intptr_t>(r) * c->maskRowBytes : nullptr;
        NTSCColorFilterCode<kMasked>(c->srcPixels + static_cast<intptr_t>(r) * c->srcRowBytes,
                                     c->dstPixels + static_cast<intptr_t>(r) * c->dstRowBytes, mask, c->width,
                                     c->bytesPerPixel, c->maskBytesPerPixel);
        // Each finished row is counted into the shared rowsDone, which RunFilterParts resets to
        // zero before the run.
        CountRowDone(c->rowsDone);
    }
    return 0;
}

}  // namespace

bool TrimScanCode(const uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, RBColor trimColor,
                  RBInteger margin, TrimBounds* bounds) {
    const uint32_t background = trimColor & kRGBBits;
    // Extremes start inverted (minX at width, maxX at 0) so the first content row sets them; minY
    // still equal to height means no content row has been seen.
    int64_t minX = width, maxX = 0, minY = height, maxY = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<intptr_t>(y) * rowBytes;
        int32_t first = 0;
        while (first < width && (LoadPixel(row + 4 * first) & kRGBBits) == background) ++first;
        // A row that is all background leaves every extreme unchanged.
        if (first == width) continue;
        // This backward scan needs no bound: the forward scan already found a non-background pixel
        // at first, so it stops at or after first.
        int32_t last = width - 1;
        while ((LoadPixel(row + 4 * last) & kRGBBits) == background) --last;
        maxY = y;
        if (minY == height) minY = y;
        minX = std::min<int64_t>(minX, first);
        maxX = std::max<int64_t>(maxX, last);
    }
    // The margin widens, or if negative narrows, the content box on every side before clipping to
    // the picture. Content at x 3..7, y 2..4 with margin 1 in a 20 x 10 picture gives left 2, top
    // 1, right 8, bottom 5, so width 7 and height 5.
    int64_t e = std::clamp<int64_t>(margin, -kMarginLimit, kMarginLimit);
    int64_t left = std::max<int64_t>(minX - e, 0);
    int64_t top = std::max<int64_t>(minY - e, 0);
    int64_t right = std::min<int64_t>(maxX + e, width - 1);
    int64_t bottom = std::min<int64_t>(maxY + e, height - 1);
    // Bounds need at least two columns and two rows; with margin 0 an all-background picture fails
    // here because left starts at width and right at 0.
    if (!(right > left && bottom > top)) return false;
    *bounds = TrimBounds{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left + 1),
                         static_cast<int32_t>(bottom - top + 1)};
    return true;
}

int32_t TrimPicturePart(MPParamBlock* block) {
    auto* c = reinterpret_cast<TrimContext*>(block->context);
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        // Kept row r is source row top + r, starting left pixels in; copyLength bytes of it go to
        // the start of destination row r.
        const uint8_t* src = c->srcPixels + static_cast<intptr_t>(c->top + r) * c->srcRowBytes +
                             static_cast<intptr_t>(c->left) * c->bytesPerPixel;
        std::memcpy(c->dstPixels + static_cast<intptr_t>(r) * c->dstRowBytes, src, c->copyLength);
        CountRowDone(c->rowsDone);
    }
    return 0;
}

int32_t NTSCColorFilterPart(MPParamBlock* block) { return NTSCRows<false>(block); }

int32_t NTSCColorFilterMaskPart(MPParamBlock* block) { return NTSCRows<true>(block); }
