// Definition table of VectorF_3D, and the plug-in entry.
#include "KxTypesF3.h"

#include <cstddef>

namespace {

constexpr uint32_t F = kConsoleSafeMemberFlags;

// Direct properties: the host reads and writes the field at `param`.
#define DIRECT(FIELD)                                                                                          \
    {.name = #FIELD, .type = "Single", .flags = F, .getter = REALstandardGetter, .setter = REALstandardSetter, \
     .param = offsetof(VectorF3Data, FIELD)}

const REALproperty VectorF3DProperties[] = {
    DIRECT(x),
    DIRECT(y),
    DIRECT(z),
    {.name = "Clone", .type = "VectorF_3D", .flags = F, .getter = (REALproc)Vector_GetClone},
};

const REALmethodDefinition VectorF3DMethods[] = {
    {(REALproc)Vector_Constructor, nullptr, "Constructor()", F, 0, nullptr},
    {(REALproc)Vector_ConstructorXYZ, nullptr, "Constructor(x as Single,y as Single,z as Single)", F, 0, nullptr},
    {(REALproc)Vector_Abs, nullptr, "Abs()", F, 0, nullptr},
    {(REALproc)Vector_Clamp, nullptr, "Clamp(minimum as Single, maximum as Single)", F, 0, nullptr},
    {(REALproc)Vector_Set, nullptr, "Set(x as Single,y as Single,z as Single)", F, 0, nullptr},
    {(REALproc)Vector_Scale, nullptr, "Scale(factor as Single)", F, 0, nullptr},
    {(REALproc)Vector_Add, nullptr, "Operator_Add(rval as VectorF_3D) as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_Subtract, nullptr, "Operator_Subtract(rval as VectorF_3D) as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_Multiply, nullptr, "Operator_Multiply(rval as VectorF_3D) as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_MultiplyScalar, nullptr, "Operator_Multiply(rval as Single) as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_Divide, nullptr, "Operator_Divide(rval as VectorF_3D) as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_Negate, nullptr, "Operator_Negate() as VectorF_3D", F, 0, nullptr},
    {(REALproc)Vector_Angle, nullptr, "Angle(v as VectorF_3D) as Single", F, 0, nullptr},
    {(REALproc)Vector_Equal, nullptr, "Equal(v as VectorF_3D) as Boolean", F, 0, nullptr},
    {(REALproc)Vector_Length, nullptr, "Length() as Single", F, 0, nullptr},
    {(REALproc)Vector_Normalize, nullptr, "Normalize()", F, 0, nullptr},
    {(REALproc)Vector_Distance, nullptr, "Distance(v as VectorF_3D) as Single", F, 0, nullptr},
    {(REALproc)Vector_Compare, nullptr, "Operator_Compare(rval as VectorF_3D) as Integer", F, 0, nullptr},
    {(REALproc)Vector_Pitch, nullptr, "Pitch() as Single", F, 0, nullptr},
    {(REALproc)Vector_Yew, nullptr, "Yew() as Single", F, 0, nullptr},
    {(REALproc)Vector_Roll, nullptr, "Roll() as Single", F, 0, nullptr},
};

}  // namespace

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

static_assert(sizeof(VectorF3Data) == 12);

// This build has no version gate.
void PluginEntry() {
    (void)REALGetRBVersion();
    gVectorRef = nullptr;
    SetClassConsoleSafe(&VectorF3DClass);
    REALRegisterClass(&VectorF3DClass);
}
