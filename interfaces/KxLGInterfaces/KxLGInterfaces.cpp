// Picture-effect interfaces that effect classes name and Xojo code implements.
#include "sdk/plugin_frame.h"

namespace {

// Each entry holds only a signature and null function pointers, so the interface names a method
// that an implementing class must supply and carries no code of its own.
const REALmethodDefinition IGraphicsEffectMethods[] = {
    {nullptr, nullptr, "Apply(source as Picture) as Picture", kConsoleSafeMemberFlags, 0, nullptr},
};

// Like IGraphicsEffect's method, but ApplyInPlace has no return value.
const REALmethodDefinition IGraphicsEffectInPlaceMethods[] = {
    {nullptr, nullptr, "ApplyInPlace(source as Picture)", kConsoleSafeMemberFlags, 0, nullptr},
};

REALinterfaceDefinition IGraphicsEffect = {
    kCurrentREALControlVersion, "IGraphicsEffect", IGraphicsEffectMethods, CountOf(IGraphicsEffectMethods)};

REALinterfaceDefinition IGraphicsEffectInPlace = {kCurrentREALControlVersion, "IGraphicsEffectInPlace",
                                                  IGraphicsEffectInPlaceMethods,
                                                  CountOf(IGraphicsEffectInPlaceMethods)};

}  // namespace

void PluginEntry() {
    // When the declaration gate rejects the host's version, neither interface is registered.
    if (!PassesDeclarationGate(REALGetRBVersion())) return;
    REALRegisterInterface(&IGraphicsEffect);
    REALRegisterInterface(&IGraphicsEffectInPlace);
}
