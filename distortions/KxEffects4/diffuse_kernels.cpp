#include "diffuse_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/pixel_words.h"

namespace {

// A draw scaled into [0, 1) and spread over the window: an offset in
// 0 ... 2 * radius, formed as (draw * 2^-31) * window and truncated.
inline int64_t Offset(int32_t draw, double window) {
    return static_cast<int64_t>(static_cast<double>(draw) * 0x1p-31 * window);
}

// Windows up to this size give products draw * window below 2^53: the double
// product is then exact, and its truncation the integer (draw * window) >> 31.
constexpr int64_t kIntegerWindowLimit = int64_t{1} << 22;

template <bool kBlur, bool kMasked, bool kIntegerWindow>
void DiffuseRows(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end) {
    // The window 2 * radius + 1 and the targets in 64 bits: no radius that a
    // 32-bit value holds overflows them.
    const int64_t radius = plan.radius;
    const int64_t windowSize = 2 * radius + 1;
    const double window = static_cast<double>(windowSize);
    auto offset = [&](int32_t draw) {
        if constexpr (kIntegerWindow) return (draw * windowSize) >> 31;
        return Offset(draw, window);
    };
    // Locals, since every pixel store could otherwise change the plan.
    uint8_t* const pixels = plan.dst;
    const intptr_t rowBytes = plan.dstRowBytes;
    const int32_t width = plan.width;
    const int64_t lastRow = plan.height - 1, lastColumn = width - 1;
    for (int32_t y = first; y < end; ++y) {
        uint8_t* const row = pixels + y * rowBytes;
        const uint8_t* const maskRow = kMasked ? plan.mask + y * plan.maskRowBytes : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            bool eligible = true;
            if constexpr (kMasked) eligible = (LoadPixel(maskRow + 4 * static_cast<intptr_t>(x)) & kRGBBits) == 0;
            // Blur draws for every pixel; swap only for those it may move.
            if (!kBlur && !eligible) continue;
            const int32_t a = random.Next();
            const int32_t b = random.Next();
            if (!eligible) continue;
            const int64_t ty = std::clamp<int64_t>(y + radius - offset(a), 0, lastRow);
            const int64_t tx = std::clamp<int64_t>(x + radius - offset(b), 0, lastColumn);
            if (ty == y && tx == x) continue;
            uint8_t* const p = row + 4 * static_cast<intptr_t>(x);
            uint8_t* const t = pixels + ty * rowBytes + 4 * tx;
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

DiffuseRandom::DiffuseRandom(unsigned seed) {
    int32_t state[kDegree + 1];  // the generator's type word, then its words: 128 bytes
    random_data data{};          // initstate_r reads the previous state pointer: nil
    initstate_r(seed, reinterpret_cast<char*>(state), sizeof state, &data);
    srandom_r(seed, &data);
    // The word random_r adds to next is the oldest; the ones after it in the
    // ring are younger.
    const int64_t oldest = data.fptr - data.state;
    for (int k = 0; k < kDegree; ++k) words_[kBlock + k] = static_cast<uint32_t>(data.state[(oldest + k) % kDegree]);
}

void DiffuseRandom::Refill() {
    std::memmove(words_, words_ + kBlock, sizeof(uint32_t) * kDegree);
    // The three youngest words ride in registers: reading them back from
    // stores just made would stall on every word.
    static_assert(kSeparation == 3);
    uint32_t third = words_[kDegree - 3], second = words_[kDegree - 2], first = words_[kDegree - 1];
    for (int i = kDegree; i < kEnd; ++i) {
        const uint32_t word = words_[i - kDegree] + third;
        words_[i] = word;
        third = second, second = first, first = word;
    }
    next_ = kDegree;
}

void DiffuseCopyCode(const DiffusePlan& plan, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* s = plan.src + y * plan.srcRowBytes;
        uint8_t* d = plan.dst + y * plan.dstRowBytes;
        for (int32_t x = 0; x < plan.width; ++x, s += 4, d += 4)
            StorePixel(d, (LoadPixel(d) & ~kRGBBits) | (LoadPixel(s) & kRGBBits));
    }
}

void DiffuseCode(const DiffusePlan& plan, DiffuseRandom& random, int32_t first, int32_t end) {
    using Rows = void (*)(const DiffusePlan&, DiffuseRandom&, int32_t, int32_t);
    // By blur, mask and window: the variants of one walk.
    static constexpr Rows kVariants[2][2][2] = {
        {{DiffuseRows<false, false, false>, DiffuseRows<false, false, true>},
         {DiffuseRows<false, true, false>, DiffuseRows<false, true, true>}},
        {{DiffuseRows<true, false, false>, DiffuseRows<true, false, true>},
         {DiffuseRows<true, true, false>, DiffuseRows<true, true, true>}},
    };
    const bool integerWindow = 2 * int64_t{plan.radius} + 1 <= kIntegerWindowLimit;
    kVariants[plan.blur][plan.mask != nullptr][integerWindow](plan, random, first, end);
}
