// KxTrimNTSC: TrimEffect and NTSCColorFilter, two subclasses of the image-filter
// base class. Definition tables and the plug-in entry.
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"
#include "trim_ntsc.h"

// Set in PluginEntry; NewRect passes it together with the name "Rect" so the lookup can be
// retried.
REALclassRef RectangleRef = nullptr;
REALclassRef MPImageFilterRef = nullptr;

namespace {

// Each entry maps a host property name and type onto a field of TrimEffectData; the header's
// static_asserts pin those offsets.
const REALproperty TrimEffectProperties[] = {
    KX_FIELD_PROPERTY("IgnoreAlpha", "Boolean", TrimEffectData, IgnoreAlpha, 0),
    KX_FIELD_PROPERTY("TrimColor", "Color", TrimEffectData, TrimColor, 0),
    KX_FIELD_PROPERTY("EdgePixelCount", "Integer", TrimEffectData, EdgePixelCount, 0),
};

// Both Apply signatures coexist as overloads: the one-argument form feeds the stored TrimColor and
// EdgePixelCount into the three-argument one.
const REALmethodDefinition TrimEffectMethods[] = {
    KX_METHOD(IEffectApply, "Apply(source as Picture) as Picture", 0),
    KX_METHOD(ApplyEffect, "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture", 0),
    KX_METHOD(GetTrimBounds, "GetTrimBounds(source as Picture,trimColor as Color,edgePixelCount as Integer) as Rect",
              0),
    KX_METHOD(GetLastTrimBounds, "GetLastTrimBounds() as Rect", 0),
};

const REALproperty NTSCColorFilterProperties[] = {
    KX_FIELD_PROPERTY("IgnoreAlpha", "Boolean", NTSCColorFilterData, IgnoreAlpha, 0),
    KX_FIELD_PROPERTY("Mask", "Picture", NTSCColorFilterData, Mask, 0),
};

// The mask-less forms pass the Mask property to the same runner as the mask forms, and the
// in-place forms return nothing.
const REALmethodDefinition NTSCColorFilterMethods[] = {
    KX_METHOD(NTSCApplyWithMask, "Apply(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(NTSCApplyInPlaceWithMask, "ApplyInPlace(source as Picture,mask as Picture)", 0),
    KX_METHOD(NTSCApply, "Apply(source as Picture) as Picture", 0),
    KX_METHOD(NTSCApplyInPlace, "ApplyInPlace(source as Picture)", 0),
};

}  // namespace

// dataSize counts only TrimEffectData; the base class's data is reached separately through
// MPImageFilterRef.
REALclassDefinition TrimEffectClass = {
    .version = kCurrentREALControlVersion,
    .name = "TrimEffect",
    .superName = "MPImageFilter",
    .dataSize = sizeof(TrimEffectData),
    .constructor = reinterpret_cast<REALproc>(&TrimEffectConstructor),
    .properties = TrimEffectProperties,
    .propertyCount = CountOf(TrimEffectProperties),
    .methods = TrimEffectMethods,
    .methodCount = CountOf(TrimEffectMethods),
    .interfaces = "IGraphicsEffect",
};

// Unlike TrimEffect, this class has a destructor, which releases the Mask reference the property
// holds.
REALclassDefinition NTSCColorFilterClass = {
    .version = kCurrentREALControlVersion,
    .name = "NTSCColorFilter",
    .superName = "MPImageFilter",
    .dataSize = sizeof(NTSCColorFilterData),
    .constructor = reinterpret_cast<REALproc>(&NTSCColorFilterConstructor),
    .destructor = reinterpret_cast<REALproc>(&NTSCColorFilterDestructor),
    .properties = NTSCColorFilterProperties,
    .propertyCount = CountOf(NTSCColorFilterProperties),
    .methods = NTSCColorFilterMethods,
    .methodCount = CountOf(NTSCColorFilterMethods),
    .interfaces = "IGraphicsEffect,IGraphicsEffectInPlace",
};

void PluginEntry() {
    // Nothing is looked up or registered when the shared entry reports failure.
    if (!EffectPluginEntry()) return;
    RectangleRef = REALGetClassRef("Rect");
    MPImageFilterRef = REALGetClassRef("MPImageFilter");
    REALRegisterClass(&TrimEffectClass);
    REALRegisterClass(&NTSCColorFilterClass);
}
