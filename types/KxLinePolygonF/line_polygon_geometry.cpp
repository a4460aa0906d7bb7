/*
 * Implements the single-precision geometry behind LineF and PolygonF on plain records. A
 * PolygonFData owns a malloc'd array of corners that PolygonF_Add2 grows in fixed steps, and the
 * edge routines treat the corners as a closed ring, joining the last back to the first. Lengths,
 * crossings and rotations are mostly worked in Double and rounded to Single when stored.
 * Point-in-polygon tests count crossings by the even-odd rule, segment tests measure the second
 * segment's signed distances from the first, and inset shifts every edge along its normal and
 * re-intersects neighbours. PolygonF_FillToBuffer scan-converts a polygon into a 32-bit pixel
 * buffer using the same crossing rule as PolygonF_Contains.
 */
#include "line_polygon_geometry.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Length from the unrounded differences in Double; when that is not a number,
// again in Single from the rounded ones.
double LengthOf(float x1, float y1, float x2, float y2) {
    // Differences are taken in Double so that nearby large Singles keep their full difference. For
    // example, (0,0) to (3,4) gives 5.
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    if (std::isnan(length)) {
        float fx = x2 - x1;
        float fy = y2 - y1;
        length = std::sqrt(fx * fx + fy * fy);
    }
    return length;
}

// An exact comparison: -0 and +0 count as equal, and NaN never matches.
bool SamePoint(float ax, float ay, float bx, float by) { return ax == bx && ay == by; }

// Whether the edge from (xp, yp) to (xi, yi) crosses height y: above the lower
// end, at or below the upper one. Horizontal edges never cross.
bool Crosses(double y, float yi, float yp) { return (y > yi && y <= yp) || (y <= yi && y > yp); }

// The x where the edge from cur to prev meets height y, interpolated in Double. Callers test
// Crosses first, which rejects horizontal edges, so the divisor is not zero.
double CrossingX(double y, const PointFData& cur, const PointFData& prev) {
    return cur.x + (y - cur.y) / (static_cast<double>(prev.y) - cur.y) * (static_cast<double>(prev.x) - cur.x);
}

// Sum of (xj - xi) * (yj + yi) / 2: the negative of the shoelace area.
double AreaSum(const PolygonFData* p) {
    // Worked example: corners (0,0),(1,0),(1,1),(0,1) give edge terms 0, 0, -1 and 0, so the sum
    // is -1 and PolygonF_Area returns -1 for that order.
    double sum = 0;
    for (RBInteger i = 0; i < p->count; ++i) {
        const PointFData& a = p->points[i];
        const PointFData& b = p->points[i + 1 < p->count ? i + 1 : 0];
        sum += (static_cast<double>(b.x) - a.x) * (static_cast<double>(b.y) + a.y) * 0.5;
    }
    return sum;
}

// The cosine and sine of one rotation angle, computed once and applied to every point.
struct Turn {
    double c;
    double s;
};

// Degrees are converted to radians and rounded to Single before cos and sin, so 90 gives a cosine
// near 0 but not exactly 0.
Turn TurnOf(float angle) {
    float r = static_cast<float>(angle * 3.141592653589793 / 180.0);
    return {std::cos(static_cast<double>(r)), std::sin(static_cast<double>(r))};
}

// Rotates about (px, py): with angle 90 and the origin as pivot, (1,0) goes to about (0,1).
void RotatePoint(float* x, float* y, const Turn& t, float px, float py) {
    double dx = static_cast<double>(*x) - px;
    double dy = static_cast<double>(*y) - py;
    *x = static_cast<float>(px + dx * t.c - dy * t.s);
    *y = static_cast<float>(py + dx * t.s + dy * t.c);
}

// Line A (through A1 and A2) as a frame for the points B1 and B2: A's length,
// its unit direction, and the offsets of B1 and B2 from A1 rounded to Single,
// with their signed distances s1 and s2 from A.
struct LineFrame {
    double length, ux, uy;
    float d1x, d1y, d2x, d2y;
    // s1 and s2 are cross products of A's unit direction with each offset: positive on one side of
    // A, negative on the other, zero on the line.
    double s1, s2;

    // Distance from A1 along A to where line B crosses it.
    double Crossing() const {
        // t1 and t2 are the projections of B1 and B2 onto A. Interpolating linearly to where the
        // signed distance is zero gives the crossing.
        double t1 = ux * d1x + uy * d1y;
        double t2 = ux * d2x + uy * d2y;
        return t2 + s2 * (t1 - t2) / (s2 - s1);
    }
};

// There is no guard for a zero-length A here; both callers reject coincident ends of A before
// building the frame.
LineFrame FrameOf(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
    LineFrame f;
    f.length = LengthOf(ax1, ay1, ax2, ay2);
    f.ux = (ax2 - ax1) / f.length;
    f.uy = (ay2 - ay1) / f.length;
    f.d1x = bx1 - ax1;
    f.d1y = by1 - ay1;
    f.d2x = bx2 - ax1;
    f.d2y = by2 - ay1;
    f.s1 = f.ux * f.d1y - f.uy * f.d1x;
    f.s2 = f.ux * f.d2y - f.uy * f.d2x;
    return f;
}

// The segment test; `roundU` is the line's variant, whose unit direction is
// rounded to Single once the signed distances are formed.
bool SegmentTest(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                 PointFData* out, bool roundU) {
    // A NaN end point fails every "no crossing" comparison below and would
    // report a NaN crossing with every segment: such a segment crosses nothing.
    if (std::isnan(ax1 + ay1 + ax2 + ay2 + bx1 + by1 + bx2 + by2)) return false;
    // A segment with equal ends has no direction, and segments that share an end point are
    // reported as not crossing.
    if (SamePoint(ax1, ay1, ax2, ay2) || SamePoint(bx1, by1, bx2, by2)) return false;
    if (SamePoint(ax1, ay1, bx1, by1) || SamePoint(ax2, ay2, bx1, by1) || SamePoint(ax1, ay1, bx2, by2) ||
        SamePoint(ax2, ay2, bx2, by2))
        return false;
    LineFrame f = FrameOf(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2);
    // B must straddle A's line, with one end strictly on the negative side and the other at or
    // above zero; parallel segments (s1 == s2) never cross. Example: A (0,0)-(2,0) and B
    // (1,-1)-(1,1) give s1 = -1, s2 = 1 and t = 1, so the crossing is (1,0).
    if (f.s1 == f.s2 || (f.s1 < 0 && f.s2 < 0) || (f.s1 >= 0 && f.s2 >= 0)) return false;
    if (roundU) {
        f.ux = static_cast<float>(f.ux);
        f.uy = static_cast<float>(f.uy);
    }
    double t = f.Crossing();
    // The crossing must also lie within A itself, with 0 <= t <= length.
    if (t < 0 || t > f.length) return false;
    // out may be null when only the yes-or-no answer is wanted.
    if (out) *out = {static_cast<float>(ax1 + f.ux * t), static_cast<float>(ay1 + f.uy * t)};
    return true;
}

// Clip bounds of the fill, clamped in floating point to [0, limit] before the
// conversion, so NaN or huge corners can neither overflow it nor leave the buffer.
int32_t ClampedTrunc(double v, int32_t limit) {
    // Examples: -3 and NaN give 0, 12.9 gives 12, and 700.5 with a limit of 640 gives 640.
    if (!(v > 0)) return 0;
    if (v > limit) return limit;
    return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- record

void PolygonF_Init(PolygonFData* p) {
    // Starts with room for kPolygonGrowth corners. If malloc fails, capacity is 0 and the first
    // Add2 allocates through realloc of a null block.
    p->count = 0;
    p->points = static_cast<PointFData*>(std::malloc(kPolygonGrowth * sizeof(PointFData)));
    p->capacity = p->points ? kPolygonGrowth : 0;
    p->fillProc = &PolygonF_FillToBuffer;
}

// Leaves the record empty with no block, so a second call frees a null pointer, which does
// nothing.
void PolygonF_Free(PolygonFData* p) {
    std::free(p->points);
    p->points = nullptr;
    p->count = 0;
    p->capacity = 0;
}

// Grows by kPolygonGrowth corners at a time. Returns false, with the polygon unchanged, when the
// grown size would overflow or realloc fails.
bool PolygonF_Add2(PolygonFData* p, float x, float y) {
    if (p->count >= p->capacity) {
        // The largest capacity that can still grow by one step with its byte count fitting in
        // RBInteger.
        constexpr RBInteger kMaxCorners =
            std::numeric_limits<RBInteger>::max() / static_cast<RBInteger>(sizeof(PointFData)) - kPolygonGrowth;
        if (p->capacity > kMaxCorners) return false;
        RBInteger grown = p->capacity + kPolygonGrowth;
        void* block = std::realloc(p->points, static_cast<size_t>(grown) * sizeof(PointFData));
        if (!block) return false;
        // The capacity follows the block only once the block exists.
        p->points = static_cast<PointFData*>(block);
        p->capacity = grown;
    }
    p->points[p->count] = {x, y};
    ++p->count;
    return true;
}

// ---------------------------------------------------------------- polygon

void PolygonF_BoundsBuffer(const PolygonFData* p, RectFData* bounds) {
    // An empty polygon leaves *bounds as it was; the fill routine checks the count before calling.
    if (p->count <= 0) return;
    // Seeded with the first corner. Later NaN coordinates fail every comparison and so leave the
    // box alone.
    RectFData b = {p->points[0].x, p->points[0].y, p->points[0].x, p->points[0].y};
    for (RBInteger i = 1; i < p->count; ++i) {
        const PointFData& pt = p->points[i];
        if (pt.x < b.Left) b.Left = pt.x;
        if (pt.y < b.Top) b.Top = pt.y;
        if (pt.x > b.Right) b.Right = pt.x;
        if (pt.y > b.Bottom) b.Bottom = pt.y;
    }
    *bounds = b;
}

// Even-odd rule: counts the edges that cross the point's row to its left. For the square
// (0,0),(10,0),(10,10),(0,10) and the point (5,5), only the edge at x = 0 lies to its left, so the
// count is one and the point is inside.
bool PolygonF_Contains(const PolygonFData* p, float x, float y) {
    if (p->count <= 0) return false;
    bool inside = false;
    PointFData prev = p->points[p->count - 1];
    for (RBInteger i = 0; i < p->count; ++i) {
        const PointFData& cur = p->points[i];
        if (Crosses(y, cur.y, prev.y) && x > CrossingX(y, cur, prev)) inside = !inside;
        prev = cur;
    }
    return inside;
}

// The Single form of AreaSum; its sign follows the corner order.
float PolygonF_Area(const PolygonFData* p) {
    if (p->count <= 0) return 0;
    return static_cast<float>(AreaSum(p));
}

// (a,b) is the previous corner, (c,d) this corner and (e,f) the next. Each edge is shifted by g
// along its normal (d1y, -d1x)/length, and the shifted lines are intersected. out is left as it
// was when either edge has zero length or the shifted lines are parallel. When both shifts land on
// the same point, as at a straight corner, that point is used.
void PolygonF_InsetCorner(float a, float b, float c, float d, float e, float f, PointFData* out, float g) {
    double length1 = LengthOf(a, b, c, d);
    double length2 = LengthOf(c, d, e, f);
    float d1x = static_cast<float>(static_cast<double>(c) - a), d1y = static_cast<float>(static_cast<double>(d) - b);
    float d2x = static_cast<float>(static_cast<double>(e) - c), d2y = static_cast<float>(static_cast<double>(f) - d);
    if (length2 == 0 || static_cast<float>(length1) == 0) return;
    const double gd = g;
    double o1x = gd * d1y / length1, o1y = -gd * d1x / length1;
    double o2x = gd * d2y / length2, o2y = -gd * d2x / length2;
    double cx1 = c + o1x, cy1 = d + o1y;
    double cx2 = c + o2x, cy2 = d + o2y;
    if (cx1 == cx2 && cy1 == cy2) {
        *out = {static_cast<float>(cx1), static_cast<float>(cy1)};
        return;
    }
    PointFData corner;
    if (PolygonF_LineIntersection(static_cast<float>(a + o1x), static_cast<float>(b + o1y), static_cast<float>(cx1),
                                  static_cast<float>(cy1), static_cast<float>(cx2), static_cast<float>(cy2),
                                  static_cast<float>(e + o2x), static_cast<float>(f + o2y), &corner))
        *out = corner;
}

// Fewer than three corners are left unchanged. Each corner moves by the negated distance along the
// normals of its two edges.
void PolygonF_Inset(PolygonFData* p, float distance) {
    RBInteger n = p->count;
    if (n < 3) return;
    float g = -distance;
    // Each corner needs its neighbours as they were before: keep the first
    // corner and the previous one before they are overwritten.
    const PointFData first = p->points[0];
    PointFData prev = p->points[n - 1];
    for (RBInteger i = 0; i < n; ++i) {
        const PointFData cur = p->points[i];
        const PointFData next = i + 1 < n ? p->points[i + 1] : first;
        PolygonF_InsetCorner(prev.x, prev.y, cur.x, cur.y, next.x, next.y, &p->points[i], g);
        prev = cur;
    }
}

// Intersects the infinite lines through the two pairs, with no range check; out must not be null.
// Returns false for a degenerate pair or parallel lines.
bool PolygonF_LineIntersection(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x,
                               float q2y, PointFData* out) {
    if (SamePoint(p1x, p1y, p2x, p2y) || SamePoint(q1x, q1y, q2x, q2y)) return false;
    LineFrame f = FrameOf(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y);
    if (f.s1 == f.s2) return false;
    double t = f.Crossing();
    *out = {static_cast<float>(p1x + f.ux * t), static_cast<float>(p1y + f.uy * t)};
    return true;
}

// Unlike LineF_SegmentIntersection, this keeps the unit direction in Double.
bool PolygonF_LineSegmentIntersection(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                      float by2, PointFData* out) {
    return SegmentTest(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, out, false);
}

// The line meets the polygon when it crosses any edge, the closing edge included, or when it lies
// inside, which is checked with its first end point.
bool PolygonF_IntersectsLine(const PolygonFData* p, const LineFData& line) {
    RBInteger n = p->count;
    if (n <= 0) return false;
    for (RBInteger i = 0; i < n; ++i) {
        const PointFData& a = p->points[i];
        const PointFData& b = p->points[i + 1 < n ? i + 1 : 0];
        if (LineF_SegmentIntersection(line, {a.x, a.y, b.x, b.y}, nullptr)) return true;
    }
    return PolygonF_Contains(p, line.x1, line.y1);
}

// A one-corner polygon is treated as a point. Otherwise every pair of edges is tested, then each
// polygon's first corner against the other, which catches one polygon lying wholly inside the
// other.
bool PolygonF_IntersectsPolygon(const PolygonFData* p, const PolygonFData* other) {
    RBInteger n = p->count, m = other->count;
    if (m <= 0 || n <= 0) return false;
    if (n == 1) return PolygonF_Contains(other, p->points[0].x, p->points[0].y);
    if (m == 1) return PolygonF_Contains(p, other->points[0].x, other->points[0].y);
    for (RBInteger i = 0; i < n; ++i) {
        const PointFData& a1 = p->points[i];
        const PointFData& a2 = p->points[i + 1 < n ? i + 1 : 0];
        for (RBInteger j = 0; j < m; ++j) {
            const PointFData& b1 = other->points[j];
            const PointFData& b2 = other->points[j + 1 < m ? j + 1 : 0];
            if (PolygonF_LineSegmentIntersection(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, nullptr))
                return true;
        }
    }
    if (PolygonF_Contains(p, other->points[0].x, other->points[0].y)) return true;
    return PolygonF_Contains(other, p->points[0].x, p->points[0].y);
}

// The centroid sums over the closed ring are divided by six times the signed area. For
// (0,0),(1,0),(1,1),(0,1), sx = sy = 3 and the area is 1, giving (0.5, 0.5). The sums are rounded
// to Single at each step.
PointFData PolygonF_Centroid(const PolygonFData* p) {
    float sx = 0, sy = 0;
    for (RBInteger i = 0; i < p->count; ++i) {
        const PointFData& a = p->points[i];
        const PointFData& b = p->points[i + 1 < p->count ? i + 1 : 0];
        double k = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        sx = static_cast<float>(sx + k * (static_cast<double>(a.x) + b.x));
        sy = static_cast<float>(sy + k * (static_cast<double>(a.y) + b.y));
    }
    double area = -AreaSum(p);
    return {static_cast<float>(sx / (6 * area)), static_cast<float>(sy / (6 * area))};
}

// Every corner turns about (px, py) with one shared Turn.
void PolygonF_RotateAround(PolygonFData* p, float angle, float px, float py) {
    if (p->count <= 0) return;
    Turn t = TurnOf(angle);
    for (RBInteger i = 0; i < p->count; ++i) RotatePoint(&p->points[i].x, &p->points[i].y, t, px, py);
}

// Scales about the origin, not about any corner.
void PolygonF_Scale(PolygonFData* p, float dx, float dy) {
    for (RBInteger i = 0; i < p->count; ++i) {
        p->points[i].x = p->points[i].x * dx;
        p->points[i].y = p->points[i].y * dy;
    }
}

// pinPoint is a 1-based corner index, and out-of-range values change nothing. The shift ex or ey
// keeps the pinned corner's x or y fixed: mode 0 pins both, 1 only x, 2 only y, and any other mode
// neither. A negative mode casts to a huge unsigned value and pins no x. Example: pinning at x 10
// with dx 2 gives ex 10, so 10 maps to 10 and 0 maps to -10.
void PolygonF_ScalePinned(PolygonFData* p, float dx, float dy, RBInteger pinPoint, RBInteger mode) {
    if (pinPoint < 1 || pinPoint > p->count) return;
    float px = p->points[pinPoint - 1].x;
    float py = p->points[pinPoint - 1].y;
    float ex = static_cast<uint64_t>(mode) <= 1 ? px * dx - px : 0.0f;
    float ey = mode == 0 || mode == 2 ? py * dy - py : 0.0f;
    for (RBInteger i = 0; i < p->count; ++i) {
        p->points[i].x = dx * p->points[i].x - ex;
        p->points[i].y = dy * p->points[i].y - ey;
    }
}

// Returns the 1-based index of the first corner whose square of half-width tolerance contains (x,
// y), edges included, or 0 when none does.
RBInteger PolygonF_HitTestCorners(const PolygonFData* p, float x, float y, RBInteger tolerance) {
    // Every Integer tolerance converts exactly into the x87 format.
    long double t = static_cast<long double>(tolerance);
    for (RBInteger k = 0; k < p->count; ++k) {
        long double cx = p->points[k].x, cy = p->points[k].y;
        if (cx - t <= x && x <= cx + t && cy - t <= y && y <= cy + t) return k + 1;
    }
    return 0;
}

// The bounds, padded by one pixel on each side and clamped to the buffer, limit the rows and
// columns touched. For each row y, the edges' crossings of y are collected, sorted and filled in
// pairs. colour is stored as one 32-bit value per pixel, 4 bytes each from the row start.
void PolygonF_FillToBuffer(const PolygonFData* polygon, uint8_t* pixels, int32_t width, int32_t height,
                           int32_t rowBytes, uint32_t colour) {
    // A row keeps at most this many crossings, so it fills at most five spans.
    constexpr int kMaxCrossings = 10;
    RectFData b;
    if (polygon->count <= 0 || width <= 0 || height <= 0) return;
    PolygonF_BoundsBuffer(polygon, &b);
    double left = static_cast<double>(b.Left) - 1, right = static_cast<double>(b.Right) + 1;
    double top = static_cast<double>(b.Top) - 1, bottom = static_cast<double>(b.Bottom) + 1;
    const int32_t xStart = ClampedTrunc(left, width);
    // When right reaches past the buffer, or is NaN, the columns run to width.
    const int32_t xEnd = width > right ? ClampedTrunc(right, width) : width;
    int32_t yStart = ClampedTrunc(top, height);
    const int32_t yEnd = height > bottom ? ClampedTrunc(bottom, height) : height;
    // An edge crosses only rows below its upper end, so no row at or above the
    // top corner has a crossing: scanning starts below it (NaN: no such row).
    const double firstCrossingRow = std::floor(static_cast<double>(b.Top)) + 1;
    // Example: a Top of 10.5 gives a first row of 11, which lies below the padded start row of 9.
    // A Top of exactly 10 also gives 11, since Crosses needs y strictly above an edge's smaller
    // end.
    if (firstCrossingRow > yStart) yStart = firstCrossingRow < yEnd ? static_cast<int32_t>(firstCrossingRow) : yEnd;
    const PointFData* pts = polygon->points;
    const RBInteger n = polygon->count;
    for (int32_t y = yStart; y < yEnd; ++y) {
        float c[kMaxCrossings];
        int j = 0;
        // As in PolygonF_Contains, the scan starts with the closing edge from the last corner to
        // the first. Rows are sampled at whole y values.
        PointFData prev = pts[n - 1];
        for (RBInteger i = 0; i < n; ++i) {
            const PointFData& cur = pts[i];
            if (Crosses(y, cur.y, prev.y)) {
                float cx = static_cast<float>(CrossingX(y, cur, prev));
                // A NaN crossing (from NaN or infinite corners) has no place in
                // the order; crossings beyond the list's size are dropped.
                if (!std::isnan(cx) && j < kMaxCrossings) c[j++] = cx;
            }
            prev = cur;
        }
        if (j == 0) continue;
        // An insertion-style sort that steps back after each swap, which is enough for at most ten
        // values.
        for (int k = 0; k < j - 1;) {
            if (c[k] > c[k + 1]) {
                float swap = c[k];
                c[k] = c[k + 1];
                c[k + 1] = swap;
                if (k != 0) --k;
            } else {
                ++k;
            }
        }
        uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * rowBytes;
        // Fills between crossings 0 and 1, 2 and 3, and so on; an odd last crossing has no partner
        // and is ignored. Each span is cut to [xStart, xEnd].
        for (int k = 0; k + 1 < j; k += 2) {
            double a = c[k], e = c[k + 1];
            if (a >= xEnd) break;
            if (e <= xStart) continue;
            if (a < xStart) a = xStart;
            if (e > xEnd) e = xEnd;
            // Pixels run from the truncated left crossing while x < right - 1, so crossings 2.3
            // and 7.8 fill x = 2 through 6.
            for (int32_t x = static_cast<int32_t>(a); x < e - 1; ++x)
                __atomic_store_n(reinterpret_cast<uint32_t*>(row + 4 * static_cast<ptrdiff_t>(x)), colour,
                                 __ATOMIC_RELAXED);
        }
    }
}

// ---------------------------------------------------------------- lines

float LineF_Length(const LineFData& l) { return static_cast<float>(LengthOf(l.x1, l.y1, l.x2, l.y2)); }

// a's unit direction is rounded to Single after the signed distances are formed. Shared end points
// do not count as crossings.
bool LineF_SegmentIntersection(const LineFData& a, const LineFData& b, PointFData* out) {
    return SegmentTest(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, out, true);
}

// A negative zone counts as 0, and a NaN zone is kept. The point is tested against the line's thin
// parallelogram after its edges are offset by the zone.
bool LineF_Contains(const LineFData& l, float x, float y, float zone) {
    float z = zone >= 0 || std::isnan(zone) ? zone : 0.0f;
    // The thin quadrilateral beside the line. From a magnitude of 256 up a
    // widening of 0.00001 is lost in Single and the quadrilateral collapses;
    // then widen by the spacing of Singles at the largest coordinate instead.
    const float coords[4] = {l.x1, l.y1, l.x2, l.y2};
    double widen = 0.00001;
    float largest = 0;
    bool lost = false;
    for (float v : coords) {
        if (!std::isfinite(v)) continue;
        if (static_cast<float>(v + widen) == v) lost = true;
        largest = std::fmax(largest, std::fabs(v));
    }
    // At 1000, for example, 1000 + 0.00001 rounds back to 1000, so the widening becomes the Single
    // spacing there, 2^-14.
    if (lost) widen = static_cast<double>(std::nextafter(largest, std::numeric_limits<float>::infinity())) - largest;
    PointFData corners[4] = {
        {l.x1, l.y1},
        {l.x2, l.y2},
        {static_cast<float>(l.x2 + widen), static_cast<float>(l.y2 + widen)},
        {static_cast<float>(l.x1 + widen), static_cast<float>(l.y1 + widen)},
    };
    // The shape borrows the stack corners, and PolygonF_Inset only rewrites them in place, so
    // nothing is grown or freed.
    PolygonFData zoneShape = {4, 4, corners, nullptr};
    PolygonF_Inset(&zoneShape, -z);
    return PolygonF_Contains(&zoneShape, x, y);
}

// Both ends rotate about (px, py) with the same Turn.
void LineF_RotateAround(LineFData* l, float angle, float px, float py) {
    Turn t = TurnOf(angle);
    RotatePoint(&l->x1, &l->y1, t, px, py);
    RotatePoint(&l->x2, &l->y2, t, px, py);
}

// Shifts both ends by distance along the normal (dy, -dx)/length: (0,0)-(10,0) with distance 2
// becomes (0,-2)-(10,-2).
LineFData LineF_MakeParallel(const LineFData& l, float distance) {
    float length = LineF_Length(l);
    float ox = (l.y2 - l.y1) * distance / length;
    float oy = (l.x1 - l.x2) * distance / length;
    return {l.x1 + ox, l.y1 + oy, l.x2 + ox, l.y2 + oy};
}

// Moves each end outward by amount along the line: (0,0)-(10,0) with amount 5 gives (-5,0)-(15,0).
// For a zero-length line it returns false and out is not written.
bool LineF_ExtendLine(const LineFData& l, float amount, LineFData* out) {
    double length = LengthOf(l.x1, l.y1, l.x2, l.y2);
    float k = static_cast<float>(amount / length);
    if (length == 0) return false;
    *out = {l.x1 + (l.x1 - l.x2) * k, l.y1 + (l.y1 - l.y2) * k, l.x2 + (l.x2 - l.x1) * k, l.y2 + (l.y2 - l.y1) * k};
    return true;
}

// amount = -(1 - portion) * length / 2, so the result is portion times as long about the same
// midpoint. For example, length 10 with portion 0.5 pulls each end in by 2.5.
bool LineF_ExtendLineByRatio(const LineFData& l, float portion, LineFData* out) {
    double length = LengthOf(l.x1, l.y1, l.x2, l.y2);
    return LineF_ExtendLine(l, static_cast<float>(-((1.0 - portion) * (length * 0.5))), out);
}
