// Wave and pixelate: two global methods, each in a module of its own.
#include "WaveGlue.h"
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"

namespace {

const REALmethodDefinition WaveMethods[] = {
    {(REALproc)Wave, nullptr,
     "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as IProgressHandler) as "
     "Picture",
     kEffectModuleMethodFlags, 0, nullptr},
};

const REALmethodDefinition PixelateMethods[] = {
    {(REALproc)Pixelate, nullptr,
     "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as Color,mask as "
     "Picture,progress as IProgressHandler) as Picture",
     kEffectModuleMethodFlags, 0, nullptr},
};

REALmoduleDefinition WaveModule = {kCurrentREALControlVersion, "WaveModule", WaveMethods, CountOf(WaveMethods)};

REALmoduleDefinition PixelateModule = {kCurrentREALControlVersion, "PixelateModule", PixelateMethods,
                                       CountOf(PixelateMethods)};

}  // namespace

void PluginEntry() {
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&WaveModule);
    REALRegisterModule(&PixelateModule);
}
