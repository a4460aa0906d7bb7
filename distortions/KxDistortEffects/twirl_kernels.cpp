#include <cmath>

#include "common/module_effect.h"
#include "distort_kernels.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A sample at least this far from the origin has no neighbour on any picture.
constexpr double kFar = 1073741824.0;  // 2^30

// Where result pixel (x, y), at (dx, dy) from the centre in circle
// coordinates, samples the source. False on or outside the circle, where the
// pixel keeps its source bytes.
inline bool TwirlSourcePosition(const TwirlPlan& g, double dx, double dy, double& sx, double& sy) {
    const double q = dx * dx + dy * dy;
    if (!(q < g.radiusSquared)) return false;
    const double t = 1.0 - std::sqrt(q) / g.radius;
    const double theta = (g.radians * t) * t;
    double s, c;
    sincos(theta, &s, &c);  // the same bits as sin and cos apart
    sx = (dx * c - dy * s) / g.scaleX + g.cx;
    sy = (dy * c + dx * s) / g.scaleY + g.cy;
    return true;
}

// Bilinear sample of all four bytes, missing neighbours counting 0. A
// position that is not a number (an angle whose radians overflow) has no
// neighbour either and gives 0 in all four bytes, as a far-off one does.
inline uint32_t TwirlSample(const PixelPlane& src, double sx, double sy) {
    if (!(std::fabs(sx) < kFar && std::fabs(sy) < kFar)) return 0;
    const auto ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
    // The remainders of a division by 1: exact, with the sign of sx and sy.
    const double fx = sx - ix, fy = sy - iy;
    const double gx = 1.0 - fx, gy = 1.0 - fy;
    const Neighbours n = NeighboursOr(src, ix, iy, 0);
    uint32_t out = 0;
    for (int b = 0; b < 4; ++b) {
        const double v = (PixelByte(n.p00, b) * gx + PixelByte(n.p10, b) * fx) * gy +
                         (PixelByte(n.p01, b) * gx + PixelByte(n.p11, b) * fx) * fy;
        out |= static_cast<uint32_t>(static_cast<int32_t>(v)) << (8 * b);
    }
    return out;
}

}  // namespace

void PlanTwirl(TwirlPlan& plan, double angle, int32_t width, int32_t height) {
    plan.radians = (angle * kPi) / 180.0;
    plan.cx = width * 0.5;
    plan.cy = height * 0.5;
    plan.scaleX = 1.0;
    plan.scaleY = 1.0;
    if (plan.cy > plan.cx) plan.scaleX = plan.cy / plan.cx;
    if (plan.cx > plan.cy) plan.scaleY = plan.cx / plan.cy;
    plan.radius = plan.cx > plan.cy ? plan.cx : plan.cy;
    plan.radiusSquared = plan.radius * plan.radius;
}

void TwirlCode(const TwirlPlan& plan, int32_t first, int32_t end) {
    const DistortFrame& f = plan.frame;
    for (int32_t y = first; y < end; ++y) {
        const double dy = (y - plan.cy) * plan.scaleY;
        const uint8_t* src = f.src.At(0, y);
        uint8_t* out = f.dst + y * f.dstRowBytes;
        const uint8_t* mask = f.mask ? f.mask + y * f.maskRowBytes : nullptr;
        for (int32_t x = 0; x < f.src.width; ++x) {
            const double dx = (x - plan.cx) * plan.scaleX;
            double sx, sy;
            if (!TwirlSourcePosition(plan, dx, dy, sx, sy)) {
                StorePixel(out + 4 * x, LoadPixel(src + 4 * x));
                continue;
            }
            StorePixel(out + 4 * x, TwirlSample(f.src, sx, sy));
            if (mask) BlendThroughMask(out + 4 * x, src + 4 * x, mask + 4 * x);
        }
    }
}
