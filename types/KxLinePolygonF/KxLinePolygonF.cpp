// LineF and PolygonF: single-precision lines and polygons. PointF and RectF
// come from another plug-in, bound by name at run time.
#include "methods.h"
#include "sdk/plugin_frame.h"

namespace {

constexpr uint32_t F = kConsoleSafeMemberFlags;

#define KX_METHOD(fn, decl) {(REALproc)(fn), nullptr, decl, F, 0, nullptr}
#define KX_FIELD(name, field)                                                                                     \
    {nullptr, name, "Single", F, REALstandardGetter, REALstandardSetter, offsetof(LineFData, field), nullptr, 0, \
     nullptr, 0, nullptr}

const REALproperty LineFProperties[] = {
    KX_FIELD("x1", x1),
    KX_FIELD("y1", y1),
    KX_FIELD("x2", x2),
    KX_FIELD("y2", y2),
    {nullptr, "Clone", "LineF", F, (REALproc)Line_Clone, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

const REALmethodDefinition LineFMethods[] = {
    KX_METHOD(Line_Constructor, "Constructor()"),
    KX_METHOD(Line_ConstructorCoordinates, "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)"),
    KX_METHOD(Line_ConstructorPoints, "Constructor(pt1 as PointF,pt2 as PointF)"),
    KX_METHOD(Line_Contains, "Contains(x as Single,y as Single,zone as Single) as Boolean"),
    KX_METHOD(Line_ContainsPoint, "Contains(pt as PointF,zone as Single) as Boolean"),
    {(REALproc)Line_Draw, nullptr, "Draw(g as Graphics)", 0, 0, nullptr},
    KX_METHOD(Line_Length, "Length() as Single"),
    KX_METHOD(Line_Intersects, "Intersects(ln as LineF) as Boolean"),
    KX_METHOD(Line_IntersectsAt, "Intersects(ln as LineF,pt as PointF) as Boolean"),
    KX_METHOD(Line_Rotate, "Rotate(angle as Single,rotateAroundPoint as PointF)"),
    KX_METHOD(Line_MakeParallel, "MakeParallel(distance as Single) as LineF"),
    KX_METHOD(Line_GetCenter, "GetCenter() as PointF"),
    KX_METHOD(Line_ExtendLine, "ExtendLine(amount as Single) as LineF"),
    KX_METHOD(Line_ExtendLineByRatio, "ExtendLineByRatio(portion as Single) as LineF"),
};

const REALproperty PolygonFProperties[] = {
    {nullptr, "CornerCount", "Integer", F, REALstandardGetter, nullptr, offsetof(PolygonFData, count), nullptr, 0,
     nullptr, 0, nullptr},
    {nullptr, "Clone", "PolygonF", F, (REALproc)Polygon_Clone, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

const REALmethodDefinition PolygonFMethods[] = {
    KX_METHOD(Polygon_Constructor, "Constructor()"),
    KX_METHOD(Polygon_ConstructorRect, "Constructor(r as RectF)"),
    KX_METHOD(Polygon_AddPoint, "Add(pt as PointF)"),
    KX_METHOD(Polygon_Add, "Add(x as Single,y as Single)"),
    KX_METHOD(Polygon_Offset, "Offset(dx as Single, dy as Single)"),
    KX_METHOD(Polygon_OffsetPoint, "Offset(pt as PointF)"),
    KX_METHOD(Polygon_Inset, "Inset(distance as Single)"),
    KX_METHOD(Polygon_Bounds, "Bounds() as RectF"),
    KX_METHOD(Polygon_Contains, "Contains(x as Single, y as Single) as Boolean"),
    KX_METHOD(Polygon_ContainsPoint, "Contains(pt as PointF) as Boolean"),
    KX_METHOD(Polygon_Area, "Area() as Single"),
    KX_METHOD(Polygon_Draw, "Draw(g as Graphics)"),
    KX_METHOD(Polygon_DrawPath, "DrawPath(g as Graphics)"),
    KX_METHOD(Polygon_Fill, "Fill(g as Graphics)"),
    KX_METHOD(Polygon_Rotate, "Rotate(angle as Single)"),
    KX_METHOD(Polygon_RotateCorner, "Rotate(angle as Single,rotateAroundCorner as Integer)"),
    KX_METHOD(Polygon_RotatePoint, "Rotate(angle as Single,rotateAroundPoint as PointF)"),
    KX_METHOD(Polygon_Scale, "Scale(dx as Single,dy as Single)"),
    KX_METHOD(Polygon_ScalePinned, "Scale(dx as Single,dy as Single,pinPoint as Integer,mode as Integer)"),
    KX_METHOD(Polygon_HitTestCorners, "HitTestCorners(x as Single,y as Single, tolerance as Integer) as Integer"),
    KX_METHOD(Polygon_VecNorm, "VecNorm(outOffSet as PointF) as PolygonF"),
    KX_METHOD(Polygon_IntersectsLine, "Intersects(line as LineF) as Boolean"),
    KX_METHOD(Polygon_IntersectsPolygon, "Intersects(poly as PolygonF) as Boolean"),
    {(REALproc)Polygon_PointX, (REALproc)Polygon_SetPointX, "PointX(index as Integer) as Single", F, 0, nullptr},
    {(REALproc)Polygon_PointY, (REALproc)Polygon_SetPointY, "PointY(index as Integer) as Single", F, 0, nullptr},
    KX_METHOD(Polygon_FindCentroid, "FindCentroid() as PointF"),
};

#undef KX_METHOD
#undef KX_FIELD

}  // namespace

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

void PluginEntry() {
    LoadHostSlots(REALGetRBVersion());
    SetClassConsoleSafe(&LineFClass);
    REALRegisterClass(&LineFClass);
    SetClassConsoleSafe(&PolygonFClass);
    REALRegisterClass(&PolygonFClass);
}
