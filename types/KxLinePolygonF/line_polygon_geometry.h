// Geometry of lines and polygons over their plain records. Nothing here
// touches the host.
#pragma once

#include <cstddef>

#include "types/polygonf_data.h"

// Instance data of LineF; the host reads and writes the fields directly.
struct LineFData {
    float x1;
    float y1;
    float x2;
    float y2;
};
static_assert(offsetof(LineFData, x1) == 0);
static_assert(offsetof(LineFData, y1) == 4);
static_assert(offsetof(LineFData, x2) == 8);
static_assert(offsetof(LineFData, y2) == 12);
static_assert(sizeof(LineFData) == 16);

constexpr RBInteger kPolygonGrowth = 10;

// ---- Polygon record ----
// A new corner block of kPolygonGrowth corners; on allocation failure the
// polygon is empty with no block, and Add grows it from there.
void PolygonF_Init(PolygonFData* p);
void PolygonF_Free(PolygonFData* p);
// Appends a corner; false (and the polygon unchanged) when the block cannot grow.
bool PolygonF_Add2(PolygonFData* p, float x, float y);

// ---- Polygon geometry ----
void PolygonF_BoundsBuffer(const PolygonFData* p, RectFData* bounds);
bool PolygonF_Contains(const PolygonFData* p, float x, float y);
float PolygonF_Area(const PolygonFData* p);
void PolygonF_Inset(PolygonFData* p, float distance);
void PolygonF_InsetCorner(float a, float b, float c, float d, float e, float f, PointFData* out, float g);
bool PolygonF_LineIntersection(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x,
                               float q2y, PointFData* out);
bool PolygonF_LineSegmentIntersection(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                      float by2, PointFData* out);
bool PolygonF_IntersectsLine(const PolygonFData* p, const LineFData& line);
bool PolygonF_IntersectsPolygon(const PolygonFData* p, const PolygonFData* other);
PointFData PolygonF_Centroid(const PolygonFData* p);
// Rotates every corner by `angle` degrees around (px, py).
void PolygonF_RotateAround(PolygonFData* p, float angle, float px, float py);
void PolygonF_Scale(PolygonFData* p, float dx, float dy);
void PolygonF_ScalePinned(PolygonFData* p, float dx, float dy, RBInteger pinPoint, RBInteger mode);
RBInteger PolygonF_HitTestCorners(const PolygonFData* p, float x, float y, RBInteger tolerance);

PolygonFFillRoutine PolygonF_FillToBuffer;

// ---- Lines ----
float LineF_Length(const LineFData& l);
// The segment test with this line as A, the unit direction rounded to Single
// once the signed distances are formed.
bool LineF_SegmentIntersection(const LineFData& a, const LineFData& b, PointFData* out);
bool LineF_Contains(const LineFData& l, float x, float y, float zone);
void LineF_RotateAround(LineFData* l, float angle, float px, float py);
LineFData LineF_MakeParallel(const LineFData& l, float distance);
// False for a line of zero length.
bool LineF_ExtendLine(const LineFData& l, float amount, LineFData* out);
bool LineF_ExtendLineByRatio(const LineFData& l, float portion, LineFData* out);
