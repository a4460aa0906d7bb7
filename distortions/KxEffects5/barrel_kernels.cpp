#include "barrel_kernels.h"

#include <algorithm>

namespace {

// Where result pixel (x, y), at (nx, ny) from the centre in half sizes,
// samples the source: scaled radially, then through the matrix with the
// perspective division.
inline void BarrelSourcePosition(const BarrelPlan& g, double nx, double ny, double& sx, double& sy) {
    const double k = ((nx * nx + ny * ny) * g.distortion + 1.0) / (g.distortion + 1.0);
    const double u = nx * k, v = ny * k;
    const double wp = g.m[5] * v + g.m[2] * u + g.m[8];
    sx = ((g.m[3] * v + g.m[0] * u + g.m[6]) / wp + 1.0) * g.cx;
    sy = ((g.m[4] * v + g.m[1] * u + g.m[7]) / wp + 1.0) * g.cy;
}

// The source pixel at the truncated position, or the back pixel off the
// source; a position that is not a number is off it too.
inline uint32_t BarrelNearest(const PixelPlane& src, double sx, double sy, uint32_t back) {
    if (!(sx >= 0.0 && sx <= src.width - 1 && sy >= 0.0 && sy <= src.height - 1)) return back;
    return LoadPixel(src.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
}

// Bilinear between the four neighbours, each the back pixel where it lies
// off the source.
inline uint32_t BarrelBilinear(const PixelPlane& src, double sx, double sy, uint32_t back) {
    // With floor(s) below -1 or above size - 1 all four neighbours are back
    // pixels, which gives the back pixel exactly; so does a position that is
    // not a finite number. Tested on the doubles, before any conversion.
    if (!(sx >= -1.0 && sx < src.width && sy >= -1.0 && sy < src.height)) return back;
    const auto tx = static_cast<int32_t>(sx), ty = static_cast<int32_t>(sy);
    // The remainders of a division by 1 (exact), plus 1 when negative, next
    // to the floor.
    double fx = sx - tx, fy = sy - ty;
    int32_t x0 = tx, y0 = ty;
    if (fx < 0.0) fx += 1.0, x0 -= 1;
    if (fy < 0.0) fy += 1.0, y0 -= 1;
    return LerpNeighbours(NeighboursOr(src, x0, y0, back), fx, fy);
}

}  // namespace

void BarrelCode(const BarrelPlan& plan, int32_t first, int32_t end) {
    // Two passes over runs of a row: first the source positions, free of
    // branches so that the compiler does two at once, then the sampling.
    constexpr int32_t kRun = 256;
    double sxs[kRun], sys[kRun];
    const int32_t width = plan.src.width;
    for (int32_t y = first; y < end; ++y) {
        const double ny = (y - plan.cy) / plan.cy;
        uint8_t* out = plan.dst + y * plan.dstRowBytes;
        for (int32_t x0 = 0; x0 < width; x0 += kRun) {
            const int32_t n = std::min(kRun, width - x0);
            for (int32_t i = 0; i < n; ++i) {
                const double nx = (x0 + i - plan.cx) / plan.cx;
                BarrelSourcePosition(plan, nx, ny, sxs[i], sys[i]);
            }
            uint8_t* const run = out + 4 * x0;
            if (plan.interpolate)
                for (int32_t i = 0; i < n; ++i)
                    StorePixel(run + 4 * i, BarrelBilinear(plan.src, sxs[i], sys[i], plan.back));
            else
                for (int32_t i = 0; i < n; ++i)
                    StorePixel(run + 4 * i, BarrelNearest(plan.src, sxs[i], sys[i], plan.back));
        }
    }
}
