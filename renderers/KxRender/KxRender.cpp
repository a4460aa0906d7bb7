// KxRender: TextureRenderer (clouds, wood, marble, textile and labyrinth
// textures) and CrystallizeEffect, two subclasses of the image-filter base
// class. Definition tables and the plug-in entry.
#include "common/picture_access.h"
#include "render_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// OriginalLevel and TextureLevel go through accessor functions. The other three are bound to
// fields of TextureRendererData.
const REALproperty TextureRendererProperties[] = {
    KX_ACCESSOR_PROPERTY("OriginalLevel", "Double", GetOriginalLevel, SetOriginalLevel, 0),
    KX_ACCESSOR_PROPERTY("TextureLevel", "Double", GetTextureLevel, SetTextureLevel, 0),
    KX_FIELD_PROPERTY("UseTextureColor", "Boolean", TextureRendererData, UseTextureColor, 0),
    KX_FIELD_PROPERTY("TextureColor", "Color", TextureRendererData, TextureColor, 0),
    KX_FIELD_PROPERTY("IgnoreAlpha", "Boolean", TextureRendererData, IgnoreAlpha, 0),
};

// The two RenderWood entries are overloads told apart by the rings parameter. RenderWood2 backs
// the form without rings.
const REALmethodDefinition TextureRendererMethods[] = {
    KX_METHOD(RenderClouds, "RenderClouds(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(RenderWood2, "RenderWood(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(RenderWood, "RenderWood(source as Picture,rings as Double,mask as Picture) as Picture", 0),
    KX_METHOD(RenderMarble, "RenderMarble(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(RenderTextile, "RenderTextile(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(RenderLabyrinth, "RenderLabyrinth(source as Picture,mask as Picture) as Picture", 0),
};

// Type is read in place at its offset in CrystallizeEffectData, while writes go to SetType. Mask
// is held as a Picture field.
const REALproperty CrystallizeProperties[] = {
    KX_FIELD_PROPERTY("IgnoreAlpha", "Boolean", CrystallizeEffectData, IgnoreAlpha, 0),
    KX_FIELD_PROPERTY("Size", "Single", CrystallizeEffectData, Size, 0),
    KX_FIELD_PROPERTY("Disorder", "Single", CrystallizeEffectData, Disorder, 0),
    // Read by the host, written through SetType.
    {nullptr, "Type", "Integer", 0, REALstandardGetter, reinterpret_cast<REALproc>(&SetType),
     static_cast<intptr_t>(offsetof(CrystallizeEffectData, Type)), nullptr, 0, nullptr, 0, nullptr},
    KX_FIELD_PROPERTY("HideEdges", "Boolean", CrystallizeEffectData, HideEdges, 0),
    KX_FIELD_PROPERTY("Mask", "Picture", CrystallizeEffectData, Mask, 0),
    KX_ACCESSOR_PROPERTY("EdgeColor", "Color", GetEdgeColor, SetEdgeColor, 0),
    KX_FIELD_PROPERTY("EdgeWidth", "Single", CrystallizeEffectData, EdgeWidth, 0),
};

// Two Apply overloads. The one-argument form, backed by IEffectApply, is the one matching the
// IGraphicsEffect interface the class declares.
const REALmethodDefinition CrystallizeMethods[] = {
    KX_METHOD(ApplyEffect, "Apply(source as Picture,mask as Picture) as Picture", 0),
    KX_METHOD(IEffectApply, "Apply(source as Picture) as Picture", 0),
};

// Class constants 1 to 4, given as name = value strings.
const REALconstant CrystallizeConstants[] = {
    KxConstant("TRIANGLE = 1"),
    KxConstant("SQUARE = 2"),
    KxConstant("HEXAGON = 3"),
    KxConstant("BIGANDSMALL = 4"),
};

}  // namespace

// A subclass of MPImageFilter with TextureRendererData as instance data. It has no destructor and
// declares no interfaces.
REALclassDefinition TextureRendererClass = {
    .version = kCurrentREALControlVersion,
    .name = "TextureRenderer",
    .superName = "MPImageFilter",
    .dataSize = sizeof(TextureRendererData),
    .constructor = reinterpret_cast<REALproc>(&DefaultConstructor),
    .properties = TextureRendererProperties,
    .propertyCount = CountOf(TextureRendererProperties),
    .methods = TextureRendererMethods,
    .methodCount = CountOf(TextureRendererMethods),
    .interfaces = "",
};

// Unlike TextureRenderer, it has its own constructor and destructor, declares IGraphicsEffect and
// carries constants.
REALclassDefinition CrystallizeEffectClass = {
    .version = kCurrentREALControlVersion,
    .name = "CrystallizeEffect",
    .superName = "MPImageFilter",
    .dataSize = sizeof(CrystallizeEffectData),
    .constructor = reinterpret_cast<REALproc>(&CrystallizeConstructor),
    .destructor = reinterpret_cast<REALproc>(&CrystallizeDestructor),
    .properties = CrystallizeProperties,
    .propertyCount = CountOf(CrystallizeProperties),
    .methods = CrystallizeMethods,
    .methodCount = CountOf(CrystallizeMethods),
    .interfaces = "IGraphicsEffect",
    .constants = CrystallizeConstants,
    .constantCount = CountOf(CrystallizeConstants),
};

// When EffectPluginEntry fails, neither class is registered.
void PluginEntry() {
    if (!EffectPluginEntry()) return;
    REALRegisterClass(&TextureRendererClass);
    REALRegisterClass(&CrystallizeEffectClass);
}
