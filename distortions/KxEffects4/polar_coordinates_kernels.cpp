// Row worker of PolarCoordinatesEffect: for every result pixel a source
// position by the direction's map, then one bilinear sample. All arithmetic
// is in double precision, in the order the effect fixes.
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "common/pixel_plane.h"
#include "polar_interlace_kernels.h"

// Polar to rectangular: per column the signed sine and cosine of the angle
// folded into its quadrant, so that a pixel is (W/2 + rho * sine, H/2 + rho *
// cosine) with rho fixed per row.
struct PolarColumns {
    std::vector<double> sine;
    std::vector<double> cosine;
};

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
constexpr double kHalfPi = kPi / 2;
constexpr double kThreeHalfPi = 3 * kPi / 2;

// fmod(theta, 2 pi) for the angles the maps form (0 <= theta <= 2 pi), where
// it returns theta itself below 2 pi.
inline double WrapAngle(double theta) { return theta < kTwoPi ? theta : std::fmod(theta, kTwoPi); }

// The sample at (sx, sy). Inside when trunc(sx + 0.5) and trunc(sy + 0.5) lie
// in the picture; decided in double, so that no infinite, undefined or huge
// position reaches an integer conversion. Neighbours outside the picture are
// the back colour pixel; the maps never give a negative position, and those
// columns and rows are outside as well, so that nothing is read before the
// picture.
inline uint32_t Sample(const PixelPlane& src, uint32_t back, double sx, double sy) {
    const double ix = sx + 0.5, iy = sy + 0.5;
    if (!(ix > -1.0 && ix < src.width && iy > -1.0 && iy < src.height)) return back;
    const auto c0 = static_cast<int32_t>(sx), r0 = static_cast<int32_t>(sy);
    // fmod(v, 1) is v - trunc(v), which the subtraction gives exactly.
    double fx = sx - c0, fy = sy - r0;
    if (fx < 0) fx += 1;
    if (fy < 0) fy += 1;
    return LerpNeighbours(NeighboursOr(src, c0, r0, back), fx, fy);
}

// Rectangular to polar: the angle clockwise from straight up around
// ((W - 1) / 2, (H - 1) / 2) picks the source column, the distance the row.
// The four quadrants share one arctangent and one distance for mirrored
// columns, so each row computes them for its right half only.
void RectangularToPolarRow(const PixelPlane& src, uint32_t back, bool flip, int32_t y, uint8_t* out) {
    const int32_t W = src.width;
    const double cx = (W - 1) / 2.0, cy = (src.height - 1) / 2.0;
    const double columnScale = (W - 1) / kTwoPi;
    const double rowScale = src.height / std::fmin(cx, cy);
    auto put = [&](int32_t x, double theta, double rho) {
        double sx = columnScale * WrapAngle(theta);
        if (!flip) sx = (W - 1) - sx;
        const uint32_t v = Sample(src, back, sx, rho * rowScale);
        StorePixel(out + 4 * static_cast<intptr_t>(x), v);
    };
    const double row = y;
    for (int32_t x = W / 2; x < W; ++x) {
        const int32_t mirror = W - 1 - x;  // left of the centre unless x is the centre column
        const double dx = x - cx;          // equals cx - mirror
        if (row == cy) {
            put(x, kHalfPi, dx);
            if (mirror != x) put(mirror, kThreeHalfPi, dx);
            continue;
        }
        const bool above = row < cy;
        const double dy = above ? cy - row : row - cy;
        const double a = std::atan(dx / dy);
        const double rho = std::sqrt(dy * dy + dx * dx);
        put(x, above ? a : kPi - a, rho);
        if (mirror != x) put(mirror, above ? kTwoPi - a : kPi + a, rho);
    }
}

PolarColumns PolarToRectangularColumns(int32_t W, bool flip) {
    PolarColumns columns{std::vector<double>(W), std::vector<double>(W)};
    for (int32_t x = 0; x < W; ++x) {
        const double xx = flip ? x : W - x;
        const double theta = std::fmod(xx * kTwoPi / W, kTwoPi);
        double alpha, signX, signY;  // signs of the sine and cosine terms
        if (theta < kHalfPi) {
            alpha = theta, signX = 1, signY = -1;
        } else if (theta < kPi) {
            alpha = kPi - theta, signX = 1, signY = 1;
        } else if (theta < kThreeHalfPi) {
            alpha = theta - kPi, signX = -1, signY = 1;
        } else {
            alpha = kTwoPi - theta, signX = -1, signY = -1;
        }
        // rho * (-v) is -(rho * v) and a - b is a + (-b), to the bit.
        columns.sine[x] = signX * std::sin(alpha);
        columns.cosine[x] = signY * std::cos(alpha);
    }
    return columns;
}

void PolarToRectangularRow(const PixelPlane& src, uint32_t back, const PolarColumns& columns, int32_t y, uint8_t* out) {
    const double halfW = src.width / 2.0, halfH = src.height / 2.0;
    const double rho = std::fmin(halfW, halfH) * (static_cast<double>(y) / src.height);
    for (int32_t x = 0; x < src.width; ++x) {
        const uint32_t v = Sample(src, back, halfW + rho * columns.sine[x], halfH + rho * columns.cosine[x]);
        StorePixel(out + 4 * static_cast<intptr_t>(x), v);
    }
}

// The column table is the same for every block of a run: the first block to
// have made one publishes it in the context and later blocks take it; a block
// that raced the first drops its own copy.
const PolarColumns& SharedColumns(PolarCoordinatesContext& c) {
    std::atomic_ref<PolarColumns*> shared(c.columns);
    PolarColumns* table = shared.load(std::memory_order_acquire);
    if (table) return *table;
    auto made = std::make_unique<PolarColumns>(PolarToRectangularColumns(c.header.width, c.flipMapping));
    if (!shared.compare_exchange_strong(table, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *table;
    return *made.release();
}

}  // namespace

void FreePolarColumns(PolarCoordinatesContext& context) {
    delete context.columns;
    context.columns = nullptr;
}

int32_t PolarCoordinatesPart(MPParamBlock* block) {
    auto* c = reinterpret_cast<PolarCoordinatesContext*>(block->context);
    MPFilterContext& f = c->header;
    const PixelPlane src{f.srcPixels, f.srcRowBytes, f.width, f.height};
    const uint32_t back = LoadPixel(c->backPixel);
    const PolarColumns* columns = c->rectangularToPolar ? nullptr : &SharedColumns(*c);
    for (int32_t y = block->firstRow; y < block->endRow; ++y) {
        uint8_t* out = f.dstPixels + static_cast<intptr_t>(y) * f.dstRowBytes;
        if (c->rectangularToPolar)
            RectangularToPolarRow(src, back, c->flipMapping, y, out);
        else
            PolarToRectangularRow(src, back, *columns, y, out);
        CountRowDone(f.rowsDone);
    }
    return 0;
}
