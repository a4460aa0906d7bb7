// KxPointRectF: the single-precision value classes PointF and RectF.
#include "pointf_rectf_methods.h"
#include "sdk/plugin_frame.h"

// Global references, separate from the file-local ones in the LineF and PolygonF plug-in.
// PluginEntry clears them.
REALclassRef gPointRef = nullptr;
REALclassRef gRectRef = nullptr;

// Host entry points fetched by PluginEntry before either class is registered.
BuildStringProc KBuildString = nullptr;
StringProc KLockString = nullptr;
StringProc KUnlockString = nullptr;
AddStringProc KAddString = nullptr;
LoadObjectMethodProc KLoadObjectMethod = nullptr;
LoadGlobalMethodProc KLoadGlobalMethod = nullptr;
StrProc KStr = nullptr;
GraphicsRectProc KGraphicsFillRect = nullptr;
GraphicsRectProc KGraphicsDrawRect = nullptr;

namespace {

// The same member flags are applied to every property and method of both classes.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// x and y map straight onto the PointFData fields. Clone has only a getter.
const REALproperty PointFProperties[] = {
    KX_FIELD_PROPERTY("x", "Single", PointFData, x, F),
    KX_FIELD_PROPERTY("y", "Single", PointFData, y, F),
    KX_ACCESSOR_PROPERTY("Clone", "PointF", PointFCloneGetter, nullptr, F),
};

const REALmethodDefinition PointFMethods[] = {
    KX_METHOD(PointFConstructor, "Constructor()", F),
    KX_METHOD(PointFConstructorXY, "Constructor(x as Single,y as Single)", F),
    KX_METHOD(PointFAdd, "Operator_Add(rval as PointF) as PointF", F),
    KX_METHOD(PointFSubtract, "Operator_Subtract(rval as PointF) as PointF", F),
    KX_METHOD(PointFConvert, "Operator_Convert() as String", F),
    KX_METHOD(PointFNegate, "Operator_Negate() as PointF", F),
    KX_METHOD(PointFRotate, "Rotate(angle as Single,rotateAroundPoint as PointF)", F),
    KX_METHOD(PointFDistance, "Distance(p as PointF) as Single", F),
    KX_METHOD(PointFSet, "Set(x as Single,y as Single)", F),
    KX_METHOD(PointFEqual, "Equal(v as PointF) as Boolean", F),
    KX_METHOD(PointFClamp, "Clamp(minimum as Single, maximum as Single)", F),
};

// The four edges are stored fields. Width and Height are worked out through accessors that also
// accept assignment, and Clone is read-only.
const REALproperty RectFProperties[] = {
    KX_FIELD_PROPERTY("Left", "Single", RectFData, Left, F),
    KX_FIELD_PROPERTY("Top", "Single", RectFData, Top, F),
    KX_FIELD_PROPERTY("Right", "Single", RectFData, Right, F),
    KX_FIELD_PROPERTY("Bottom", "Single", RectFData, Bottom, F),
    KX_ACCESSOR_PROPERTY("Width", "Single", RectFWidthGetter, RectFWidthSetter, F),
    KX_ACCESSOR_PROPERTY("Height", "Single", RectFHeightGetter, RectFHeightSetter, F),
    KX_ACCESSOR_PROPERTY("Clone", "RectF", RectFCloneGetter, nullptr, F),
};

#undef KX_FIELD

const REALmethodDefinition RectFMethods[] = {
    KX_METHOD(RectFConstructor, "Constructor()", F),
    KX_METHOD(RectFConstructorEdges, "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", F),
    KX_METHOD(RectFConstructorPoints, "Constructor(p1 as PointF,p2 as PointF)", F),
    KX_METHOD(RectFOffset, "Offset(dx as Single, dy as Single)", F),
    KX_METHOD(RectFInset, "Inset(x as Single, y as Single)", F),
    KX_METHOD(RectFContainsXY, "Contains(x as Single, y as Single) as Boolean", F),
    KX_METHOD(RectFContainsPoint, "Contains(pt as PointF) as Boolean", F),
    KX_METHOD(RectFEllipseContainsXY, "EllipseContains(x as Single, y as Single) as Boolean", F),
    KX_METHOD(RectFEllipseContainsPoint, "EllipseContains(pt as PointF) as Boolean", F),
    KX_METHOD(RectFIsEmpty, "IsEmpty() as Boolean", F),
    KX_METHOD(RectFUnion, "Union(r2 as RectF) as RectF", F),
    KX_METHOD(RectFEqual, "Equal(r2 as RectF) as Boolean", F),
    KX_METHOD(RectFArea, "Area() as Single", F),
    KX_METHOD(RectFDraw, "Draw(g as Graphics)", F),
    KX_METHOD(RectFFill, "Fill(g as Graphics)", F),
};

}  // namespace

// Because dataSize is sizeof(PointFData), REALGetPluginData on a PointF returns this record. The
// LineF and PolygonF code reads and writes it as PointFData.
REALclassDefinition PointFClass = {
    .version = kCurrentREALControlVersion,
    .name = "PointF",
    .dataSize = sizeof(PointFData),
    .properties = PointFProperties,
    .propertyCount = CountOf(PointFProperties),
    .methods = PointFMethods,
    .methodCount = CountOf(PointFMethods),
};

// Unlike PointF, RectF names a class constructor proc.
REALclassDefinition RectFClass = {
    .version = kCurrentREALControlVersion,
    .name = "RectF",
    .dataSize = sizeof(RectFData),
    .constructor = (REALproc)RectFClassConstructor,
    .properties = RectFProperties,
    .propertyCount = CountOf(RectFProperties),
    .methods = RectFMethods,
    .methodCount = CountOf(RectFMethods),
};

// The slots are filled before the classes are registered, so methods called after registration
// find them set.
void PluginEntry() {
    double version = REALGetRBVersion();
    KBuildString = HostEntry<BuildStringProc>("REALBuildString");
    KLockString = HostEntry<StringProc>("REALLockString");
    KUnlockString = HostEntry<StringProc>("REALUnlockString");
    KAddString = HostEntry<AddStringProc>("RuntimeAddString");
    KLoadObjectMethod = HostEntry<LoadObjectMethodProc>("REALLoadObjectMethod");
    KLoadGlobalMethod = HostEntry<LoadGlobalMethodProc>("REALLoadGlobalMethod");
    // KStr is first resolved by declaration. Only on hosts that bind Graphics by name does a nil
    // result fall back to the StringStr entry.
    KStr = KLoadGlobalMethod ? reinterpret_cast<StrProc>(KLoadGlobalMethod(nullptr, kStrDeclaration)) : nullptr;
    // On declaration-binding hosts the rect drawing slots stay nil here.
    if (BindsGraphicsByDeclaration(version)) {
        KGraphicsFillRect = nullptr;
        KGraphicsDrawRect = nullptr;
    } else {
        KGraphicsFillRect = HostEntry<GraphicsRectProc>("RuntimeGraphicsFillRect");
        KGraphicsDrawRect = HostEntry<GraphicsRectProc>("RuntimeGraphicsDrawRect");
        if (!KStr) KStr = HostEntry<StrProc>("StringStr");
    }
    gRectRef = nullptr;
    gPointRef = nullptr;
    // Each class is marked console-safe before it is registered.
    SetClassConsoleSafe(&PointFClass);
    REALRegisterClass(&PointFClass);
    SetClassConsoleSafe(&RectFClass);
    REALRegisterClass(&RectFClass);
}
