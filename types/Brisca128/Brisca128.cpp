// Definition tables of Point, Rect and UInt8Range, and the plug-in entry.
#include "Brisca128.h"

#include <cstddef>
#include <initializer_list>

namespace {

constexpr uint32_t F = kConsoleSafeMemberFlags;

// Direct properties: the host reads and writes the field at `param`.
#define DIRECT(NAME, TYPE, RECORD, FIELD)                                                                   \
    {.name = NAME, .type = TYPE, .flags = F, .getter = REALstandardGetter, .setter = REALstandardSetter, \
     .param = offsetof(RECORD, FIELD)}
#define COMPUTED(NAME, TYPE, GETTER, SETTER) \
    {.name = NAME, .type = TYPE, .flags = F, .getter = (REALproc)GETTER, .setter = (REALproc)SETTER}

const REALproperty PointProperties[] = {
    DIRECT("x", "Integer", PointData, x),
    DIRECT("y", "Integer", PointData, y),
    COMPUTED("Clone", "Point", Point_GetClone, nullptr),
};

const REALmethodDefinition PointMethods[] = {
    {(REALproc)Point_Constructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)Point_ConstructorXY, nullptr, "Constructor(x as Integer,y as Integer)", F, 0, nullptr},
    {(REALproc)Point_Add, nullptr, "Operator_Add(rval as Point) as Point", F, 0, nullptr},
};

const REALproperty RectProperties[] = {
    DIRECT("Left", "Integer", RectData, Left),
    DIRECT("Top", "Integer", RectData, Top),
    DIRECT("Right", "Integer", RectData, Right),
    DIRECT("Bottom", "Integer", RectData, Bottom),
    COMPUTED("Width", "Integer", Rect_GetWidth, Rect_SetWidth),
    COMPUTED("Height", "Integer", Rect_GetHeight, Rect_SetHeight),
    COMPUTED("Clone", "Rect", Rect_GetClone, nullptr),
};

const REALmethodDefinition RectMethods[] = {
    {(REALproc)Rect_Constructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)Rect_ConstructorEdges, nullptr,
     "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", F, 0, nullptr},
    {(REALproc)Rect_ConstructorPoints, nullptr, "Constructor(p1 as Point,p2 as Point)", F, 0, nullptr},
    {(REALproc)Rect_Offset, nullptr, "Offset(dx as Integer, dy as Integer)", F, 0, nullptr},
    {(REALproc)Rect_Inset, nullptr, "Inset(x as Integer, y as Integer)", F, 0, nullptr},
    {(REALproc)Rect_Contains, nullptr, "Contains(x as Integer, y as Integer) as Boolean", F, 0, nullptr},
    {(REALproc)Rect_ContainsPoint, nullptr, "Contains(pt as Point) as Boolean", F, 0, nullptr},
    {(REALproc)Rect_IsEmpty, nullptr, "IsEmpty() as Boolean", F, 0, nullptr},
    {(REALproc)Rect_Union, nullptr, "Union(r2 as Rect) as Rect", F, 0, nullptr},
    {(REALproc)Rect_Equal, nullptr, "Equal(r2 as Rect) as Boolean", F, 0, nullptr},
};

const REALproperty UInt8RangeProperties[] = {
    COMPUTED("Minimum", "UInt8", UInt8Range_GetMinimum, UInt8Range_SetMinimum),
    COMPUTED("Maximum", "UInt8", UInt8Range_GetMaximum, UInt8Range_SetMaximum),
};

const REALmethodDefinition UInt8RangeMethods[] = {
    {(REALproc)UInt8Range_Constructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)UInt8Range_ConstructorMinMax, nullptr, "Constructor(minimum as UInt8,maximum as UInt8)", F, 0,
     nullptr},
    {(REALproc)UInt8Range_Equal, nullptr, "Equal(r2 as UInt8Range) as Boolean", F, 0, nullptr},
};

}  // namespace

REALclassDefinition PointClass = {
    .version = kCurrentREALControlVersion,
    .name = "Point",
    .dataSize = sizeof(PointData),
    .properties = PointProperties,
    .propertyCount = CountOf(PointProperties),
    .methods = PointMethods,
    .methodCount = CountOf(PointMethods),
    .interfaces = "",
};

REALclassDefinition RectClass = {
    .version = kCurrentREALControlVersion,
    .name = "Rect",
    .dataSize = sizeof(RectData),
    .properties = RectProperties,
    .propertyCount = CountOf(RectProperties),
    .methods = RectMethods,
    .methodCount = CountOf(RectMethods),
    .interfaces = "",
};

REALclassDefinition UInt8RangeClass = {
    .version = kCurrentREALControlVersion,
    .name = "UInt8Range",
    .dataSize = sizeof(UInt8RangeData),
    .properties = UInt8RangeProperties,
    .propertyCount = CountOf(UInt8RangeProperties),
    .methods = UInt8RangeMethods,
    .methodCount = CountOf(UInt8RangeMethods),
    .interfaces = "",
};

static_assert(sizeof(UInt8RangeData) == 2);

void PluginEntry() {
    gPointRef = nullptr;
    gRectRef = nullptr;
    // Asked as every plug-in does; these classes register on every host.
    (void)REALGetRBVersion();
    for (REALclassDefinition* def : {&PointClass, &RectClass, &UInt8RangeClass}) {
        SetClassConsoleSafe(def);
        REALRegisterClass(def);
    }
}
