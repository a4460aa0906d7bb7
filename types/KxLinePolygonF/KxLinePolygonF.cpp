// LineF and PolygonF: single-precision lines and polygons. PointF and RectF
// come from another plug-in, bound by name at run time.
#include "line_polygon_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// Console-safe member flags, given to every member below except Line_Draw.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// The four end coordinates are plain Single fields of LineFData. Clone has a getter only and
// returns a copy of the line.
const REALproperty LineFProperties[] = {
    KX_FIELD_PROPERTY("x1", "Single", LineFData, x1, F),
    KX_FIELD_PROPERTY("y1", "Single", LineFData, y1, F),
    KX_FIELD_PROPERTY("x2", "Single", LineFData, x2, F),
    KX_FIELD_PROPERTY("y2", "Single", LineFData, y2, F),
    KX_ACCESSOR_PROPERTY("Clone", "LineF", Line_Clone, nullptr, F),
};

// Overloads such as Contains and Intersects share a name and are told apart by their parameter
// lists.
const REALmethodDefinition LineFMethods[] = {
    KX_METHOD(Line_Constructor, "Constructor()", F),
    KX_METHOD(Line_ConstructorCoordinates, "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", F),
    KX_METHOD(Line_ConstructorPoints, "Constructor(pt1 as PointF,pt2 as PointF)", F),
    KX_METHOD(Line_Contains, "Contains(x as Single,y as Single,zone as Single) as Boolean", F),
    KX_METHOD(Line_ContainsPoint, "Contains(pt as PointF,zone as Single) as Boolean", F),
    KX_METHOD(Line_Draw, "Draw(g as Graphics)", 0),
    KX_METHOD(Line_Length, "Length() as Single", F),
    KX_METHOD(Line_Intersects, "Intersects(ln as LineF) as Boolean", F),
    KX_METHOD(Line_IntersectsAt, "Intersects(ln as LineF,pt as PointF) as Boolean", F),
    KX_METHOD(Line_Rotate, "Rotate(angle as Single,rotateAroundPoint as PointF)", F),
    KX_METHOD(Line_MakeParallel, "MakeParallel(distance as Single) as LineF", F),
    KX_METHOD(Line_GetCenter, "GetCenter() as PointF", F),
    KX_METHOD(Line_ExtendLine, "ExtendLine(amount as Single) as LineF", F),
    KX_METHOD(Line_ExtendLineByRatio, "ExtendLineByRatio(portion as Single) as LineF", F),
};

// CornerCount is read-only: REALstandardGetter reads the count field at its offset in
// PolygonFData, and no setter is given.
const REALproperty PolygonFProperties[] = {
    {nullptr, "CornerCount", "Integer", F, REALstandardGetter, nullptr, offsetof(PolygonFData, count), nullptr, 0,
     nullptr, 0, nullptr},
    KX_ACCESSOR_PROPERTY("Clone", "PolygonF", Polygon_Clone, nullptr, F),
};

// PointX and PointY are assignable methods, each pairing a getter with a setter under one
// declaration, so a corner coordinate can be both read and written by index.
const REALmethodDefinition PolygonFMethods[] = {
    KX_METHOD(Polygon_Constructor, "Constructor()", F),
    KX_METHOD(Polygon_ConstructorRect, "Constructor(r as RectF)", F),
    KX_METHOD(Polygon_AddPoint, "Add(pt as PointF)", F),
    KX_METHOD(Polygon_Add, "Add(x as Single,y as Single)", F),
    KX_METHOD(Polygon_Offset, "Offset(dx as Single, dy as Single)", F),
    KX_METHOD(Polygon_OffsetPoint, "Offset(pt as PointF)", F),
    KX_METHOD(Polygon_Inset, "Inset(distance as Single)", F),
    KX_METHOD(PolygonF_Bounds, "Bounds() as RectF", F),
    KX_METHOD(Polygon_Contains, "Contains(x as Single, y as Single) as Boolean", F),
    KX_METHOD(Polygon_ContainsPoint, "Contains(pt as PointF) as Boolean", F),
    KX_METHOD(Polygon_Area, "Area() as Single", F),
    KX_METHOD(Polygon_Draw, "Draw(g as Graphics)", F),
    KX_METHOD(Polygon_DrawPath, "DrawPath(g as Graphics)", F),
    KX_METHOD(Polygon_Fill, "Fill(g as Graphics)", F),
    KX_METHOD(Polygon_Rotate, "Rotate(angle as Single)", F),
    KX_METHOD(Polygon_RotateCorner, "Rotate(angle as Single,rotateAroundCorner as Integer)", F),
    KX_METHOD(Polygon_RotatePoint, "Rotate(angle as Single,rotateAroundPoint as PointF)", F),
    KX_METHOD(Polygon_Scale, "Scale(dx as Single,dy as Single)", F),
    KX_METHOD(Polygon_ScalePinned, "Scale(dx as Single,dy as Single,pinPoint as Integer,mode as Integer)", F),
    KX_METHOD(Polygon_HitTestCorners, "HitTestCorners(x as Single,y as Single, tolerance as Integer) as Integer", F),
    KX_METHOD(Polygon_VecNorm, "VecNorm(outOffSet as PointF) as PolygonF", F),
    KX_METHOD(Polygon_IntersectsLine, "Intersects(line as LineF) as Boolean", F),
    KX_METHOD(Polygon_IntersectsPolygon, "Intersects(poly as PolygonF) as Boolean", F),
    KX_ASSIGNABLE_METHOD(Polygon_PointX, Polygon_SetPointX, "PointX(index as Integer) as Single", F),
    KX_ASSIGNABLE_METHOD(Polygon_PointY, Polygon_SetPointY, "PointY(index as Integer) as Single", F),
    KX_METHOD(Polygon_FindCentroid, "FindCentroid() as PointF", F),
};

#undef KX_METHOD
#undef KX_FIELD

}  // namespace

// LineF names no constructor or destructor proc, unlike PolygonF below.
REALclassDefinition LineFClass = {
    .version = kCurrentREALControlVersion,
    .name = "LineF",
    .dataSize = sizeof(LineFData),
    .properties = LineFProperties,
    .propertyCount = CountOf(LineFProperties),
    .methods = LineFMethods,
    .methodCount = CountOf(LineFMethods),
    .interfaces = "",
};

// A PolygonF record holds a heap block of corners (see PolygonF_Init and PolygonF_Free). The class
// names a default constructor and a destructor proc alongside its Constructor methods.
REALclassDefinition PolygonFClass = {
    .version = kCurrentREALControlVersion,
    .name = "PolygonF",
    .dataSize = sizeof(PolygonFData),
    .constructor = (REALproc)Polygon_DefaultConstructor,
    .destructor = (REALproc)Polygon_Destructor,
    .properties = PolygonFProperties,
    .propertyCount = CountOf(PolygonFProperties),
    .methods = PolygonFMethods,
    .methodCount = CountOf(PolygonFMethods),
    .interfaces = "",
};

// The host version is passed to LoadHostSlots before either class is registered. Each class is
// marked console-safe just before its own registration.
void PluginEntry() {
    LoadHostSlots(REALGetRBVersion());
    SetClassConsoleSafe(&LineFClass);
    REALRegisterClass(&LineFClass);
    SetClassConsoleSafe(&PolygonFClass);
    REALRegisterClass(&PolygonFClass);
}
