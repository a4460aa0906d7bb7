// Methods of VectorF_3D. Operators make a new vector and leave both operands
// unchanged; the other changers work in place.
#include <cmath>
#include <limits>

#include "vector_f3d.h"

REALclassRef gVectorRef = nullptr;

namespace {

VectorF3Data* VectorOf(REALobject o) { return ClassData<VectorF3Data>(o, &VectorF3DClass); }

// Made without running a Xojo constructor; all three components written.
REALobject NewVector(VectorF3Data value) {
    REALobject o = NewInstanceOfClass(gVectorRef, "VectorF_3D");
    if (VectorF3Data* d = VectorOf(o)) *d = value;
    return o;
}

template <class Op>
void EachComponent(VectorF3Data* v, Op op) {
    v->x = op(v->x);
    v->y = op(v->y);
    v->z = op(v->z);
}

// A nil operand gives a nil result.
template <class Op>
REALobject Componentwise(REALobject self, REALobject rval, Op op) {
    const VectorF3Data* a = VectorOf(self);
    const VectorF3Data* b = VectorOf(rval);
    if (!b) return nullptr;
    return NewVector({op(a->x, b->x), op(a->y, b->y), op(a->z, b->z)});
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

void Vector_Constructor(REALobject self) { *VectorOf(self) = {0, 0, 0}; }

void Vector_ConstructorXYZ(REALobject self, float x, float y, float z) { *VectorOf(self) = {x, y, z}; }

// fabs clears the sign bit only: -0 becomes 0 and a NaN stays NaN.
void Vector_Abs(REALobject self) {
    EachComponent(VectorOf(self), [](float c) { return std::fabs(c); });
}

// The minimum is tested first, so reversed bounds give the minimum for
// components above it.
void Vector_Clamp(REALobject self, float minimum, float maximum) {
    EachComponent(VectorOf(self), [=](float c) { return minimum > c ? minimum : maximum < c ? maximum : c; });
}

void Vector_Set(REALobject self, float x, float y, float z) { *VectorOf(self) = {x, y, z}; }

void Vector_Scale(REALobject self, float factor) {
    EachComponent(VectorOf(self), [=](float c) { return c * factor; });
}

REALobject Vector_Add(REALobject self, REALobject rval) {
    return Componentwise(self, rval, [](float a, float b) { return a + b; });
}

REALobject Vector_Subtract(REALobject self, REALobject rval) {
    return Componentwise(self, rval, [](float a, float b) { return a - b; });
}

REALobject Vector_Multiply(REALobject self, REALobject rval) {
    return Componentwise(self, rval, [](float a, float b) { return a * b; });
}

REALobject Vector_MultiplyScalar(REALobject self, float rval) {
    const VectorF3Data* a = VectorOf(self);
    return NewVector({a->x * rval, a->y * rval, a->z * rval});
}

REALobject Vector_Divide(REALobject self, REALobject rval) {
    return Componentwise(self, rval, [](float a, float b) { return a / b; });
}

REALobject Vector_Negate(REALobject self) {
    const VectorF3Data* a = VectorOf(self);
    return NewVector({-a->x, -a->y, -a->z});
}

// A nil vector has no angle or distance: NaN, as for a zero-length vector.
float Vector_Angle(REALobject self, REALobject v) {
    const VectorF3Data* b = VectorOf(v);
    return b ? VectorAngleCode(*VectorOf(self), *b) : kNaN;
}

RBBoolean Vector_Equal(REALobject self, REALobject v) {
    const VectorF3Data* a = VectorOf(self);
    const VectorF3Data* b = VectorOf(v);
    return b && a->x == b->x && a->y == b->y && a->z == b->z;
}

float Vector_Length(REALobject self) { return VectorLengthCode(*VectorOf(self)); }

// A zero vector gets an infinite reciprocal and NaN components.
void Vector_Normalize(REALobject self) {
    VectorF3Data* v = VectorOf(self);
    float r = 1.0f / VectorLengthCode(*v);
    EachComponent(v, [=](float c) { return c * r; });
}

float Vector_Distance(REALobject self, REALobject v) {
    const VectorF3Data* b = VectorOf(v);
    return b ? VectorDistanceCode(*VectorOf(self), *b) : kNaN;
}

// Any vector sorts after nil.
RBInteger Vector_Compare(REALobject self, REALobject rval) {
    const VectorF3Data* b = VectorOf(rval);
    return b ? VectorCompareCode(*VectorOf(self), *b) : 1;
}

float Vector_Pitch(REALobject self) {
    const VectorF3Data* v = VectorOf(self);
    return DirectionAngleCode(v->x, v->y, v->z);
}

float Vector_Yew(REALobject self) {
    const VectorF3Data* v = VectorOf(self);
    return DirectionAngleCode(v->z, v->x, v->y);
}

float Vector_Roll(REALobject self) {
    const VectorF3Data* v = VectorOf(self);
    return DirectionAngleCode(v->y, v->x, v->z);
}

REALobject Vector_GetClone(REALobject self, RBInteger) { return NewVector(*VectorOf(self)); }
