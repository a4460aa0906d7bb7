// KxTrimNTSC: TrimEffect and NTSCColorFilter, two subclasses of the image-filter
// base class. Definition tables and the plug-in entry.
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"
#include "trim_ntsc.h"

REALclassRef RectangleRef = nullptr;
REALclassRef MPImageFilterRef = nullptr;

namespace {

// A property the host reads and writes directly at `offset` in the class's
// own instance data.
REALproperty FieldProperty(const char* name, const char* type, size_t offset) {
    REALproperty p;
    p.name = name;
    p.type = type;
    p.getter = REALstandardGetter;
    p.setter = REALstandardSetter;
    p.param = static_cast<intptr_t>(offset);
    return p;
}

const REALproperty TrimEffectProperties[] = {
    FieldProperty("IgnoreAlpha", "Boolean", offsetof(TrimEffectData, IgnoreAlpha)),
    FieldProperty("TrimColor", "Color", offsetof(TrimEffectData, TrimColor)),
    FieldProperty("EdgePixelCount", "Integer", offsetof(TrimEffectData, EdgePixelCount)),
};

const REALmethodDefinition TrimEffectMethods[] = {
    {reinterpret_cast<REALproc>(&IEffectApply), nullptr, "Apply(source as Picture) as Picture", 0, 0, nullptr},
    {reinterpret_cast<REALproc>(&ApplyEffect), nullptr,
     "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture", 0, 0, nullptr},
    {reinterpret_cast<REALproc>(&GetTrimBounds), nullptr,
     "GetTrimBounds(source as Picture,trimColor as Color,edgePixelCount as Integer) as Rect", 0, 0, nullptr},
    {reinterpret_cast<REALproc>(&GetLastTrimBounds), nullptr, "GetLastTrimBounds() as Rect", 0, 0, nullptr},
};

const REALproperty NTSCColorFilterProperties[] = {
    FieldProperty("IgnoreAlpha", "Boolean", offsetof(NTSCColorFilterData, IgnoreAlpha)),
    FieldProperty("Mask", "Picture", offsetof(NTSCColorFilterData, Mask)),
};

const REALmethodDefinition NTSCColorFilterMethods[] = {
    {reinterpret_cast<REALproc>(&NTSCApplyWithMask), nullptr, "Apply(source as Picture,mask as Picture) as Picture",
     0, 0, nullptr},
    {reinterpret_cast<REALproc>(&NTSCApplyInPlaceWithMask), nullptr,
     "ApplyInPlace(source as Picture,mask as Picture)", 0, 0, nullptr},
    {reinterpret_cast<REALproc>(&NTSCApply), nullptr, "Apply(source as Picture) as Picture", 0, 0, nullptr},
    {reinterpret_cast<REALproc>(&NTSCApplyInPlace), nullptr, "ApplyInPlace(source as Picture)", 0, 0, nullptr},
};

}  // namespace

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
    if (!EffectPluginEntry()) return;
    RectangleRef = REALGetClassRef("Rect");
    MPImageFilterRef = REALGetClassRef("MPImageFilter");
    REALRegisterClass(&TrimEffectClass);
    REALRegisterClass(&NTSCColorFilterClass);
}
