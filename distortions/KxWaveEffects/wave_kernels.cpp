#include "wave_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pixel_words.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPeriod = 0.0078125;  // one wave every 128 rows or columns

// The mask pass over rows already holding the effect colour.
void BlendRows(const EffectPlanes& f, int32_t first, int32_t end) {
    if (!f.mask) return;
    for (int32_t y = first; y < end; ++y) {
        uint8_t* out = f.dst + y * f.dstRowBytes;
        const uint8_t* src = f.src + y * f.srcRowBytes;
        const uint8_t* m = f.mask + y * f.maskRowBytes;
        for (int32_t x = 0; x < f.width; ++x) BlendThroughMask(out + 4 * x, src + 4 * x, m + 4 * x);
    }
}

}  // namespace

void WaveColumnShifts(double waves, int32_t width, double* out) {
    for (int32_t x = 0; x < width; ++x) out[x] = std::cos(x * kTwoPi * kPeriod) * waves;
}

void WaveCode(const WavePlan& plan, int32_t first, int32_t end) {
    const EffectPlanes f = plan.frame;
    const uint32_t back = plan.back;
    const double* const shift = plan.columnShift;
    const double width = f.width, height = f.height;
    // Two passes over runs of a row: first the source position of every
    // pixel, branch-free so that the compiler can do several at once, then
    // the gathering of the pixels.
    constexpr int32_t kRun = 512;
    int32_t cols[kRun], rows[kRun];
    for (int32_t y = first; y < end; ++y) {
        const double dx = std::sin(y * kTwoPi * kPeriod) * plan.waves;
        const double row = y;
        uint8_t* const out = f.dst + y * f.dstRowBytes;
        for (int32_t x0 = 0; x0 < f.width; x0 += kRun) {
            const int32_t n = std::min(kRun, f.width - x0);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = x0 + i;
                const double sx = x + dx;
                const double sy = shift[x] + row;
                // Truncation toward zero keeps (-1, 0) inside at 0. Comparing
                // the doubles first also sends NaN, infinities and values
                // beyond any integer to the back colour instead of converting
                // them.
                const bool inside = (sx > -1.0) & (sx < width) & (sy > -1.0) & (sy < height);
                const auto ix = static_cast<int32_t>(inside ? sx : 0.0);
                const auto iy = static_cast<int32_t>(inside ? sy : 0.0);
                cols[i] = inside ? ix : -1;
                rows[i] = iy;
            }
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t pixel =
                    cols[i] < 0 ? back : LoadPixel(f.src + rows[i] * f.srcRowBytes + 4 * cols[i]) | 0xFF000000u;
                StorePixel(out + 4 * (x0 + i), pixel);
            }
        }
    }
    BlendRows(f, first, end);
}

void PixelateCode(const PixelatePlan& plan, int32_t first, int32_t end) {
    const EffectPlanes& f = plan.frame;
    const int32_t s = plan.pixelSize;
    const int64_t width = f.width;
    for (int32_t y = first; y < end; ++y) {
        const int32_t m = y % s;
        uint8_t* out = f.dst + y * f.dstRowBytes;
        if (plan.renderGrid && m == s - 1) {
            for (int64_t x = 0; x < width; ++x) StorePixel(out + 4 * x, plan.grid);
            continue;
        }
        if (m != 0 && y > first) {
            // Inside a block every row repeats the one above it.
            std::memcpy(out, out - f.dstRowBytes, 4 * width);
            continue;
        }
        const uint8_t* src = f.src + (y - m) * f.srcRowBytes;
        for (int64_t bx = 0; bx < width; bx += s) {
            const uint32_t pixel = LoadPixel(src + 4 * bx) | 0xFF000000u;
            const int64_t n = std::min<int64_t>(s, width - bx);
            for (int64_t i = 0; i < n; ++i) StorePixel(out + 4 * (bx + i), pixel);
            if (plan.renderGrid && n == s) StorePixel(out + 4 * (bx + s - 1), plan.grid);
        }
    }
    BlendRows(f, first, end);
}
