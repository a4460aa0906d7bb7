// The three-component Single vector VectorF_3D: record, class table, the
// free functions the table points at, and the arithmetic they share.
#pragma once

#include "sdk/xojo_plugin.h"

struct VectorF3Data {
    float x;
    float y;
    float z;
};

extern REALclassDefinition VectorF3DClass;
extern REALclassRef gVectorRef;

// Arithmetic in the order and precision the class promises.
float VectorLengthCode(const VectorF3Data& v);
float VectorDistanceCode(const VectorF3Data& a, const VectorF3Data& b);
float VectorAngleCode(const VectorF3Data& a, const VectorF3Data& b);
RBInteger VectorCompareCode(const VectorF3Data& a, const VectorF3Data& b);
// Direction angle of component c against the other two, in degrees.
float DirectionAngleCode(float c, float other1, float other2);

void Vector_Constructor(REALobject self);
void Vector_ConstructorXYZ(REALobject self, float x, float y, float z);
void Vector_Abs(REALobject self);
void Vector_Clamp(REALobject self, float minimum, float maximum);
void Vector_Set(REALobject self, float x, float y, float z);
void Vector_Scale(REALobject self, float factor);
REALobject Vector_Add(REALobject self, REALobject rval);
REALobject Vector_Subtract(REALobject self, REALobject rval);
REALobject Vector_Multiply(REALobject self, REALobject rval);
REALobject Vector_MultiplyScalar(REALobject self, float rval);
REALobject Vector_Divide(REALobject self, REALobject rval);
REALobject Vector_Negate(REALobject self);
float Vector_Angle(REALobject self, REALobject v);
RBBoolean Vector_Equal(REALobject self, REALobject v);
float Vector_Length(REALobject self);
void Vector_Normalize(REALobject self);
float Vector_Distance(REALobject self, REALobject v);
RBInteger Vector_Compare(REALobject self, REALobject rval);
float Vector_Pitch(REALobject self);
float Vector_Yew(REALobject self);
float Vector_Roll(REALobject self);
REALobject Vector_GetClone(REALobject self, RBInteger param);
