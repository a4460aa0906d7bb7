// Conventions every plug-in follows at entry and registration.
#pragma once

#include <cstddef>

#include "xojo_plugin.h"

// Member flags.
constexpr uint32_t kEffectModuleMethodFlags = REALScopeGlobal;
constexpr uint32_t kConsoleSafeMemberFlags = REALconsoleSafe;
constexpr uint32_t kPrivateMemberFlags = REALScopePrivate;

// Effect plug-ins register only on 2011.0 and later, or exactly 100.0.
inline bool PassesEffectGate(double version) { return version >= 2011.0 || version == 100.0; }

// Declaration plug-ins refuse hosts below 5.5; a version that compares
// unordered (NaN) is not below 5.5, so it passes.
inline bool PassesDeclarationGate(double version) { return !(version < 5.5); }

// The static table keeps flags 0; the console-safe bit is added just before
// registration.
inline void SetClassConsoleSafe(REALclassDefinition* def) { def->mFlags |= REALconsoleSafe; }

// Records of the definition tables, filled at compile time.
// clang-format off
// A method: its function, its Xojo declaration, its flags.
#define KX_METHOD(function, declaration, flags) {(REALproc)(function), nullptr, declaration, flags, 0, nullptr}
// An assignable method: Xojo code both calls it and assigns to it.
#define KX_ASSIGNABLE_METHOD(function, setter, declaration, flags) \
    {(REALproc)(function), (REALproc)(setter), declaration, flags, 0, nullptr}
// A property the host reads and writes itself, at the field's byte offset in
// the class's own instance data.
#define KX_FIELD_PROPERTY(propertyName, typeName, Record, field, flags)               \
    {nullptr, propertyName, typeName, flags, REALstandardGetter, REALstandardSetter,  \
     static_cast<intptr_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, nullptr}
// The same, read-only.
#define KX_READONLY_FIELD_PROPERTY(propertyName, typeName, Record, field, flags)      \
    {nullptr, propertyName, typeName, flags, REALstandardGetter, nullptr,             \
     static_cast<intptr_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, nullptr}
// A property with getter and setter functions (a nil setter: read-only).
#define KX_ACCESSOR_PROPERTY(propertyName, typeName, getter, setter, flags)           \
    {nullptr, propertyName, typeName, flags, (REALproc)(getter), (REALproc)(setter),  \
     0, nullptr, 0, nullptr, 0, nullptr}
// clang-format on

// One constant record: "Name = value", value in Xojo source form.
constexpr REALconstant KxConstant(const char* declaration) { return {declaration, nullptr, 0, 0, nullptr}; }

template <class T, size_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
    return static_cast<uint32_t>(N);
}
