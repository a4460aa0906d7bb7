// BarrelDistortion: a parameter object that maps a picture through a radial
// distortion and a projective matrix.
#include "barrel_distortion.h"
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"

namespace {

// "Reset()" is bound to BarrelDistortion_Constructor, the same function the class definition runs
// as its constructor, so calling Reset() puts the instance back to the values a new instance
// starts with.
const REALmethodDefinition BarrelDistortionMethods[] = {
    KX_METHOD(BarrelDistortion_EmptyConstructor, "Constructor()", 0),
    KX_METHOD(BarrelDistortion_Constructor, "Reset()", 0),
    KX_METHOD(BarrelDistortion_ApplyEffect, "ApplyEffect(src as Picture, progress as IProgressHandler) as Picture", 0),
};

// Each property reads and writes through its exported getter and setter pair; the named matrix
// entries are not listed here, so they are reached only by binding them by name.
const REALproperty BarrelDistortionProperties[] = {
    KX_ACCESSOR_PROPERTY("Distortion", "Double", BarrelDistortion_getDistortion, BarrelDistortion_setDistortion, 0),
    KX_ACCESSOR_PROPERTY("Interpolate", "Boolean", BarrelDistortion_getInterpolate, BarrelDistortion_setInterpolate, 0),
    KX_ACCESSOR_PROPERTY("BackColor", "Color", BarrelDistortio_getBackColor, BarrelDistortio_setBackColor, 0),
    KX_ACCESSOR_PROPERTY("VerticalKeystone", "Double", BarrelDistortio_getVKeystone, BarrelDistortio_setVKeystone, 0),
    KX_ACCESSOR_PROPERTY("HorizontalKeystone", "Double", BarrelDistortio_getHKeystone, BarrelDistortio_setHKeystone, 0),
};

}  // namespace

// The host sizes each instance's data from dataSize, and CountOf keeps both counts in step with
// the tables above.
REALclassDefinition BarrelDistortionClass = {
    .version = kCurrentREALControlVersion,
    .name = "BarrelDistortion",
    .dataSize = sizeof(BarrelDistortionData),
    .constructor = (REALproc)BarrelDistortion_Constructor,
    .properties = BarrelDistortionProperties,
    .propertyCount = CountOf(BarrelDistortionProperties),
    .methods = BarrelDistortionMethods,
    .methodCount = CountOf(BarrelDistortionMethods),
    .interfaces = "",
};

void PluginEntry() {
    // When the shared effect setup fails, BarrelDistortion is never registered.
    if (!EffectPluginEntry()) return;
    REALRegisterClass(&BarrelDistortionClass);
}
