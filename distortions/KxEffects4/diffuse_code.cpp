#include "diffuse_code.h"

#include <algorithm>

#include "pixel_words.h"

namespace {

// The per-byte mean (a + b) >> 1 of every byte of two words.
inline uint32_t ByteMeans(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// A draw scaled into [0, 1) and spread over the window: an offset in
// 0 ... 2 * radius, formed as (draw * 2^-31) * window and truncated.
inline int64_t Offset(int32_t draw, double window) {
    return static_cast<int64_t>(static_cast<double>(draw) * 0x1p-31 * window);
}

template <bool kBlur, bool kMasked>
void DiffuseRows(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end) {
    // The window 2 * radius + 1 and the targets in 64 bits: no radius that a
    // 32-bit value holds overflows them.
    const int64_t radius = plan.radius;
    const double window = static_cast<double>(2 * radius + 1);
    const int64_t lastRow = plan.height - 1, lastColumn = plan.width - 1;
    for (int32_t y = first; y < end; ++y) {
        uint8_t* const row = plan.dst + y * plan.dstRowBytes;
        const uint8_t* const maskRow = kMasked ? plan.mask + y * plan.maskRowBytes : nullptr;
        for (int32_t x = 0; x < plan.width; ++x) {
            bool eligible = true;
            if constexpr (kMasked) eligible = (LoadPixel(maskRow + 4 * static_cast<intptr_t>(x)) & kRGBBits) == 0;
            // Blur draws for every pixel; swap only for those it may move.
            if (!kBlur && !eligible) continue;
            const int32_t a = random.Next();
            const int32_t b = random.Next();
            if (!eligible) continue;
            const int64_t ty = std::clamp<int64_t>(y + radius - Offset(a, window), 0, lastRow);
            const int64_t tx = std::clamp<int64_t>(x + radius - Offset(b, window), 0, lastColumn);
            if (ty == y && tx == x) continue;
            uint8_t* const p = row + 4 * static_cast<intptr_t>(x);
            uint8_t* const t = plan.dst + ty * plan.dstRowBytes + 4 * tx;
            const uint32_t pv = LoadPixel(p), tv = LoadPixel(t);
            if constexpr (kBlur) {
                const uint32_t mean = ByteMeans(pv, tv) & kRGBBits;
                StorePixel(p, (pv & ~kRGBBits) | mean);
                StorePixel(t, (tv & ~kRGBBits) | mean);
            } else {
                StorePixel(p, (pv & ~kRGBBits) | (tv & kRGBBits));
                StorePixel(t, (tv & ~kRGBBits) | (pv & kRGBBits));
            }
        }
    }
}

}  // namespace

void DiffuseCopyCode(const DiffusePlan& plan, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = plan.src + y * plan.srcRowBytes;
        uint8_t* d = plan.dst + y * plan.dstRowBytes;
        for (int32_t x = 0; x < plan.width; ++x, s += 4, d += 4)
            StorePixel(d, (LoadPixel(d) & ~kRGBBits) | (LoadPixel(s) & kRGBBits));
    }
}

void DiffuseCode(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end) {
    if (plan.blur)
        plan.mask ? DiffuseRows<true, true>(plan, random, first, end)
                  : DiffuseRows<true, false>(plan, random, first, end);
    else
        plan.mask ? DiffuseRows<false, true>(plan, random, first, end)
                  : DiffuseRows<false, false>(plan, random, first, end);
}
