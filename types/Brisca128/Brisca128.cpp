// Definition tables of Point, Rect and UInt8Range, and the plug-in entry.
#include <initializer_list>

#include "point_rect_range.h"
#include "sdk/plugin_frame.h"
#include "types/rect_data.h"

namespace {

// Every property and method of the three classes uses these console-safe member flags.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// x and y are read and written straight in the PointData record. Clone has a getter only and hands
// back a new Point with the same coordinates.
const REALproperty PointProperties[] = {
    KX_FIELD_PROPERTY("x", "Integer", PointData, x, F),
    KX_FIELD_PROPERTY("y", "Integer", PointData, y, F),
    KX_ACCESSOR_PROPERTY("Clone", "Point", Point_GetClone, nullptr, F),
};

// The two constructors are overloads told apart by their signatures. Operator_Add gives Point the
// + operator, summing each coordinate with 64-bit wraparound.
const REALmethodDefinition PointMethods[] = {
    KX_METHOD(Point_Constructor, "Constructor()", F),
    KX_METHOD(Point_ConstructorXY, "Constructor(x as Integer,y as Integer)", F),
    KX_METHOD(Point_Add, "Operator_Add(rval as Point) as Point", F),
};

// The four edges are plain fields, while Width and Height are derived from them by accessors.
// Setting Width keeps Left and moves Right; setting Height keeps Top and moves Bottom.
const REALproperty RectProperties[] = {
    KX_FIELD_PROPERTY("Left", "Integer", RectData, Left, F),
    KX_FIELD_PROPERTY("Top", "Integer", RectData, Top, F),
    KX_FIELD_PROPERTY("Right", "Integer", RectData, Right, F),
    KX_FIELD_PROPERTY("Bottom", "Integer", RectData, Bottom, F),
    KX_ACCESSOR_PROPERTY("Width", "Integer", Rect_GetWidth, Rect_SetWidth, F),
    KX_ACCESSOR_PROPERTY("Height", "Integer", Rect_GetHeight, Rect_SetHeight, F),
    KX_ACCESSOR_PROPERTY("Clone", "Rect", Rect_GetClone, nullptr, F),
};

// Contains is declared twice, once for coordinates and once for a Point. Both overloads count the
// edges as inside.
const REALmethodDefinition RectMethods[] = {
    KX_METHOD(Rect_Constructor, "Constructor()", F),
    KX_METHOD(Rect_ConstructorEdges, "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", F),
    KX_METHOD(Rect_ConstructorPoints, "Constructor(p1 as Point,p2 as Point)", F),
    KX_METHOD(Rect_Offset, "Offset(dx as Integer, dy as Integer)", F),
    KX_METHOD(Rect_Inset, "Inset(x as Integer, y as Integer)", F),
    KX_METHOD(Rect_Contains, "Contains(x as Integer, y as Integer) as Boolean", F),
    KX_METHOD(Rect_ContainsPoint, "Contains(pt as Point) as Boolean", F),
    KX_METHOD(Rect_IsEmpty, "IsEmpty() as Boolean", F),
    KX_METHOD(Rect_Union, "Union(r2 as Rect) as Rect", F),
    KX_METHOD(Rect_Equal, "Equal(r2 as Rect) as Boolean", F),
};

// Minimum and Maximum go through accessors rather than plain fields, so that every write can clamp
// the value and keep Minimum <= Maximum.
const REALproperty UInt8RangeProperties[] = {
    KX_ACCESSOR_PROPERTY("Minimum", "UInt8", UInt8Range_GetMinimum, UInt8Range_SetMinimum, F),
    KX_ACCESSOR_PROPERTY("Maximum", "UInt8", UInt8Range_GetMaximum, UInt8Range_SetMaximum, F),
};

const REALmethodDefinition UInt8RangeMethods[] = {
    KX_METHOD(UInt8Range_Constructor, "Constructor()", F),
    KX_METHOD(UInt8Range_ConstructorMinMax, "Constructor(minimum as UInt8,maximum as UInt8)", F),
    KX_METHOD(UInt8Range_Equal, "Equal(r2 as UInt8Range) as Boolean", F),
};

}  // namespace

// dataSize is the size of the per-instance record that the methods reach through ClassData. The
// Constructor methods fill it.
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

// The record holds two one-byte fields with no padding, and the Minimum and Maximum accessors read
// and write those single bytes.
static_assert(sizeof(UInt8RangeData) == 2);

void PluginEntry() {
    // The cached class references are cleared on each entry, so the methods that make result
    // objects look the classes up again afterwards.
    gPointRef = nullptr;
    gRectRef = nullptr;
    // Asked as every plug-in does; these classes register on every host.
    (void)REALGetRBVersion();
    // Each class is marked console-safe and then registered, in the order Point, Rect, UInt8Range.
    for (REALclassDefinition* def : {&PointClass, &RectClass, &UInt8RangeClass}) {
        SetClassConsoleSafe(def);
        REALRegisterClass(def);
    }
}
