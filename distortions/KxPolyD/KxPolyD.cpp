// Polygon shape distortion: maps a picture bilinearly into a quadrilateral.
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"
#include "shape_distort_methods.h"

// Registers the ShapeDistortEffect class, an MPImageFilter subclass whose single Apply method
// takes a picture and a PolygonF, once the shared effect entry has succeeded.
REALclassRef PolygonFRef = nullptr;
REALclassRef RectFRef = nullptr;
REALproc (*KLoadObjectMethod)(REALobject, const char*) = nullptr;

namespace {

const REALmethodDefinition ShapeDistortEffectMethods[] = {
    KX_METHOD(ApplyEffect, "Apply(source as Picture,polygon as PolygonF) as Picture", 0),
};

}  // namespace

REALclassDefinition ShapeDistortEffectClass = {
    .version = kCurrentREALControlVersion,
    .name = "ShapeDistortEffect",
    .superName = "MPImageFilter",
    .dataSize = 4,
    .methods = ShapeDistortEffectMethods,
    .methodCount = CountOf(ShapeDistortEffectMethods),
    .interfaces = "",
};

void PluginEntry() {
    // When the shared entry fails, nothing below is set or registered.
    if (!EffectPluginEntry()) return;
    // Both class references start nil on every entry; nothing here looks them up.
    RectFRef = nullptr;
    PolygonFRef = nullptr;
    // The entry is resolved by name at load time, before the class is registered.
    KLoadObjectMethod =
        reinterpret_cast<REALproc (*)(REALobject, const char*)>(REALResolveEntry("REALLoadObjectMethod"));
    REALRegisterClass(&ShapeDistortEffectClass);
}
