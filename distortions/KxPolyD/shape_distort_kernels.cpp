#include "shape_distort_kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "common/pixel_words.h"

namespace {

constexpr float kCellSize = 1.1f;

// Beyond this size of corner y the margin for the Single rounding of the map
// passes 64 result rows: bands would each map most cells, so the picture is
// painted as one band.
constexpr double kMaxPlannedY = 1 << 20;

// Columns [first, last] (inclusive; empty when first > last).
struct ColumnSpan {
    int32_t first;
    int32_t last;
};

// The columns whose cells surely lie wholly above `bound` (above: every
// corner row < bound) or wholly below it (every corner row > bound), from the
// row's corner lines. Each side's line a + s * X must hold at both X = x and
// X = x + cell size; the span is narrowed by a column for the rounding of the
// division.
ColumnSpan SurelyBeyond(const ShapeRowReach& r, double bound, bool above, int32_t columns) {
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 2; ++k) {
        const double a = r.a[k], s = r.s[k];
        if (s == 0) {
            if (above ? !(a < bound) : !(a > bound)) return {0, -1};
            continue;
        }
        const double t = (bound - a) / s;  // the column where the side meets bound
        if ((s > 0) == above)
            highest = std::min(highest, t - kCellSize);
        else
            lowest = std::max(lowest, t);
    }
    const double last = std::floor(std::clamp(highest - 1, -1.0, static_cast<double>(columns)));
    const double first = std::ceil(std::clamp(lowest + 1, -1.0, static_cast<double>(columns)));
    return {std::max(static_cast<int32_t>(first), 0), std::min(static_cast<int32_t>(last), columns - 1)};
}

// Translates a Single by -shift only when the result is exact (TwoSum); NaN
// and infinities pass unchanged, as they compare the same either way.
bool ShiftExactly(float* y, float shift) {
    const float a = *y;
    if (!std::isfinite(a)) return true;
    const float b = -shift;
    const float s = a + b;
    const float bv = s - a;
    const float av = s - bv;
    if ((a - av) + (b - bv) != 0) return false;
    *y = s;
    return true;
}

struct Band {
    int32_t first;  // result rows first to end - 1
    int32_t end;
};

// Paints the band: the cells of every source row, in source order, that
// reach it. Returns false when a cell could not be clipped to the band
// exactly (the band is then incomplete).
bool PaintBand(ShapeDistortContext& ctx, Band band) {
    PointFData corners[4];
    PolygonFData cellPolygon{};
    cellPolygon.count = 4;
    cellPolygon.points = corners;
    PolygonFFillRoutine* const fill = ctx.polygon->fillProc;
    const float H = static_cast<float>(ctx.height);
    const double first = band.first, last = band.end - 1;
    uint8_t* const bandPixels = ctx.dstPixels + static_cast<intptr_t>(band.first) * ctx.dstRowBytes;

    // Paints cell (x, y) where it reaches the band; false when it cannot be
    // clipped to the band exactly.
    auto paint = [&](int32_t x, float vTop, float vBottom, const uint8_t* row) {
        const ShapeColumn& left = ctx.columns[2 * x];
        const ShapeColumn& right = ctx.columns[2 * x + 1];
        corners[0].y = left.ty + vTop * left.dy;
        corners[1].y = right.ty + vTop * right.dy;
        corners[2].y = right.ty + vBottom * right.dy;
        corners[3].y = left.ty + vBottom * left.dy;
        // The cell paints rows r with lowest < r <= highest; NaN corners take
        // no part.
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -lowest;
        for (const PointFData& c : corners) {
            if (c.y < lowest) lowest = c.y;
            if (c.y > highest) highest = c.y;
        }
        if (highest < first || lowest >= last) return true;
        corners[0].x = left.tx + vTop * left.dx;
        corners[1].x = right.tx + vTop * right.dx;
        corners[2].x = right.tx + vBottom * right.dx;
        corners[3].x = left.tx + vBottom * left.dx;
        const uint32_t colour = LoadPixel(row + 4 * static_cast<intptr_t>(x));
        if (band.first == 0 || lowest >= first - 1) {
            // No row above the band; the height stops it below.
            fill(&cellPolygon, ctx.dstPixels, ctx.dstWidth, band.end, ctx.dstRowBytes, colour);
            return true;
        }
        // Reaching above the band, the cell is shifted up so that the band
        // starts at row 0. The fill only compares and subtracts row
        // coordinates, so an exact shift selects the same pixels. Singles
        // above 2^24 are not all integers.
        if (band.first > (1 << 24)) return false;
        for (PointFData& c : corners)
            if (!ShiftExactly(&c.y, static_cast<float>(band.first))) return false;
        fill(&cellPolygon, bandPixels, ctx.dstWidth, band.end - band.first, ctx.dstRowBytes, colour);
        return true;
    };

    const double above = first - ctx.reachMargin, below = last + ctx.reachMargin;
    for (int32_t y = 0; y < ctx.height; ++y) {
        // Columns whose cells surely miss the band, in column order.
        ColumnSpan skips[2];
        int spans = 0;
        if (ctx.reach) {
            const ShapeRowReach& r = ctx.reach[y];
            if (r.bottom < above || r.top > below) continue;
            for (ColumnSpan s : {SurelyBeyond(r, above, true, ctx.width), SurelyBeyond(r, below, false, ctx.width)})
                if (s.first <= s.last) skips[spans++] = s;
            if (spans == 2 && skips[1].first < skips[0].first) std::swap(skips[0], skips[1]);
        }
        if (std::atomic_ref<int32_t>(ctx.needsOneBand).load(std::memory_order_relaxed)) return false;
        const uint8_t* row = ctx.srcPixels + static_cast<intptr_t>(y) * ctx.srcRowBytes;
        const float fy = static_cast<float>(y);
        const float vTop = fy / H, vBottom = (fy + kCellSize) / H;
        int32_t x = 0;
        for (int i = 0; i <= spans; ++i) {
            const int32_t stop = i < spans ? skips[i].first : ctx.width;
            for (; x < stop; ++x)
                if (!paint(x, vTop, vBottom, row)) return false;
            if (i < spans) x = std::max(x, skips[i].last + 1);
        }
    }
    return true;
}

}  // namespace

void MapShapeColumns(const ShapeDistortContext& ctx, ShapeColumn* columns) {
    // Corners in source-corner roles: 1 top-left, 2 top-right, 3 bottom-right,
    // 4 bottom-left. The top edge's y is formed from corner 2 in Double, a
    // rule the results depend on to the bit.
    const PointFData* c = ctx.polygon->points;
    const float W = static_cast<float>(ctx.width);
    for (int32_t x = 0; x < ctx.width; ++x) {
        const float fx = static_cast<float>(x);
        for (const float X : {fx, fx + kCellSize}) {
            const float u = X / W;
            const float tx = c[0].x + u * (c[1].x - c[0].x);
            const float ty =
                c[1].y + static_cast<float>((1.0 - static_cast<double>(u)) * static_cast<double>(c[0].y - c[1].y));
            const float bx = c[3].x + u * (c[2].x - c[3].x);
            const float by = c[3].y + u * (c[2].y - c[3].y);
            *columns++ = {tx, ty, bx - tx, by - ty};
        }
    }
}

bool PlanShapeReach(const ShapeDistortContext& ctx, ShapeRowReach* reach, double* margin) {
    const PointFData* c = ctx.polygon->points;
    const double y1 = c[0].y, y2 = c[1].y, y3 = c[2].y, y4 = c[3].y;
    double largest = 0;
    for (double v : {y1, y2, y3, y4}) {
        if (!(std::fabs(v) <= kMaxPlannedY)) return false;  // NaN too
        largest = std::max(largest, std::fabs(v));
    }
    // The Single map strays from the exact bilinear one by about ten roundings
    // of values below 16 times the largest y: 2^-14 of it covers them six
    // times over.
    *margin = 0x1p-10 + largest * 0x1p-14;
    const double W = static_cast<float>(ctx.width), H = static_cast<float>(ctx.height);
    const double lastX = (ctx.width - 1) + static_cast<double>(kCellSize);
    for (int32_t y = 0; y < ctx.height; ++y) {
        ShapeRowReach& r = reach[y];
        const double v[2] = {y / H, (y + static_cast<double>(kCellSize)) / H};
        r.top = std::numeric_limits<double>::infinity();
        r.bottom = -r.top;
        for (int k = 0; k < 2; ++k) {
            r.a[k] = y1 + v[k] * (y4 - y1);
            r.s[k] = ((y2 - y1) + v[k] * ((y3 - y4) - (y2 - y1))) / W;
            for (double at : {r.a[k], r.a[k] + r.s[k] * lastX}) {
                r.top = std::min(r.top, at);
                r.bottom = std::max(r.bottom, at);
            }
        }
    }
    return true;
}

int32_t ShapeDistortPart(MPParamBlock* block) {
    auto* ctx = reinterpret_cast<ShapeDistortContext*>(block->context);
    // The block's share of the runner's rows, as a share of the result's rows:
    // any split of the one tiles the other.
    auto edge = [&](int32_t row) {
        return static_cast<int32_t>(static_cast<int64_t>(row) * ctx->dstHeight / ctx->height);
    };
    const Band band = {edge(block->firstRow), edge(block->endRow)};
    if (band.first < band.end && !PaintBand(*ctx, band))
        std::atomic_ref<int32_t>(ctx->needsOneBand).store(1, std::memory_order_relaxed);
    for (int32_t y = block->firstRow; y < block->endRow; ++y) CountRowDone(ctx->rowsDone);
    return 0;
}

void FinishShapeBands(ShapeDistortContext& ctx) {
    if (ctx.reach && !ctx.needsOneBand) return;
    ctx.needsOneBand = 0;
    MPParamBlock whole = {0, ctx.height, reinterpret_cast<MPFilterContext*>(&ctx)};
    ShapeDistortPart(&whole);
}
