// Surface wave and twirl: two global methods, each in a module of its own.
#include "common/picture_access.h"
#include "distort_methods.h"
#include "sdk/plugin_frame.h"

namespace {

// Each module carries a table of one method, registered under the declaration string that scripts
// see and with the flags shared by the effect module methods.
const REALmethodDefinition SurfaceWaveModuleMethods[] = {
    KX_METHOD(SurfaceWave,
              "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) as Picture",
              kEffectModuleMethodFlags),
};

const REALmethodDefinition TwirlModuleMethods[] = {
    KX_METHOD(Twirl, "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as Picture",
              kEffectModuleMethodFlags),
};

// The count comes from CountOf on the table, so a method added to the table is counted here with
// no further change.
REALmoduleDefinition SurfaceWaveModule = {kCurrentREALControlVersion, "SurfaceWaveModule", SurfaceWaveModuleMethods,
                                          CountOf(SurfaceWaveModuleMethods)};

REALmoduleDefinition TwirlModule = {kCurrentREALControlVersion, "TwirlModule", TwirlModuleMethods,
                                    CountOf(TwirlModuleMethods)};

}  // namespace

// Registration depends on EffectPluginEntry: when it returns false, neither module is registered.
void PluginEntry() {
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&SurfaceWaveModule);
    REALRegisterModule(&TwirlModule);
}
