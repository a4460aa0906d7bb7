#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "common/pixel_words.h"
#include "distort_kernels.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The table index of a phase in degrees: truncated toward zero, then taken
// modulo 360 onto 0 ... 359 the way angles wrap, so a negative phase of -p
// degrees reads the entry of 360 - p. Done in double, so that a phase beyond
// any integer wraps the same way; a phase that is not a finite number (waves
// infinite or not a number) reads entry 0.
inline int32_t PhaseIndex(double phase) {
    if (phase >= 0.0 && phase < 2147483648.0) return static_cast<int32_t>(phase) % 360;
    if (!(std::fabs(phase) <= DBL_MAX)) return 0;
    double m = std::fmod(std::trunc(phase), 360.0);
    if (m < 0.0) m += 360.0;
    return static_cast<int32_t>(m);
}

}  // namespace

void PlanSurfaceWave(SurfaceWavePlan& plan, double waves, int32_t width, int32_t height) {
    for (int i = 0; i < 360; ++i) {
        const double angle = (i * kPi) / 180.0;
        plan.sinTable[i] = std::sin(angle);
        plan.cosTable[i] = std::cos(angle);
    }
    plan.cx = width * 0.5;
    plan.cy = height * 0.5;
    const double rmax = std::sqrt(plan.cy * plan.cy + plan.cx * plan.cx);
    plan.freq = 360.0 * waves / rmax;
    plan.amp = rmax / waves;
}

void SurfaceWaveCode(const SurfaceWavePlan& plan, int32_t first, int32_t end) {
    const DistortFrame& f = plan.frame;
    const int32_t width = f.src.width, half = width / 2;
    // Per column of a row: the direction from the centre in degrees, before
    // it is brought into 0 ... 360, and the table index of the phase.
    std::vector<double> degrees(width);
    std::vector<int32_t> phases(width);
    constexpr int32_t kRun = 256;
    intptr_t offsets[kRun];  // of the displaced source pixel; -1: off the source
    for (int32_t y = first; y < end; ++y) {
        const double dy = y - plan.cy;
        auto measure = [&](int32_t x) {
            const double dx = x - plan.cx;
            // The arc tangent takes the horizontal offset first.
            degrees[x] = std::atan2(dx, dy) / kPi * 180.0;
            phases[x] = PhaseIndex(std::sqrt(dx * dx + dy * dy) * plan.freq);
        };
        // Columns x and width - x lie at -dx and dx from the centre: the same
        // distance, and an arc tangent of exactly the opposite sign (as the
        // division and product after it), so one measurement serves both.
        measure(0);
        for (int32_t x = half; x < width; ++x) measure(x);
        for (int32_t x = 1; x < half; ++x) {
            degrees[x] = -degrees[width - x];
            phases[x] = phases[width - x];
        }
        const uint8_t* src = f.src.At(0, y);
        uint8_t* out = f.dst + y * f.dstRowBytes;
        const uint8_t* mask = f.mask ? f.mask + y * f.maskRowBytes : nullptr;
        // Two passes over runs of the row: first where every pixel samples,
        // then the reads of the source, which may lie many rows away.
        for (int32_t x0 = 0; x0 < width; x0 += kRun) {
            const int32_t n = std::min(kRun, width - x0);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = x0 + i;
                double direction = degrees[x];
                if (direction < 0.0) direction += 360.0;
                const int32_t j = static_cast<int32_t>(direction) % 360;  // 0 ... 360 before the remainder
                const double d = plan.sinTable[phases[x]] * plan.amp;
                const double fx = plan.cosTable[j] * d + x;
                const double fy = plan.sinTable[j] * d + y;
                // trunc(f) lies in 0 ... size - 1 exactly when -1 < f < size;
                // decided on the doubles, so that a position that is not a
                // number (waves 0) or beyond any integer counts as outside and
                // is never converted.
                const bool inside = fx > -1.0 && fx < width && fy > -1.0 && fy < f.src.height;
                offsets[i] = inside ? static_cast<int32_t>(fy) * f.src.rowBytes + 4 * static_cast<int32_t>(fx) : -1;
            }
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = x0 + i;
                const uint32_t here = LoadPixel(src + 4 * x);
                // Only blue, green and red are written; the fourth byte stays
                // as the new picture has it.
                const uint32_t kept = LoadPixel(out + 4 * x) & 0xFF000000u;
                if (offsets[i] < 0) {
                    StorePixel(out + 4 * x, kept | (here & 0xFFFFFFu));
                    continue;
                }
                StorePixel(out + 4 * x, kept | (ByteMeans(here, LoadPixel(f.src.pixels + offsets[i])) & kRGBBits));
                if (mask) BlendThroughMask(out + 4 * x, src + 4 * x, mask + 4 * x);
            }
        }
    }
}
