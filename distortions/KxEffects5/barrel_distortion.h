// BarrelDistortion: its instance data and every function the library exports
// by name (the host calls the registered ones; the others are for callers
// that bind them from the library directly).
#pragma once

#include "sdk/xojo_plugin.h"

struct BarrelDistortionData {
    double m[9];  // 3 x 3 projective matrix, row-major
    double Distortion;
    RBBoolean Interpolate;
    RBColor BackColor;
};

extern REALclassDefinition BarrelDistortionClass;

#define KX_EXPORT extern "C" __attribute__((visibility("default")))

// The data's reset values: identity matrix, no distortion, bilinear, white.
KX_EXPORT void BarrelDistort_Reset(BarrelDistortionData* data);
KX_EXPORT REALobject BarrelDistort_ApplyEffect(BarrelDistortionData* data, REALobject src, REALobject progress);

// Class constructor, "Constructor()", "Reset()" and "ApplyEffect(...)".
KX_EXPORT void BarrelDistortion_Constructor(REALobject self);
KX_EXPORT void BarrelDistortion_EmptyConstructor(REALobject self);
KX_EXPORT REALobject BarrelDistortion_ApplyEffect(REALobject self, REALobject src, REALobject progress);

// Property accessors: getters get the object and the parameter word, setters
// the value after them.
KX_EXPORT double BarrelDistortion_getDistortion(REALobject self, RBInteger param);
KX_EXPORT void BarrelDistortion_setDistortion(REALobject self, RBInteger param, double value);
KX_EXPORT RBBoolean BarrelDistortion_getInterpolate(REALobject self, RBInteger param);
KX_EXPORT void BarrelDistortion_setInterpolate(REALobject self, RBInteger param, RBBoolean value);
KX_EXPORT RBColor BarrelDistortio_getBackColor(REALobject self, RBInteger param);
KX_EXPORT void BarrelDistortio_setBackColor(REALobject self, RBInteger param, RBColor value);
KX_EXPORT double BarrelDistortio_getVKeystone(REALobject self, RBInteger param);
KX_EXPORT void BarrelDistortio_setVKeystone(REALobject self, RBInteger param, double value);
KX_EXPORT double BarrelDistortio_getHKeystone(REALobject self, RBInteger param);
KX_EXPORT void BarrelDistortio_setHKeystone(REALobject self, RBInteger param, double value);

// Exported only, for callers that bind them by name: the matrix by row and
// column (0 ... 2 each, else 0.0 and no change). barrel_methods.cpp also
// exports an accessor pair BarrelDistortio_get<Entry> / _set<Entry> for each
// named matrix entry: Magnification, VCompression, HCompression, VTrapezoid,
// HTrapezoid, VShift and HShift.
KX_EXPORT double BarrelDistortion_GetMatrixValue(REALobject self, RBInteger row, RBInteger column);
KX_EXPORT void BarrelDistortion_SetMatrixValue(REALobject self, RBInteger row, RBInteger column, double value);
