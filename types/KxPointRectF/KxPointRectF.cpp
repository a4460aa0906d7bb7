// KxPointRectF: the single-precision value classes PointF and RectF.
#include "PointRectF.h"
#include "sdk/plugin_frame.h"

REALclassRef gPointRef = nullptr;
REALclassRef gRectRef = nullptr;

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

constexpr uint32_t F = kConsoleSafeMemberFlags;

#define KX_FIELD(Name, Record, field)                                                                        \
    {nullptr, Name, "Single", F, REALstandardGetter, REALstandardSetter,                                     \
     static_cast<intptr_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, nullptr}

const REALproperty PointFProperties[] = {
    KX_FIELD("x", PointFData, x),
    KX_FIELD("y", PointFData, y),
    {nullptr, "Clone", "PointF", F, (REALproc)PointFCloneGetter, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

const REALmethodDefinition PointFMethods[] = {
    {(REALproc)PointFConstructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)PointFConstructorXY, nullptr, "Constructor(x as Single,y as Single)", F, 0, nullptr},
    {(REALproc)PointFAdd, nullptr, "Operator_Add(rval as PointF) as PointF", F, 0, nullptr},
    {(REALproc)PointFSubtract, nullptr, "Operator_Subtract(rval as PointF) as PointF", F, 0, nullptr},
    {(REALproc)PointFConvert, nullptr, "Operator_Convert() as String", F, 0, nullptr},
    {(REALproc)PointFNegate, nullptr, "Operator_Negate() as PointF", F, 0, nullptr},
    {(REALproc)PointFRotate, nullptr, "Rotate(angle as Single,rotateAroundPoint as PointF)", F, 0, nullptr},
    {(REALproc)PointFDistance, nullptr, "Distance(p as PointF) as Single", F, 0, nullptr},
    {(REALproc)PointFSet, nullptr, "Set(x as Single,y as Single)", F, 0, nullptr},
    {(REALproc)PointFEqual, nullptr, "Equal(v as PointF) as Boolean", F, 0, nullptr},
    {(REALproc)PointFClamp, nullptr, "Clamp(minimum as Single, maximum as Single)", F, 0, nullptr},
};

const REALproperty RectFProperties[] = {
    KX_FIELD("Left", RectFData, Left),
    KX_FIELD("Top", RectFData, Top),
    KX_FIELD("Right", RectFData, Right),
    KX_FIELD("Bottom", RectFData, Bottom),
    {nullptr, "Width", "Single", F, (REALproc)RectFWidthGetter, (REALproc)RectFWidthSetter, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Height", "Single", F, (REALproc)RectFHeightGetter, (REALproc)RectFHeightSetter, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Clone", "RectF", F, (REALproc)RectFCloneGetter, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

#undef KX_FIELD

const REALmethodDefinition RectFMethods[] = {
    {(REALproc)RectFConstructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)RectFConstructorEdges, nullptr, "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", F, 0, nullptr},
    {(REALproc)RectFConstructorPoints, nullptr, "Constructor(p1 as PointF,p2 as PointF)", F, 0, nullptr},
    {(REALproc)RectFOffset, nullptr, "Offset(dx as Single, dy as Single)", F, 0, nullptr},
    {(REALproc)RectFInset, nullptr, "Inset(x as Single, y as Single)", F, 0, nullptr},
    {(REALproc)RectFContainsXY, nullptr, "Contains(x as Single, y as Single) as Boolean", F, 0, nullptr},
    {(REALproc)RectFContainsPoint, nullptr, "Contains(pt as PointF) as Boolean", F, 0, nullptr},
    {(REALproc)RectFEllipseContainsXY, nullptr, "EllipseContains(x as Single, y as Single) as Boolean", F, 0, nullptr},
    {(REALproc)RectFEllipseContainsPoint, nullptr, "EllipseContains(pt as PointF) as Boolean", F, 0, nullptr},
    {(REALproc)RectFIsEmpty, nullptr, "IsEmpty() as Boolean", F, 0, nullptr},
    {(REALproc)RectFUnion, nullptr, "Union(r2 as RectF) as RectF", F, 0, nullptr},
    {(REALproc)RectFEqual, nullptr, "Equal(r2 as RectF) as Boolean", F, 0, nullptr},
    {(REALproc)RectFArea, nullptr, "Area() as Single", F, 0, nullptr},
    {(REALproc)RectFDraw, nullptr, "Draw(g as Graphics)", F, 0, nullptr},
    {(REALproc)RectFFill, nullptr, "Fill(g as Graphics)", F, 0, nullptr},
};

}  // namespace

REALclassDefinition PointFClass = {
    .version = kCurrentREALControlVersion,
    .name = "PointF",
    .dataSize = sizeof(PointFData),
    .properties = PointFProperties,
    .propertyCount = CountOf(PointFProperties),
    .methods = PointFMethods,
    .methodCount = CountOf(PointFMethods),
};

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

void PluginEntry() {
    double version = REALGetRBVersion();
    KBuildString = HostEntry<BuildStringProc>("REALBuildString");
    KLockString = HostEntry<StringProc>("REALLockString");
    KUnlockString = HostEntry<StringProc>("REALUnlockString");
    KAddString = HostEntry<AddStringProc>("RuntimeAddString");
    KLoadObjectMethod = HostEntry<LoadObjectMethodProc>("REALLoadObjectMethod");
    KLoadGlobalMethod = HostEntry<LoadGlobalMethodProc>("REALLoadGlobalMethod");
    KStr = KLoadGlobalMethod ? reinterpret_cast<StrProc>(KLoadGlobalMethod(nullptr, kStrDeclaration)) : nullptr;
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
    SetClassConsoleSafe(&PointFClass);
    REALRegisterClass(&PointFClass);
    SetClassConsoleSafe(&RectFClass);
    REALRegisterClass(&RectFClass);
}
