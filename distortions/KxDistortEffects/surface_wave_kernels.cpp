#include <cfloat>
#include <cmath>

#include "common/module_effect.h"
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

// The table index of the direction of (dx, dy) from the centre, in whole
// degrees: the arc tangent takes the horizontal offset first.
inline int32_t DirectionIndex(double dx, double dy) {
    double degrees = std::atan2(dx, dy) / kPi * 180.0;
    if (degrees < 0.0) degrees += 360.0;
    return static_cast<int32_t>(degrees) % 360;  // 0 ... 360 before the remainder
}

// Where result pixel (x, y) samples the source; false when that position is
// off the source. Inside and outside are decided on the doubles, so a
// position that is not a number (waves 0) or beyond any integer counts as
// outside and is never converted.
inline bool SurfaceWaveSourcePosition(const SurfaceWavePlan& g, int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    const double dx = x - g.cx, dy = y - g.cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double d = g.sinTable[PhaseIndex(r * g.freq)] * g.amp;
    const int32_t j = DirectionIndex(dx, dy);
    const double fx = g.cosTable[j] * d + x;
    const double fy = g.sinTable[j] * d + y;
    // trunc(f) lies in 0 ... size - 1 exactly when -1 < f < size.
    if (!(fx > -1.0 && fx < g.frame.src.width && fy > -1.0 && fy < g.frame.src.height)) return false;
    sx = static_cast<int32_t>(fx);
    sy = static_cast<int32_t>(fy);
    return true;
}

// (a + b) >> 1 in each of blue, green and red; the fourth byte 0.
inline uint32_t HalfSum(uint32_t a, uint32_t b) { return (a & b & 0xFFFFFFu) + (((a ^ b) & 0xFEFEFEu) >> 1); }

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
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* src = f.src.At(0, y);
        uint8_t* out = f.dst + y * f.dstRowBytes;
        const uint8_t* mask = f.mask ? f.mask + y * f.maskRowBytes : nullptr;
        for (int32_t x = 0; x < f.src.width; ++x) {
            const uint32_t here = LoadPixel(src + 4 * x);
            // Only blue, green and red are written; the fourth byte stays as
            // the new picture has it.
            const uint32_t kept = LoadPixel(out + 4 * x) & 0xFF000000u;
            int32_t sx, sy;
            if (!SurfaceWaveSourcePosition(plan, x, y, sx, sy)) {
                StorePixel(out + 4 * x, kept | (here & 0xFFFFFFu));
                continue;
            }
            StorePixel(out + 4 * x, kept | HalfSum(here, LoadPixel(f.src.At(sx, sy))));
            if (mask) BlendThroughMask(out + 4 * x, src + 4 * x, mask + 4 * x);
        }
    }
}
