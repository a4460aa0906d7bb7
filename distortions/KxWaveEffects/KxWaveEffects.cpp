// Wave and pixelate: two global methods, each in a module of its own.
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"
#include "wave_methods.h"

namespace {

// The declaration string is what the host binds to, so its parameter order must match the Wave
// function in wave_methods.h; the flags are shared with Pixelate.
const REALmethodDefinition WaveMethods[] = {
    KX_METHOD(Wave,
              "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as IProgressHandler) as "
              "Picture",
              kEffectModuleMethodFlags),
};

const REALmethodDefinition PixelateMethods[] = {
    KX_METHOD(Pixelate,
              "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as Color,mask as "
              "Picture,progress as IProgressHandler) as Picture",
              kEffectModuleMethodFlags),
};

// Each module holds one method, and CountOf ties the count to the array's length.
REALmoduleDefinition WaveModule = {kCurrentREALControlVersion, "WaveModule", WaveMethods, CountOf(WaveMethods)};

REALmoduleDefinition PixelateModule = {kCurrentREALControlVersion, "PixelateModule", PixelateMethods,
                                       CountOf(PixelateMethods)};

}  // namespace

void PluginEntry() {
    // If the shared effect setup fails, neither module is registered.
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&WaveModule);
    REALRegisterModule(&PixelateModule);
}
