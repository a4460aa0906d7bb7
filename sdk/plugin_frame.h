// Conventions every plug-in follows at entry and registration.
#pragma once

#include "xojo_plugin.h"

// Member flags.
constexpr uint32_t kEffectModuleMethodFlags = REALScopeGlobal;
constexpr uint32_t kConsoleSafeMemberFlags = REALconsoleSafe;
constexpr uint32_t kPrivateMemberFlags = REALScopePrivate;

// Effect plug-ins register only on 2011.0 and later, or exactly 100.0.
inline bool PassesEffectGate(double version) {
    return version >= 2011.0 || version == 100.0;
}

// Declaration plug-ins (and the gated value types) need 5.5 or later.
inline bool PassesDeclarationGate(double version) {
    return version >= 5.5;
}

// The static table keeps flags 0; the console-safe bit is added just before
// registration.
inline void SetClassConsoleSafe(REALclassDefinition* def) {
    def->mFlags |= REALconsoleSafe;
}

// One constant record: "Name = value", value in Xojo source form.
constexpr REALconstant KxConstant(const char* declaration) {
    return {declaration, nullptr, 0, 0, nullptr};
}

template <class T, size_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
    return static_cast<uint32_t>(N);
}
