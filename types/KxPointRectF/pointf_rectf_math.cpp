/*
 * Pure arithmetic on the PointFData and RectFData records; the PointF and RectF methods pass
 * records in and store the results. Point functions rotate, measure and clamp in Single. Rotation
 * widens to Double only for the trigonometry and the final sums. Rectangle functions order edges,
 * test emptiness, inset, hit-test a box or its inscribed ellipse, merge and measure. No function
 * keeps state, and every function except OrderedRectF takes the edges as given.
 */
#include "pointf_rectf_math.h"

#include <cmath>

// Rotates the offset from around by the angle; at 90 degrees, p (1, 0) about (0, 0) gives about
// (0, 1), because cos is close to 0 and sin is 1.
PointFData RotatePointF(PointFData p, float angle, PointFData around) {
    // The angle goes through Single once, so the result matches a Single
    // radian value handed to the trigonometry.
    double r = static_cast<double>(angle) * 3.141592653589793 / 180.0;
    r = static_cast<double>(static_cast<float>(r));
    double c = std::cos(r), s = std::sin(r);
    float dx = p.x - around.x;
    float dy = p.y - around.y;
    // The offsets stay Single but are multiplied by the Double cosine and sine, so each sum is
    // formed in Double and rounded to Single once.
    double px = around.x, py = around.y;
    return {static_cast<float>(px + dx * c - dy * s), static_cast<float>(py + dx * s + dy * c)};
}

// Entirely in Single, so very large offsets overflow their squares to infinity.
float DistancePointF(PointFData a, PointFData b) {
    float dy = a.y - b.y;
    float dx = a.x - b.x;
    return std::sqrt(dy * dy + dx * dx);
}

PointFData ClampPointF(PointFData p, float minimum, float maximum) {
    // A NaN coordinate fails both tests and passes through unchanged; with minimum 5 and maximum
    // 1, a value of 3 gives 5 and a value of 7 gives 1.
    auto clamp = [&](float c) { return c < minimum ? minimum : c > maximum ? maximum : c; };
    return {clamp(p.x), clamp(p.y)};
}

// OrderedRectF(10, 2, 4, 8) gives Left 4, Top 2, Right 10, Bottom 8.
RectFData OrderedRectF(float x1, float y1, float x2, float y2) {
    // A NaN comparison takes the second point.
    return {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 > x2 ? x1 : x2, y1 > y2 ? y1 : y2};
}

// Zero width counts as empty; a NaN edge fails both tests, so that rectangle is not empty.
bool IsEmptyRectF(const RectFData& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

RectFData InsetRectF(RectFData r, float x, float y) {
    r.Left += x;
    r.Right -= x;
    r.Top += y;
    r.Bottom -= y;
    // Insetting 0, 0, 10, 10 by (5, 5) leaves 5, 5, 5, 5, which is empty, so zeros come back.
    return IsEmptyRectF(r) ? RectFData{0, 0, 0, 0} : r;
}

bool ContainsRectF(const RectFData& r, float x, float y) {
    // The edges are inclusive, and an inverted rectangle contains no point.
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

bool EllipseContainsRectF(const RectFData& r, float x, float y) {
    float a = (r.Right - r.Left) * 0.5f;
    float b = (r.Bottom - r.Top) * 0.5f;
    // A flat or inverted rectangle has no ellipse.
    if (a <= 0 || b <= 0) return false;
    float u = x - (r.Left + a);
    float v = y - (r.Top + b);
    // Rect 0, 0, 4, 2 with point (4, 1): u is 2 and v is 0, so the sum 4/4 is 1, which counts as
    // inside.
    double u2 = u * u, v2 = v * v;
    double a2 = static_cast<double>(a) * a, b2 = static_cast<double>(b) * b;
    return u2 / a2 + v2 / b2 <= 1.0;
}

RectFData UnionRectF(const RectFData& a, const RectFData& b) {
    // An empty operand still widens the result; a union with 0, 0, 0, 0 pulls Left and Top to 0.
    auto lo = [](float p, float q) { return q < p ? q : p; };
    auto hi = [](float p, float q) { return q > p ? q : p; };
    return {lo(a.Left, b.Left), lo(a.Top, b.Top), hi(a.Right, b.Right), hi(a.Bottom, b.Bottom)};
}

// If exactly one span is inverted, the area is negative.
float AreaRectF(const RectFData& r) { return (r.Right - r.Left) * (r.Bottom - r.Top); }
