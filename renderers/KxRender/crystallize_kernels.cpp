// Kernels of CrystallizeEffect: the shape procedures, the nearest-point
// search and the two row workers. They check nothing and never touch the host.
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/picture_access.h"
#include "common/pixel_words.h"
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

namespace {

// One feature point found by the search: its position in feature space and
// its distance from the sample.
struct CrystallizePoint {
    float x;
    float y;
    float distance;
};

// The layout of a cell's points: (cell x odd) + 2 (cell y odd).
inline int CellParity(int32_t cellX, int32_t cellY) { return (cellX & 1) | (cellY & 1) << 1; }

// What a worker reads from the work record, worked out once per worker.
struct CrystallizePlan {
    explicit CrystallizePlan(const CrystallizeParams& params)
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

    const MPFilterContext& header;  // the run's own: other workers count rowsDone there
    CrystallizeEffectData effect;
    const PerlinNoise* noise;
    float t1, t2, t3, t4;
    float size;
    float rowScale;  // aspect x Size
    float power;
    int32_t pointsPerCell;  // 0 to 2
    // Points and weights of each shape layout, by CellParity.
    float shapeX[4][2] = {};
    float shapeY[4][2] = {};
    float shapeWeight[4][2] = {};
};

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
    explicit MovedPointCache(const CrystallizePlan& plan) : plan_(plan) {
        const float cellsPerRow = static_cast<float>(plan.header.width) / plan.size + 4.0f;
        uint32_t columns = 4;
        while (columns < 4096 && static_cast<float>(columns) < cellsPerRow) columns *= 2;
        columnMask_ = columns - 1;
        entries_.assign(static_cast<size_t>(columns) * 4, Entry{});
    }

    CellPoints Get(int32_t cellX, int32_t cellY) {
        const int parity = CellParity(cellX, cellY);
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
        const int parity = CellParity(cellX, cellY);
        return {plan_.shapeX[parity], plan_.shapeY[parity], plan_.shapeWeight[parity]};
    }

 private:
    const CrystallizePlan& plan_;
};

// The search's compile-time shape: the distance, and the points a cell holds
// (kAnyCount: as many as the plan says).
constexpr int kAnyCount = -1;

// Where a found point came from: its cell's offset from the sample's cell and
// its index there; index -1 for a record that no point has replaced.
struct PointOrigin {
    int8_t dx;
    int8_t dy;
    int8_t index;
};

// Inserts the points of cell (cx + dx, cy + dy) into the three nearest, and
// with kOrigins their origins into o; returns the third distance. A point as
// far as a kept one ranks after it.
template <Power kPower, int kCount, bool kOrigins, class Points>
inline float CubeCheck(const CrystallizePlan& plan, Points& points, CrystallizePoint* f, PointOrigin* o, float fx,
                       float fy, int32_t cx, int32_t cy, int dx, int dy) {
    const int32_t cellX = cx + dx, cellY = cy + dy;
    const CellPoints c = points.Get(cellX, cellY);
    const int32_t count = kCount == kAnyCount ? plan.pointsPerCell : kCount;
    for (int32_t i = 0; i < count; ++i) {
        const float ddx = std::fabs(fx - c.x[i]) * c.weight[i];
        const float ddy = std::fabs(fy - c.y[i]) * c.weight[i];
        const float d = PointDistance(kPower, plan.power, ddx, ddy);
        if (!(d < f[2].distance)) continue;
        const CrystallizePoint p{c.x[i] + static_cast<float>(cellX), c.y[i] + static_cast<float>(cellY), d};
        const PointOrigin from{static_cast<int8_t>(dx), static_cast<int8_t>(dy), static_cast<int8_t>(i)};
        if (d < f[0].distance) {
            f[2] = f[1];
            f[1] = f[0];
            f[0] = p;
            if constexpr (kOrigins) o[2] = o[1], o[1] = o[0], o[0] = from;
        } else if (d < f[1].distance) {
            f[2] = f[1];
            f[1] = p;
            if constexpr (kOrigins) o[2] = o[1], o[1] = from;
        } else {
            f[2] = p;
            if constexpr (kOrigins) o[2] = from;
        }
    }
    return f[2].distance;
}

// The nearest feature points around a sample at (fx, fy) in cell (cx, cy),
// searching a neighbour cell only when the third distance so far exceeds the
// distance to its border. Every sample starts from the same records, whatever
// the worker handled before, so the result does not depend on how the rows
// are split.
template <Power kPower, int kCount, bool kOrigins, class Points>
void CheckCell(const CrystallizePlan& plan, Points& points, CrystallizePoint* f, PointOrigin* o, int32_t cx, int32_t cy,
               float fx, float fy) {
    f[0] = f[1] = f[2] = CrystallizePoint{0.0f, 0.0f, 1.0f};
    if constexpr (kOrigins) o[0] = o[1] = o[2] = PointOrigin{0, 0, -1};
    auto cube = [&](float sx, float sy, int dx, int dy) {
        return CubeCheck<kPower, kCount, kOrigins>(plan, points, f, o, sx, sy, cx, cy, dx, dy);
    };
    float r = cube(fx, fy, 0, 0);
    if (r > fy) r = cube(fx, fy + 1.0f, 0, -1);
    if (r > 1.0f - fy) r = cube(fx, fy - 1.0f, 0, 1);
    if (r > fx) {
        r = cube(fx + 1.0f, fy, -1, 0);
        if (r > fy) r = cube(fx + 1.0f, fy + 1.0f, -1, -1);
        if (r > 1.0f - fy) r = cube(fx + 1.0f, fy - 1.0f, -1, 1);
    }
    if (r > 1.0f - fx) {
        r = cube(fx - 1.0f, fy, 1, 0);
        if (r > fy) r = cube(fx - 1.0f, fy + 1.0f, 1, -1);
        if (r > 1.0f - fy) cube(fx - 1.0f, fy - 1.0f, 1, 1);
    }
}

// The edge factor s from the two nearest distances: 0 at the edge, 1 inside
// a cell. A factor that is not a number (0 / 0 on a tie, or a NaN EdgeWidth)
// counts as 1, the cell colour.
inline float EdgeFactor(float d1, float d2, float edgeWidth) {
    const float u = (d2 - d1) / edgeWidth;
    if (u < 0.0f) return 0.0f;
    if (u >= edgeWidth) return 1.0f;
    const float v = u / edgeWidth;
    const float s = (v * -2.0f + 3.0f) * (v * v);
    return std::isnan(s) ? 1.0f : s;
}

// Feature-space positions of the pixels. With t2 = 0 a pixel's feature x
// depends on its column alone (t2 times any row is the zero of t2's sign),
// and with t3 = 0 its feature y on its row alone.
class FeatureGrid {
 public:
    explicit FeatureGrid(const CrystallizePlan& plan) : plan_(plan) {
        if (plan.t2 != 0.0f) return;
        columnX_.resize(static_cast<size_t>(plan.header.width));
        for (int32_t x = 0; x < plan.header.width; ++x)
            columnX_[x] = (plan.t1 * static_cast<float>(x) + plan.t2 * 0.0f) / plan.size + 1000.0f;
    }
    void StartRow(int32_t y) {
        yf_ = static_cast<float>(y);
        rowY_ = (plan_.t3 * 0.0f + plan_.t4 * yf_) / plan_.rowScale + 1000.0f;
    }
    float X(int32_t x) const {
        return columnX_.empty() ? (plan_.t1 * static_cast<float>(x) + plan_.t2 * yf_) / plan_.size + 1000.0f
                                : columnX_[x];
    }
    float Y(int32_t x) const {
        return plan_.t3 == 0.0f ? rowY_
                                : (plan_.t3 * static_cast<float>(x) + plan_.t4 * yf_) / plan_.rowScale + 1000.0f;
    }

 private:
    const CrystallizePlan& plan_;
    std::vector<float> columnX_;
    float yf_ = 0, rowY_ = 0;
};

// The search pixel by pixel.
template <Power kPower, int kCount, class Points>
class DirectSearch {
 public:
    DirectSearch(const CrystallizePlan& plan, Points& points) : plan_(plan), points_(points), grid_(plan) {}
    void StartRow(int32_t y) { grid_.StartRow(y); }
    // The two nearest points of pixel x of the row into f; returns s.
    float Find(int32_t x, CrystallizePoint* f) {
        const float px = grid_.X(x), py = grid_.Y(x);
        const int32_t cx = CellOf(px), cy = CellOf(py);
        CheckCell<kPower, kCount, false>(plan_, points_, f, nullptr, cx, cy, px - static_cast<float>(cx),
                                         py - static_cast<float>(cy));
        return EdgeFactor(f[0].distance, f[1].distance, plan_.effect.EdgeWidth);
    }

 private:
    const CrystallizePlan& plan_;
    Points& points_;
    FeatureGrid grid_;
};

// Disorder 0 with a separable transform: a search's outcome, told as the
// origins and distances of the two nearest points, depends only on the
// sample's place in its cell and the parities of the cell's numbers, since
// the placed points depend on nothing else. Columns with the same place and
// parity share one search per row; the points' positions are then formed
// from their origins exactly as the search forms them.
template <Power kPower, int kCount>
class SharedSearch {
 public:
    explicit SharedSearch(const CrystallizePlan& plan) : plan_(plan), placed_(plan), grid_(plan) {
        const int32_t width = plan.header.width;
        cellX_.resize(static_cast<size_t>(width));
        fx_.resize(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            const float px = grid_.X(x);
            cellX_[x] = CellOf(px);
            fx_[x] = px - static_cast<float>(cellX_[x]);
        }
        uint32_t slots = 64;
        while (slots < 1024 && slots < 2u * static_cast<uint32_t>(width)) slots *= 2;
        mask_ = slots - 1;
        memo_.assign(slots, Outcome{});
    }

    void StartRow(int32_t y) {
        grid_.StartRow(y);
        const float py = grid_.Y(0);
        const int32_t cy = CellOf(py);
        const float fy = py - static_cast<float>(cy);
        // A row in the same place and parity as the one before keeps its searches.
        if (generation_ < 0 || Bits(fy) != Bits(fy_) || ((cy ^ cellY_) & 1) != 0) ++generation_;
        cellY_ = cy;
        fy_ = fy;
    }

    float Find(int32_t x, CrystallizePoint* f) {
        const int32_t cx = cellX_[x];
        const uint32_t key = Bits(fx_[x]), parity = static_cast<uint32_t>(cx) & 1u;
        Outcome& m = memo_[(((key * 2654435761u) >> 20) ^ parity) & mask_];
        if (m.generation != generation_ || m.key != key || m.parity != parity) {
            CrystallizePoint g[3];
            PointOrigin o[3];
            // Any cell of the same parities serves: the placed points see nothing else.
            CheckCell<kPower, kCount, true>(plan_, placed_, g, o, static_cast<int32_t>(parity), cellY_ & 1, fx_[x],
                                            fy_);
            m = Outcome{key,
                        parity,
                        generation_,
                        {o[0], o[1]},
                        {g[0].distance, g[1].distance},
                        EdgeFactor(g[0].distance, g[1].distance, plan_.effect.EdgeWidth)};
        }
        for (int k = 0; k < 2; ++k) f[k] = Position(m.origin[k], m.distance[k], cx);
        return m.s;
    }

 private:
    struct Outcome {
        uint32_t key = 0;
        uint32_t parity = 0;
        int64_t generation = -1;
        PointOrigin origin[2];
        float distance[2];
        float s;
    };

    static uint32_t Bits(float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    // The point of `origin` as the search stores it: placed point plus cell.
    CrystallizePoint Position(PointOrigin origin, float distance, int32_t cx) const {
        if (origin.index < 0) return CrystallizePoint{0.0f, 0.0f, distance};
        const int32_t cellX = cx + origin.dx, cellY = cellY_ + origin.dy;
        const int parity = CellParity(cellX, cellY);
        return CrystallizePoint{plan_.shapeX[parity][origin.index] + static_cast<float>(cellX),
                                plan_.shapeY[parity][origin.index] + static_cast<float>(cellY), distance};
    }

    const CrystallizePlan& plan_;
    PlacedPoints placed_;
    FeatureGrid grid_;
    std::vector<int32_t> cellX_;
    std::vector<float> fx_;
    std::vector<Outcome> memo_;
    uint32_t mask_;
    int64_t generation_ = -1;  // rows of one place and parity share a generation
    int32_t cellY_ = 0;
    float fy_ = 0;
};

// The four bytes of a pixel as four 32-bit integer lanes, in byte order.
inline __m128i PixelInts(const uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i word = _mm_cvtsi32_si128(static_cast<int>(LoadPixel(p)));
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(word, zero), zero);
}

// Per lane, ((to - from) x t + from) in Single, truncated toward zero: the
// scalar expression of every colour blend of the effect, four lanes at once.
inline __m128i Toward(__m128i from, __m128i to, __m128 t) {
    const __m128 difference = _mm_cvtepi32_ps(_mm_sub_epi32(to, from));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(difference, t), _mm_cvtepi32_ps(from)));
}

// Writes the red, green and blue lanes (0 to 255) into the pixel and leaves
// its fourth byte as it is.
inline void StoreColorBytes(uint8_t* d, __m128i lanes) {
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    StorePixel(d, (bytes & kRGBBits) | (LoadPixel(d) & ~kRGBBits));
}

// Rows of one worker: every pixel takes its cell's colour, fading into the
// edge colour (or, with HideEdges, the two cells' midpoint) where the two
// nearest points are almost equally far. With a mask, a pixel of red 255,
// green 255 and a blue above 0 keeps the source; any other non-black mask
// pixel weights the cell colour against the result.
template <class Search>
void CrystallizeRows(const CrystallizePlan& plan, Search& search, const MPParamBlock& block, bool masked) {
    const MPFilterContext& h = plan.header;
    const CrystallizeEffectData& e = plan.effect;
    const intptr_t bpp = h.bytesPerPixel, mbpp = h.maskBytesPerPixel;
    const __m128i edge = PixelInts(e.edgePixel);
    CrystallizePoint f[3];
    for (int32_t y = block.firstRow; y < block.endRow; ++y) {
        const uint8_t* src = h.srcPixels + static_cast<intptr_t>(y) * h.srcRowBytes;
        uint8_t* d = h.dstPixels + static_cast<intptr_t>(y) * h.dstRowBytes;
        const uint8_t* m = masked ? h.maskPixels + static_cast<intptr_t>(y) * h.maskRowBytes : nullptr;
        search.StartRow(y);
        for (int32_t x = 0; x < h.width; ++x, d += bpp) {
            if (m && m[RED_PIX] == 255 && m[GREEN_PIX] == 255 && m[BLUE_PIX] != 0) {
                const uint8_t* s = src + x * bpp;
                d[RED_PIX] = s[RED_PIX];
                d[GREEN_PIX] = s[GREEN_PIX];
                d[BLUE_PIX] = s[BLUE_PIX];
                m += mbpp;
                continue;
            }
            const float s = search.Find(x, f);
            const int32_t cx1 = CellPixel((f[0].x - 1000.0f) * plan.size, h.width - 1);
            const int32_t cy1 = CellPixel((f[0].y - 1000.0f) * plan.size, h.height - 1);
            const uint8_t* P = h.srcPixels + static_cast<intptr_t>(cy1) * h.srcRowBytes + cx1 * bpp;
            const __m128i cell = PixelInts(P);
            __m128i base = edge;
            if (e.HideEdges) {
                const int32_t cx2 = CellPixel((f[1].x - 1000.0f) * plan.size, h.width - 1);
                const int32_t cy2 = CellPixel((f[1].y - 1000.0f) * plan.size, h.height - 1);
                const __m128i other = PixelInts(h.srcPixels + static_cast<intptr_t>(cy2) * h.srcRowBytes + cx2 * bpp);
                base = Toward(other, cell, _mm_set1_ps(0.5f));
            }
            StoreColorBytes(d, Toward(base, cell, _mm_set1_ps(s)));
            if (m) {
                BlendThroughMask(d, P, m);
                m += mbpp;
            }
        }
        CountRowDone(block.context->rowsDone);
    }
}

template <Power kPower, int kCount>
void RunWithPoints(const CrystallizePlan& plan, const MPParamBlock& block, bool masked) {
    if (plan.effect.Disorder != 0.0f) {
        MovedPointCache points(plan);
        DirectSearch<kPower, kCount, MovedPointCache> search(plan, points);
        CrystallizeRows(plan, search, block, masked);
    } else if (plan.t2 == 0.0f && plan.t3 == 0.0f) {
        SharedSearch<kPower, kCount> search(plan);
        CrystallizeRows(plan, search, block, masked);
    } else {
        PlacedPoints points(plan);
        DirectSearch<kPower, kCount, PlacedPoints> search(plan, points);
        CrystallizeRows(plan, search, block, masked);
    }
}

int32_t RunCrystallize(MPParamBlock* block, bool masked) {
    const CrystallizePlan plan(*reinterpret_cast<const CrystallizeParams*>(block->context));
    if (plan.power == 2.0f && plan.pointsPerCell == 1)
        RunWithPoints<Power::Two, 1>(plan, *block, masked);
    else if (plan.power == 2.0f && plan.pointsPerCell == 2)
        RunWithPoints<Power::Two, 2>(plan, *block, masked);
    else if (plan.power == 1.0f)
        RunWithPoints<Power::One, kAnyCount>(plan, *block, masked);
    else  // other powers, and cells without points, where no distance is taken
        RunWithPoints<Power::Other, kAnyCount>(plan, *block, masked);
    return 0;
}

}  // namespace

int32_t CrystallizePart(MPParamBlock* block) { return RunCrystallize(block, false); }

int32_t CrystallizeMaskPart(MPParamBlock* block) { return RunCrystallize(block, true); }
