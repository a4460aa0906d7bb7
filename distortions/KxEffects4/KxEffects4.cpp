// KxEffects4: Diffuse, InterlaceEffect and PolarCoordinatesEffect. Definition
// tables and the plug-in entry.
#include "common/picture_access.h"
#include "effects4_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// Diffuse is a module method with the same effect flags as the distortions; the class methods
// below pass 0 instead.
const REALmethodDefinition DiffuseMethods[] = {
    KX_METHOD(Diffuse,
              "Diffuse(src as Picture,radius as Integer,blur as Boolean,mask as Picture,progress as IProgressHandler) "
              "as Picture",
              kEffectModuleMethodFlags),
};

REALmoduleDefinition DiffuseModule = {kCurrentREALControlVersion, "DiffuseModule", DiffuseMethods,
                                      CountOf(DiffuseMethods)};

// The Boolean IgnoreAlpha is bound to a field of InterlaceData, the per-instance data whose size
// the class definition declares.
const REALproperty InterlaceEffectProperties[] = {
    KX_FIELD_PROPERTY("IgnoreAlpha", "Boolean", InterlaceData, IgnoreAlpha, 0),
};

// Apply returns a new picture, while ApplyInPlace declares no return type; both take the same five
// parameters.
const REALmethodDefinition InterlaceEffectMethods[] = {
    KX_METHOD(InterlaceApplyEffect,
              "Apply(source as Picture,horizontal as Integer,vertical as Integer,backColor as Color,mask as Picture) "
              "as Picture",
              0),
    // The blank after the first comma is part of the registered declaration.
    KX_METHOD(InterlaceApplyEffectInPlace,
              "ApplyInPlace(source as Picture, horizontal as Integer,vertical as Integer,backColor as Color,mask as "
              "Picture)",
              0),
};

// Each constant is given as a "name = value" string through KxConstant, defining the values 0, 1
// and 2 on the class.
const REALconstant InterlaceEffectConstants[] = {
    KxConstant("INTERLACE_NONE = 0"),
    KxConstant("INTERLACE_ODD = 1"),
    KxConstant("INTERLACE_EVEN = 2"),
};

// These three properties carry the same names as the parameters of the four-argument Apply, which
// receives them explicitly; the one-argument Apply takes only the source.
const REALproperty PolarCoordinatesEffectProperties[] = {
    KX_FIELD_PROPERTY("FlipMapping", "Boolean", PolarCoordinatesData, FlipMapping, 0),
    KX_FIELD_PROPERTY("RectangularToPolar", "Boolean", PolarCoordinatesData, RectangularToPolar, 0),
    KX_FIELD_PROPERTY("BackColor", "Color", PolarCoordinatesData, BackColor, 0),
};

const REALmethodDefinition PolarCoordinatesEffectMethods[] = {
    KX_METHOD(PolarApplyEffect,
              "Apply(src as Picture,rectangularToPolar as Boolean,flipMapping as Boolean,backColor as Color) as "
              "Picture",
              0),
    KX_METHOD(PolarIEffectApply, "Apply(source as Picture) as Picture", 0),
};

}  // namespace

// With dataSize set to sizeof(InterlaceData), each instance carries that struct; the constructor
// is cast to the generic REALproc type the definition stores. The empty interfaces string declares
// none, and this is the only class here with constants.
REALclassDefinition InterlaceEffectClass = {
    .version = kCurrentREALControlVersion,
    .name = "InterlaceEffect",
    .superName = "MPImageFilter",
    .dataSize = sizeof(InterlaceData),
    .constructor = reinterpret_cast<REALproc>(&InterlaceConstructor),
    .properties = InterlaceEffectProperties,
    .propertyCount = CountOf(InterlaceEffectProperties),
    .methods = InterlaceEffectMethods,
    .methodCount = CountOf(InterlaceEffectMethods),
    .interfaces = "",
    .constants = InterlaceEffectConstants,
    .constantCount = CountOf(InterlaceEffectConstants),
};

// It shares the MPImageFilter superclass with InterlaceEffect, but it lists IGraphicsEffect as its
// interface and declares no constants.
REALclassDefinition PolarCoordinatesEffectClass = {
    .version = kCurrentREALControlVersion,
    .name = "PolarCoordinatesEffect",
    .superName = "MPImageFilter",
    .dataSize = sizeof(PolarCoordinatesData),
    .constructor = reinterpret_cast<REALproc>(&PolarCoordinatesConstructor),
    .properties = PolarCoordinatesEffectProperties,
    .propertyCount = CountOf(PolarCoordinatesEffectProperties),
    .methods = PolarCoordinatesEffectMethods,
    .methodCount = CountOf(PolarCoordinatesEffectMethods),
    .interfaces = "IGraphicsEffect",
};

// When EffectPluginEntry returns false, nothing is registered. Otherwise the Diffuse module is
// registered first, then the two classes.
void PluginEntry() {
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&DiffuseModule);
    REALRegisterClass(&InterlaceEffectClass);
    REALRegisterClass(&PolarCoordinatesEffectClass);
}
