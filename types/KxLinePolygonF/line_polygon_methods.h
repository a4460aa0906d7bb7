// The Xojo-visible functions of LineF and PolygonF, and the plug-in's host
// slots. Each function gets the Xojo object first.
#pragma once

#include "line_polygon_geometry.h"

// Class definitions that LineOf and PolygonOf pass to ClassData to find each object's record.
extern REALclassDefinition LineFClass;
extern REALclassDefinition PolygonFClass;

// Fills the host slots for a host of `version` and clears the cached class
// references.
void LoadHostSlots(double version);

// ---- LineF ----
REALobject Line_Clone(REALobject self, RBInteger param);
// Sets the line to (0, 0)-(0, 0).
void Line_Constructor(REALobject self);
void Line_ConstructorCoordinates(REALobject self, float x1, float y1, float x2, float y2);
// Leaves the line unchanged if either point is nil.
void Line_ConstructorPoints(REALobject self, REALobject pt1, REALobject pt2);
bool Line_Contains(REALobject self, float x, float y, float zone);
bool Line_ContainsPoint(REALobject self, REALobject pt, float zone);
void Line_Draw(REALobject self, REALobject g);
float Line_Length(REALobject self);
// The same test as IntersectsAt, without an output point.
bool Line_Intersects(REALobject self, REALobject ln);
// pt receives the crossing only when the result is true.
bool Line_IntersectsAt(REALobject self, REALobject ln, REALobject pt);
void Line_Rotate(REALobject self, float angle, REALobject rotateAroundPoint);
REALobject Line_MakeParallel(REALobject self, float distance);
REALobject Line_GetCenter(REALobject self);
// Nil when the line cannot be extended, for example at zero length.
REALobject Line_ExtendLine(REALobject self, float amount);
REALobject Line_ExtendLineByRatio(REALobject self, float portion);

// ---- PolygonF ----
void Polygon_DefaultConstructor(REALobject self);
// Frees the corner block.
void Polygon_Destructor(REALobject self);
REALobject Polygon_Clone(REALobject self, RBInteger param);
void Polygon_Constructor(REALobject self);
// A nil rect leaves the polygon unchanged.
void Polygon_ConstructorRect(REALobject self, REALobject r);
void Polygon_AddPoint(REALobject self, REALobject pt);
void Polygon_Add(REALobject self, float x, float y);
void Polygon_Offset(REALobject self, float dx, float dy);
void Polygon_OffsetPoint(REALobject self, REALobject pt);
void Polygon_Inset(REALobject self, float distance);
// A new RectF with the corners' bounds, or nil when that class is unavailable.
REALobject PolygonF_Bounds(REALobject self);
bool Polygon_Contains(REALobject self, float x, float y);
bool Polygon_ContainsPoint(REALobject self, REALobject pt);
float Polygon_Area(REALobject self);
void Polygon_Draw(REALobject self, REALobject g);
void Polygon_DrawPath(REALobject self, REALobject g);
void Polygon_Fill(REALobject self, REALobject g);
void Polygon_Rotate(REALobject self, float angle);
// The corner is numbered from 1; an out-of-range number does nothing.
void Polygon_RotateCorner(REALobject self, float angle, RBInteger rotateAroundCorner);
void Polygon_RotatePoint(REALobject self, float angle, REALobject rotateAroundPoint);
void Polygon_Scale(REALobject self, float dx, float dy);
void Polygon_ScalePinned(REALobject self, float dx, float dy, RBInteger pinPoint, RBInteger mode);
RBInteger Polygon_HitTestCorners(REALobject self, float x, float y, RBInteger tolerance);
// Returns a copy moved to the origin and writes the applied shift into outOffSet.
REALobject Polygon_VecNorm(REALobject self, REALobject outOffSet);
bool Polygon_IntersectsLine(REALobject self, REALobject line);
bool Polygon_IntersectsPolygon(REALobject self, REALobject poly);
// Corners are numbered from 1, and reads outside the range give 0.
float Polygon_PointX(REALobject self, RBInteger index);
void Polygon_SetPointX(REALobject self, RBInteger index, float value);
float Polygon_PointY(REALobject self, RBInteger index);
void Polygon_SetPointY(REALobject self, RBInteger index, float value);
REALobject Polygon_FindCentroid(REALobject self);
