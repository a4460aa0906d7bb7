// KxPointRectF: the class definitions, the cached class references, the host
// slots and the functions its tables register.
#pragma once

#include "types/host_slots.h"
#include "types/pointf_rectf_data.h"

// PointOf and RectOf pass these tables to ClassData to reach an object's record.
extern REALclassDefinition PointFClass;
extern REALclassDefinition RectFClass;
// NewPointF and NewRectF create their new instances through these references.
extern REALclassRef gPointRef;
extern REALclassRef gRectRef;

// PointFConvert needs KBuildString, KAddString, KUnlockString and KStr, and returns nil while any
// of them is unset.
extern BuildStringProc KBuildString;
extern StringProc KLockString;
extern StringProc KUnlockString;
extern AddStringProc KAddString;
// DrawWith binds Graphics methods through this loader; without it, BindGraphicsSlot yields nil and
// nothing is drawn.
extern LoadObjectMethodProc KLoadObjectMethod;
extern LoadGlobalMethodProc KLoadGlobalMethod;
extern StrProc KStr;
// Filled by the first Draw or Fill that has a Graphics, then reused for every later call.
extern GraphicsRectProc KGraphicsFillRect;
extern GraphicsRectProc KGraphicsDrawRect;

REALobject PointFCloneGetter(REALobject self, RBInteger param);
void PointFConstructor(REALobject self);
void PointFConstructorXY(REALobject self, float x, float y);
REALobject PointFAdd(REALobject self, REALobject rval);
REALobject PointFSubtract(REALobject self, REALobject rval);
REALstring PointFConvert(REALobject self);
REALobject PointFNegate(REALobject self);
// The angle is in degrees, and the point is rotated in place.
void PointFRotate(REALobject self, float angle, REALobject rotateAroundPoint);
float PointFDistance(REALobject self, REALobject p);
void PointFSet(REALobject self, float x, float y);
bool PointFEqual(REALobject self, REALobject v);
void PointFClamp(REALobject self, float minimum, float maximum);

void RectFClassConstructor(REALobject self);
float RectFWidthGetter(REALobject self, RBInteger param);
// The Width and Height setters move only Right or Bottom.
void RectFWidthSetter(REALobject self, RBInteger param, float value);
float RectFHeightGetter(REALobject self, RBInteger param);
void RectFHeightSetter(REALobject self, RBInteger param, float value);
REALobject RectFCloneGetter(REALobject self, RBInteger param);
void RectFConstructor(REALobject self);
// The edge constructor orders its corners; the points constructor does not.
void RectFConstructorEdges(REALobject self, float x1, float y1, float x2, float y2);
void RectFConstructorPoints(REALobject self, REALobject p1, REALobject p2);
void RectFOffset(REALobject self, float dx, float dy);
void RectFInset(REALobject self, float x, float y);
bool RectFContainsXY(REALobject self, float x, float y);
bool RectFContainsPoint(REALobject self, REALobject pt);
bool RectFEllipseContainsXY(REALobject self, float x, float y);
bool RectFEllipseContainsPoint(REALobject self, REALobject pt);
bool RectFIsEmpty(REALobject self);
REALobject RectFUnion(REALobject self, REALobject r2);
bool RectFEqual(REALobject self, REALobject r2);
float RectFArea(REALobject self);
// Both truncate the edges to Integer before calling the Graphics.
void RectFDraw(REALobject self, REALobject g);
void RectFFill(REALobject self, REALobject g);
