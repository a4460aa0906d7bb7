// Kernels of CrystallizeEffect: the shape procedures, the nearest-point
// search and the two row workers. They check nothing and never touch the host.
#include "crystallize_kernels.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/picture_access.h"
#include "perlin_noise.h"
#include "render_methods.h"

void TriangleProc(float* x, float* y, float*, int32_t, int32_t cellY, int32_t index) {
    const bool odd = cellY & 1;
    if (index == 0) {
        *x = odd ? 0.75f : 0.25f;
        *y = 0.35f;
    } else {
        *x = odd ? 0.25f : 0.75f;
        *y = 0.65f;
    }
}

void SquareProc(float* x, float* y, float*, int32_t, int32_t, int32_t) {
    *x = 0.5f;
    *y = 0.5f;
}

void HexagonProc(float* x, float* y, float*, int32_t cellX, int32_t, int32_t) {
    *x = 0.75f;
    *y = (cellX & 1) ? 0.5f : 0.0f;
}

void OctagonProc(float* x, float* y, float* weight, int32_t, int32_t, int32_t index) {
    if (index == 0) {
        *x = *y = 0.207f;
        *weight = 1.0f;
    } else {
        *x = *y = 0.707f;
        *weight = 1.6f;
    }
}

CrystallizePlan::CrystallizePlan(const CrystallizeParams& params)
    : header(params.header), effect(*params.effectData), noise(params.noise) {
    t1 = params.transform[0];
    t2 = params.transform[1];
    t3 = params.transform[2];
    t4 = params.transform[3];
    size = effect.Size;
    rowScale = params.aspect * effect.Size;
    power = params.power;
    pointsPerCell = effect.pointsPerCell < 0 ? 0 : effect.pointsPerCell > 2 ? 2 : effect.pointsPerCell;
    // The shape procedures place a cell's points by the parity of its
    // coordinates alone, so four representative cells give every layout.
    for (int parity = 0; parity < 4; ++parity) {
        float weight = 1.0f;
        for (int32_t i = 0; i < pointsPerCell; ++i) {
            effect.shapeProc(&shapeX[parity][i], &shapeY[parity][i], &weight, parity & 1, parity >> 1, i);
            shapeWeight[parity][i] = weight;
        }
    }
}

namespace {

// Cell numbers stay within +-2^30, far beyond any picture, so that the
// neighbours' numbers never overflow.
constexpr float kCellLimit = 1073741824.0f;

inline int32_t CellOf(float p) {
    if (!(p > -kCellLimit)) return p < 0 ? -static_cast<int32_t>(kCellLimit) : 0;
    if (p >= kCellLimit) return static_cast<int32_t>(kCellLimit);
    return static_cast<int32_t>(p);
}

// A feature point's cell pixel: its offset from 1000 in pixels, truncated
// toward zero, within 0 to limit.
inline int32_t CellPixel(float v, int32_t limit) {
    if (!(v >= 1.0f)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(v);
}

enum class Power { Two, One, Other };

inline float PointDistance(Power kind, float power, float dx, float dy) {
    switch (kind) {
        case Power::Two:
            return std::sqrt(dx * dx + dy * dy);
        case Power::One:
            return dx + dy;
        default: {
            const double p = power;
            return static_cast<float>(
                std::pow(std::pow(static_cast<double>(dx), p) + std::pow(static_cast<double>(dy), p), 1.0 / p));
        }
    }
}

// The points of one cell as the search sees them: placed, and moved by the
// noise when Disorder is not 0.
struct CellPoints {
    const float* x;
    const float* y;
    const float* weight;
};

// The moved points of the cells a worker meets, each computed once: they
// depend only on the cell and the point's index. Direct-mapped on the low
// bits of the cell numbers, four cell rows deep.
class MovedPointCache {
 public:
    MovedPointCache(const CrystallizePlan& plan, int32_t width) : plan_(plan) {
        const float cellsPerRow = static_cast<float>(width) / plan.size + 4.0f;
        uint32_t columns = 4;
        while (columns < 4096 && static_cast<float>(columns) < cellsPerRow) columns *= 2;
        columnMask_ = columns - 1;
        entries_.assign(static_cast<size_t>(columns) * 4, Entry{});
    }

    CellPoints Get(int32_t cellX, int32_t cellY) {
        const int parity = (cellX & 1) | (cellY & 1) << 1;
        Entry& e = entries_[(static_cast<uint32_t>(cellX) & columnMask_) +
                            (columnMask_ + 1) * (static_cast<uint32_t>(cellY) & 3u)];
        if (e.cellX != cellX || e.cellY != cellY) Fill(e, cellX, cellY, parity);
        return {e.x, e.y, plan_.shapeWeight[parity]};
    }

 private:
    struct Entry {
        int32_t cellX = 0;
        int32_t cellY = INT32_MIN;  // no cell: numbers stay within +-2^30
        float x[2];
        float y[2];
    };

    void Fill(Entry& e, int32_t cellX, int32_t cellY, int parity) {
        e.cellX = cellX;
        e.cellY = cellY;
        const float cx = static_cast<float>(cellX), cy = static_cast<float>(cellY);
        const float disorder = plan_.effect.Disorder;
        for (int32_t i = 0; i < plan_.pointsPerCell; ++i) {
            float x = plan_.shapeX[parity][i], y = plan_.shapeY[parity][i];
            const float n1 = static_cast<float>(plan_.noise->Function2D((x + cx) * 271.0f, (y + cy) * 271.0f));
            x = disorder * n1 + x;
            const float n2 =
                static_cast<float>(plan_.noise->Function2D((x + cx) * 271.0f + 89.0f, (y + cy) * 271.0f + 137.0f));
            y = disorder * n2 + y;
            e.x[i] = x;
            e.y[i] = y;
        }
    }

    const CrystallizePlan& plan_;
    uint32_t columnMask_;
    std::vector<Entry> entries_;
};

// Disorder 0: the placed points straight from the parity layouts.
class PlacedPoints {
 public:
    explicit PlacedPoints(const CrystallizePlan& plan) : plan_(plan) {}
    CellPoints Get(int32_t cellX, int32_t cellY) const {
        const int parity = (cellX & 1) | (cellY & 1) << 1;
        return {plan_.shapeX[parity], plan_.shapeY[parity], plan_.shapeWeight[parity]};
    }

 private:
    const CrystallizePlan& plan_;
};

// Inserts the points of one cell into the three nearest; returns the third
// distance. A point as far as a kept one ranks after it.
// The search's compile-time shape: the distance, and the points a cell holds
// (kAnyCount: as many as the plan says).
constexpr int kAnyCount = -1;

template <Power kPower, int kCount, class Points>
inline float CubeCheck(const CrystallizePlan& plan, Points& points, CrystallizePoint* f, float fx, float fy,
                       int32_t cellX, int32_t cellY) {
    const CellPoints c = points.Get(cellX, cellY);
    const int32_t count = kCount == kAnyCount ? plan.pointsPerCell : kCount;
    for (int32_t i = 0; i < count; ++i) {
        const float dx = std::fabs(fx - c.x[i]) * c.weight[i];
        const float dy = std::fabs(fy - c.y[i]) * c.weight[i];
        const float d = PointDistance(kPower, plan.power, dx, dy);
        if (!(d < f[2].distance)) continue;
        const CrystallizePoint p{c.x[i] + static_cast<float>(cellX), c.y[i] + static_cast<float>(cellY), d};
        if (d < f[0].distance) {
            f[2] = f[1];
            f[1] = f[0];
            f[0] = p;
        } else if (d < f[1].distance) {
            f[2] = f[1];
            f[1] = p;
        } else {
            f[2] = p;
        }
    }
    return f[2].distance;
}

// The nearest feature points around one sample, searching a neighbour cell
// only when the third distance so far exceeds the distance to its border.
// Every sample starts from the same records, whatever the worker handled
// before, so the result does not depend on how the rows are split.
template <Power kPower, int kCount, class Points>
void Check(const CrystallizePlan& plan, Points& points, CrystallizePoint* f, float px, float py) {
    f[0] = f[1] = f[2] = CrystallizePoint{0.0f, 0.0f, 1.0f};
    const int32_t cx = CellOf(px), cy = CellOf(py);
    const float fx = px - static_cast<float>(cx), fy = py - static_cast<float>(cy);
    auto cube = [&](float sx, float sy, int32_t cellX, int32_t cellY) {
        return CubeCheck<kPower, kCount>(plan, points, f, sx, sy, cellX, cellY);
    };
    float r = cube(fx, fy, cx, cy);
    if (r > fy) r = cube(fx, fy + 1.0f, cx, cy - 1);
    if (r > 1.0f - fy) r = cube(fx, fy - 1.0f, cx, cy + 1);
    if (r > fx) {
        r = cube(fx + 1.0f, fy, cx - 1, cy);
        if (r > fy) r = cube(fx + 1.0f, fy + 1.0f, cx - 1, cy - 1);
        if (r > 1.0f - fy) r = cube(fx + 1.0f, fy - 1.0f, cx - 1, cy + 1);
    }
    if (r > 1.0f - fx) {
        r = cube(fx - 1.0f, fy, cx + 1, cy);
        if (r > fy) r = cube(fx - 1.0f, fy + 1.0f, cx + 1, cy - 1);
        if (r > 1.0f - fy) cube(fx - 1.0f, fy - 1.0f, cx + 1, cy + 1);
    }
}

// Rows of one worker: every pixel takes its cell's colour, fading into the
// edge colour (or, with HideEdges, the two cells' midpoint) where the two
// nearest points are almost equally far. With a mask, a pixel of red 255,
// green 255 and a blue above 0 keeps the source; any other non-black mask
// pixel weights the cell colour against the result.
template <Power kPower, int kCount, class Points>
void CrystallizeRows(const CrystallizePlan& plan, Points& points, const MPParamBlock& block, bool masked) {
    const MPFilterContext& h = plan.header;
    const CrystallizeEffectData& e = plan.effect;
    const intptr_t bpp = h.bytesPerPixel, mbpp = h.maskBytesPerPixel;
    const float edgeWidth = e.EdgeWidth;
    CrystallizePoint f[3];
    // With t2 = 0 a pixel's feature x depends on its column alone (t2 times
    // any row is the zero of t2's sign), and with t3 = 0 its feature y on its
    // row alone.
    std::vector<float> columnX;
    if (plan.t2 == 0.0f) {
        columnX.resize(static_cast<size_t>(h.width));
        for (int32_t x = 0; x < h.width; ++x)
            columnX[x] = (plan.t1 * static_cast<float>(x) + plan.t2 * 0.0f) / plan.size + 1000.0f;
    }
    for (int32_t y = block.firstRow; y < block.endRow; ++y) {
        const uint8_t* src = h.srcPixels + static_cast<intptr_t>(y) * h.srcRowBytes;
        uint8_t* d = h.dstPixels + static_cast<intptr_t>(y) * h.dstRowBytes;
        const uint8_t* m = masked ? h.maskPixels + static_cast<intptr_t>(y) * h.maskRowBytes : nullptr;
        const float yf = static_cast<float>(y);
        const float rowY = (plan.t3 * 0.0f + plan.t4 * yf) / plan.rowScale + 1000.0f;
        for (int32_t x = 0; x < h.width; ++x, d += bpp) {
            if (m && m[RED_PIX] == 255 && m[GREEN_PIX] == 255 && m[BLUE_PIX] != 0) {
                const uint8_t* s = src + x * bpp;
                d[RED_PIX] = s[RED_PIX];
                d[GREEN_PIX] = s[GREEN_PIX];
                d[BLUE_PIX] = s[BLUE_PIX];
                m += mbpp;
                continue;
            }
            const float xf = static_cast<float>(x);
            const float px = columnX.empty() ? (plan.t1 * xf + plan.t2 * yf) / plan.size + 1000.0f : columnX[x];
            const float py = plan.t3 == 0.0f ? rowY : (plan.t3 * xf + plan.t4 * yf) / plan.rowScale + 1000.0f;
            Check<kPower, kCount>(plan, points, f, px, py);

            const int32_t cx1 = CellPixel((f[0].x - 1000.0f) * plan.size, h.width - 1);
            const int32_t cy1 = CellPixel((f[0].y - 1000.0f) * plan.size, h.height - 1);
            const uint8_t* P = h.srcPixels + static_cast<intptr_t>(cy1) * h.srcRowBytes + cx1 * bpp;
            const float u = (f[1].distance - f[0].distance) / edgeWidth;
            float s;
            if (u < 0.0f) {
                s = 0.0f;
            } else if (u >= edgeWidth) {
                s = 1.0f;
            } else {
                const float v = u / edgeWidth;
                s = (v * -2.0f + 3.0f) * (v * v);
                if (std::isnan(s)) s = 1.0f;  // 0 / 0 on a tie, or a NaN EdgeWidth
            }
            int32_t B[3];
            if (e.HideEdges) {
                const int32_t cx2 = CellPixel((f[1].x - 1000.0f) * plan.size, h.width - 1);
                const int32_t cy2 = CellPixel((f[1].y - 1000.0f) * plan.size, h.height - 1);
                const uint8_t* P2 = h.srcPixels + static_cast<intptr_t>(cy2) * h.srcRowBytes + cx2 * bpp;
                for (int k = 0; k < 3; ++k) {
                    const int c = kCrystalChannels[k];
                    B[k] = static_cast<int32_t>(static_cast<float>(P[c] - P2[c]) * 0.5f + static_cast<float>(P2[c]));
                }
            } else {
                for (int k = 0; k < 3; ++k) B[k] = e.edgePixel[kCrystalChannels[k]];
            }
            uint8_t E[3];
            for (int k = 0; k < 3; ++k) {
                const int c = kCrystalChannels[k];
                E[k] = static_cast<uint8_t>(
                    static_cast<int32_t>(static_cast<float>(P[c] - B[k]) * s + static_cast<float>(B[k])));
            }
            if (m && (m[RED_PIX] | m[GREEN_PIX] | m[BLUE_PIX]) != 0) {
                for (int k = 0; k < 3; ++k) {
                    const int c = kCrystalChannels[k], mc = m[c];
                    d[c] = static_cast<uint8_t>((P[c] * mc + (255 - mc) * E[k]) >> 8);
                }
            } else {
                for (int k = 0; k < 3; ++k) d[kCrystalChannels[k]] = E[k];
            }
            if (m) m += mbpp;
        }
        CountRowDone(block.context->rowsDone);
    }
}

template <Power kPower, int kCount>
void RunWithPoints(const CrystallizePlan& plan, const MPParamBlock& block, bool masked) {
    if (plan.effect.Disorder == 0.0f) {
        PlacedPoints points(plan);
        CrystallizeRows<kPower, kCount>(plan, points, block, masked);
    } else {
        MovedPointCache points(plan, plan.header.width);
        CrystallizeRows<kPower, kCount>(plan, points, block, masked);
    }
}

int32_t RunCrystallize(MPParamBlock* block, bool masked) {
    const CrystallizePlan plan(*reinterpret_cast<const CrystallizeParams*>(block->context));
    if (plan.power == 2.0f && plan.pointsPerCell == 1)
        RunWithPoints<Power::Two, 1>(plan, *block, masked);
    else if (plan.power == 2.0f && plan.pointsPerCell == 2)
        RunWithPoints<Power::Two, 2>(plan, *block, masked);
    else if (plan.power == 2.0f)
        RunWithPoints<Power::Two, kAnyCount>(plan, *block, masked);
    else if (plan.power == 1.0f)
        RunWithPoints<Power::One, kAnyCount>(plan, *block, masked);
    else
        RunWithPoints<Power::Other, kAnyCount>(plan, *block, masked);
    return 0;
}

}  // namespace

int32_t CrystallizePart(MPParamBlock* block) { return RunCrystallize(block, false); }

int32_t CrystallizeMaskPart(MPParamBlock* block) { return RunCrystallize(block, true); }
