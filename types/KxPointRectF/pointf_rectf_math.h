// The arithmetic of PointF and RectF on their records. Where the order and
// precision of the operations matter, each function keeps them: Single unless
// a step widens to Double.
#pragma once

#include "types/pointf_rectf_data.h"

PointFData RotatePointF(PointFData p, float angle, PointFData around);
float DistancePointF(PointFData a, PointFData b);
PointFData ClampPointF(PointFData p, float minimum, float maximum);

// The four-number constructor: the only place that orders the edges.
RectFData OrderedRectF(float x1, float y1, float x2, float y2);
bool IsEmptyRectF(const RectFData& r);
// Inset by (x, y); a rectangle made empty collapses to all zeros.
RectFData InsetRectF(RectFData r, float x, float y);
bool ContainsRectF(const RectFData& r, float x, float y);
bool EllipseContainsRectF(const RectFData& r, float x, float y);
RectFData UnionRectF(const RectFData& a, const RectFData& b);
float AreaRectF(const RectFData& r);
