#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/pixel_words.h"
#include "distort_kernels.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A sample at least this far from the origin has no neighbour on any picture.
constexpr double kFar = 1073741824.0;  // 2^30

// One row of a worker: per column the offset from the centre in circle
// coordinates, the squared distance, and the sine and cosine of the turn.
struct TwirlRow {
    std::vector<double> dx, q, s, c;
    explicit TwirlRow(int32_t width) : dx(width), q(width), s(width), c(width) {}
};

// Squared distance and turn of columns first to end - 1, two at a time
// (exact lane by lane); the turn goes into s for the moment.
void MeasureColumns(const TwirlPlan& g, int32_t first, int32_t end, double dy, TwirlRow& row) {
    const __m128d dy2 = _mm_set1_pd(dy * dy), radius = _mm_set1_pd(g.radius);
    const __m128d radians = _mm_set1_pd(g.radians), one = _mm_set1_pd(1.0);
    auto measure = [&](__m128d dx) {
        const __m128d q = _mm_add_pd(_mm_mul_pd(dx, dx), dy2);
        // t := 1 - sqrt(q) / R; theta := (a * t) * t
        const __m128d t = _mm_sub_pd(one, _mm_div_pd(_mm_sqrt_pd(q), radius));
        return std::pair{q, _mm_mul_pd(_mm_mul_pd(radians, t), t)};
    };
    int32_t x = first;
    for (; x + 1 < end; x += 2) {
        const auto [q, theta] = measure(_mm_loadu_pd(&row.dx[x]));
        _mm_storeu_pd(&row.q[x], q);
        _mm_storeu_pd(&row.s[x], theta);
    }
    if (x < end) {
        const auto [q, theta] = measure(_mm_set1_pd(row.dx[x]));
        row.q[x] = _mm_cvtsd_f64(q);
        row.s[x] = _mm_cvtsd_f64(theta);
    }
}

// Where a pixel inside the circle, at (dx, dy) from the centre and turned by
// the angle of sine s and cosine c, samples the source. One of the two
// scales is 1, and a division by 1 changes nothing.
inline void TwirlSourcePosition(const TwirlPlan& g, double dx, double dy, double s, double c, double& sx, double& sy) {
    const double rx = dx * c - dy * s, ry = dy * c + dx * s;
    sx = (g.scaleX == 1.0 ? rx : rx / g.scaleX) + g.cx;
    sy = (g.scaleY == 1.0 ? ry : ry / g.scaleY) + g.cy;
}

// Bilinear sample of all four bytes, missing neighbours counting 0. A
// position that is not a number (an angle whose radians overflow) has no
// neighbour either and gives 0 in all four bytes, as a far-off one does.
inline uint32_t TwirlSample(const PixelPlane& src, double sx, double sy) {
    if (!(std::fabs(sx) < kFar && std::fabs(sy) < kFar)) return 0;
    const auto ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
    // The remainders of a division by 1: exact, with the sign of sx and sy.
    const double fx = sx - ix, fy = sy - iy;
    const Neighbours n = NeighboursOr(src, ix, iy, 0);
    const PixelLanes p00 = ToLanes(n.p00), p10 = ToLanes(n.p10), p01 = ToLanes(n.p01), p11 = ToLanes(n.p11);
    const __m128d wx = _mm_set1_pd(fx), vx = _mm_set1_pd(1.0 - fx);
    const __m128d wy = _mm_set1_pd(fy), vy = _mm_set1_pd(1.0 - fy);
    // (p00 * (1 - fx) + p10 * fx) * (1 - fy) + (p01 * (1 - fx) + p11 * fx) * fy
    auto mix = [&](__m128d a, __m128d b, __m128d c, __m128d d) {
        const __m128d top = _mm_add_pd(_mm_mul_pd(a, vx), _mm_mul_pd(b, wx));
        const __m128d bottom = _mm_add_pd(_mm_mul_pd(c, vx), _mm_mul_pd(d, wx));
        return _mm_add_pd(_mm_mul_pd(top, vy), _mm_mul_pd(bottom, wy));
    };
    return FromLanes({mix(p00.lo, p10.lo, p01.lo, p11.lo), mix(p00.hi, p10.hi, p01.hi, p11.hi)});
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
    const int32_t width = f.src.width, half = width / 2;
    TwirlRow row(width);
    for (int32_t x = 0; x < width; ++x) row.dx[x] = (x - plan.cx) * plan.scaleX;
    for (int32_t y = first; y < end; ++y) {
        const double dy = (y - plan.cy) * plan.scaleY;
        // Columns x and width - x lie at -dx and dx from the centre: the same
        // distance, so the same turn. It is computed for column 0 and the
        // right half, and read from there for the left.
        MeasureColumns(plan, 0, 1, dy, row);
        MeasureColumns(plan, half, width, dy, row);
        auto turn = [&](int32_t x) {
            if (row.q[x] < plan.radiusSquared) sincos(row.s[x], &row.s[x], &row.c[x]);  // the bits of sin and cos
        };
        turn(0);
        for (int32_t x = std::max(half, 1); x < width; ++x) turn(x);
        const uint8_t* src = f.src.At(0, y);
        uint8_t* out = f.dst + y * f.dstRowBytes;
        const uint8_t* mask = f.mask ? f.mask + y * f.maskRowBytes : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t m = x >= 1 && x < half ? width - x : x;
            // On or outside the circle the pixel keeps its four source bytes.
            if (!(row.q[m] < plan.radiusSquared)) {
                StorePixel(out + 4 * x, LoadPixel(src + 4 * x));
                continue;
            }
            double sx, sy;
            TwirlSourcePosition(plan, row.dx[x], dy, row.s[m], row.c[m], sx, sy);
            StorePixel(out + 4 * x, TwirlSample(f.src, sx, sy));
            if (mask) BlendThroughMask(out + 4 * x, src + 4 * x, mask + 4 * x);
        }
    }
}
