// Definition table of VectorF_3D, and the plug-in entry.
#include "sdk/plugin_frame.h"
#include "vector_f3d.h"

namespace {

// A single flag set shared by every property and method in the tables below.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// x, y and z are bound to the record's fields by name and offset. Clone has a getter and no
// setter, and each read returns a new vector.
const REALproperty VectorF3DProperties[] = {
    KX_FIELD_PROPERTY("x", "Single", VectorF3Data, x, F),
    KX_FIELD_PROPERTY("y", "Single", VectorF3Data, y, F),
    KX_FIELD_PROPERTY("z", "Single", VectorF3Data, z, F),
    KX_ACCESSOR_PROPERTY("Clone", "VectorF_3D", Vector_GetClone, nullptr, F),
};

// Each entry pairs a function with the declaration the host matches calls against.
// Operator_Multiply appears twice, once taking a vector and once a Single, so the argument type
// picks the entry.
const REALmethodDefinition VectorF3DMethods[] = {
    KX_METHOD(Vector_Constructor, "Constructor()", F),
    KX_METHOD(Vector_ConstructorXYZ, "Constructor(x as Single,y as Single,z as Single)", F),
    KX_METHOD(Vector_Abs, "Abs()", F),
    KX_METHOD(Vector_Clamp, "Clamp(minimum as Single, maximum as Single)", F),
    KX_METHOD(Vector_Set, "Set(x as Single,y as Single,z as Single)", F),
    KX_METHOD(Vector_Scale, "Scale(factor as Single)", F),
    KX_METHOD(Vector_Add, "Operator_Add(rval as VectorF_3D) as VectorF_3D", F),
    KX_METHOD(Vector_Subtract, "Operator_Subtract(rval as VectorF_3D) as VectorF_3D", F),
    KX_METHOD(Vector_Multiply, "Operator_Multiply(rval as VectorF_3D) as VectorF_3D", F),
    KX_METHOD(Vector_MultiplyScalar, "Operator_Multiply(rval as Single) as VectorF_3D", F),
    KX_METHOD(Vector_Divide, "Operator_Divide(rval as VectorF_3D) as VectorF_3D", F),
    KX_METHOD(Vector_Negate, "Operator_Negate() as VectorF_3D", F),
    KX_METHOD(Vector_Angle, "Angle(v as VectorF_3D) as Single", F),
    KX_METHOD(Vector_Equal, "Equal(v as VectorF_3D) as Boolean", F),
    KX_METHOD(Vector_Length, "Length() as Single", F),
    KX_METHOD(Vector_Normalize, "Normalize()", F),
    KX_METHOD(Vector_Distance, "Distance(v as VectorF_3D) as Single", F),
    KX_METHOD(Vector_Compare, "Operator_Compare(rval as VectorF_3D) as Integer", F),
    KX_METHOD(Vector_Pitch, "Pitch() as Single", F),
    KX_METHOD(Vector_Yew, "Yew() as Single", F),
    KX_METHOD(Vector_Roll, "Roll() as Single", F),
};

}  // namespace

// dataSize gives each instance room for one VectorF3Data, which VectorOf reaches through
// ClassData.
REALclassDefinition VectorF3DClass = {
    .version = kCurrentREALControlVersion,
    .name = "VectorF_3D",
    .dataSize = sizeof(VectorF3Data),
    .properties = VectorF3DProperties,
    .propertyCount = CountOf(VectorF3DProperties),
    .methods = VectorF3DMethods,
    .methodCount = CountOf(VectorF3DMethods),
    .interfaces = "",
};

// Holds the record at three Singles with no padding, matching dataSize and the table's offsets.
static_assert(sizeof(VectorF3Data) == 12);

// This build has no version gate.
void PluginEntry() {
    (void)REALGetRBVersion();
    // Reset before registration; NewVector passes this reference to NewInstanceOfClass together
    // with the class name.
    gVectorRef = nullptr;
    // The class is marked before it is registered, so it is registered with that setting.
    SetClassConsoleSafe(&VectorF3DClass);
    REALRegisterClass(&VectorF3DClass);
}
