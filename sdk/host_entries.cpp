/*
 * Connects the plug-in to its host. REALPluginMain keeps the resolver the host passes, registers
 * the record version and then calls PluginEntry. Each glue wrapper looks its host entry up by name
 * through that resolver on its first call and keeps the result in a function-local static. A
 * wrapper first called before the resolver is stored therefore keeps nil for good.
 */
#include "xojo_plugin.h"

namespace {
// This stays nil until REALPluginMain runs, and every lookup returns nil until then.
REALResolver gResolver = nullptr;

}  // namespace

// Resolves the entry once, on first use, and keeps it for the life of the plug-in.
#define KX_GLUE_ENTRY(Fn, name) static const Fn fn = reinterpret_cast<Fn>(REALResolveEntry(name))

extern "C" void REALPluginMain(REALResolver resolver) {
    // The resolver is stored first because the version lookup and everything PluginEntry registers
    // resolve through it.
    gResolver = resolver;
    // This lookup is not cached, since REALPluginMain runs once.
    auto registerVersion = reinterpret_cast<void (*)(RBInteger)>(REALResolveEntry("RegisterPluginVersion"));
    if (registerVersion) registerVersion(kCurrentREALControlVersion);
    PluginEntry();
}

void* REALResolveEntry(const char* entryName) {
    return gResolver ? gResolver(entryName) : nullptr;
}

// REALGetRBVersion returns 0.0 when the host lacks the entry. That fails both checks in
// plugin_frame.h: 0 is neither at least 2011 nor equal to 100, and it is below 5.5.
double REALGetRBVersion() {
    using Fn = double (*)();
    KX_GLUE_ENTRY(Fn, "REALGetRBVersion");
    return fn ? fn() : 0.0;
}

void REALRegisterClass(REALclassDefinition* def) {
    using Fn = void (*)(REALclassDefinition*);
    // Several host entries are exported under names that differ from their wrapper's name.
    KX_GLUE_ENTRY(Fn, "PluginRegisterClass");
    if (fn) fn(def);
}

void REALRegisterModule(REALmoduleDefinition* def) {
    using Fn = void (*)(REALmoduleDefinition*);
    KX_GLUE_ENTRY(Fn, "PluginRegisterModule");
    if (fn) fn(def);
}

void REALRegisterInterface(REALinterfaceDefinition* def) {
    using Fn = void (*)(REALinterfaceDefinition*);
    KX_GLUE_ENTRY(Fn, "PluginRegisterInterface");
    if (fn) fn(def);
}

REALclassRef REALGetClassRef(const char* className) {
    using Fn = REALclassRef (*)(const char*);
    KX_GLUE_ENTRY(Fn, "pluginObjectType");
    return fn ? fn(className) : nullptr;
}

REALobject REALnewInstanceWithClass(REALclassRef classRef) {
    using Fn = REALobject (*)(REALclassRef);
    KX_GLUE_ENTRY(Fn, "CreateInstance");
    // A nil class reference returns nil without calling the host.
    return fn && classRef ? fn(classRef) : nullptr;
}

void* REALGetPluginData(REALobject object, REALclassRef classRef) {
    using Fn = void* (*)(REALobject, REALclassRef);
    KX_GLUE_ENTRY(Fn, "PluginGetPluginData");
    return fn && object && classRef ? fn(object, classRef) : nullptr;
}

REALproc REALLoadObjectMethod(REALobject object, const char* declaration) {
    using Fn = REALproc (*)(REALobject, const char*);
    KX_GLUE_ENTRY(Fn, "REALLoadObjectMethod");
    return fn && object ? fn(object, declaration) : nullptr;
}

REALproc REALLoadGlobalMethod(const char* module, const char* declaration) {
    using Fn = REALproc (*)(const char*, const char*);
    KX_GLUE_ENTRY(Fn, "REALLoadGlobalMethod");
    return fn ? fn(module, declaration) : nullptr;
}

void REALLockObject(REALobject object) {
    using Fn = void (*)(REALobject);
    KX_GLUE_ENTRY(Fn, "REALLockObject");
    if (fn && object) fn(object);
}

void REALUnlockObject(REALobject object) {
    using Fn = void (*)(REALobject);
    KX_GLUE_ENTRY(Fn, "REALUnlockObject");
    if (fn && object) fn(object);
}

bool REALGetPropValueInteger(REALobject object, const char* name, RBInteger* value) {
    using Fn = bool (*)(REALobject, const char*, RBInteger*);
    KX_GLUE_ENTRY(Fn, "REALGetPropValueInteger");
    return fn && object ? fn(object, name, value) : false;
}

bool REALGetPropValueBool(REALobject object, const char* name, bool* value) {
    using Fn = bool (*)(REALobject, const char*, bool*);
    KX_GLUE_ENTRY(Fn, "REALGetPropValueBool");
    return fn && object ? fn(object, name, value) : false;
}

bool REALGetPropValueObject(REALobject object, const char* name, REALobject* value) {
    using Fn = bool (*)(REALobject, const char*, REALobject*);
    KX_GLUE_ENTRY(Fn, "REALGetPropValueObject");
    return fn && object ? fn(object, name, value) : false;
}

REALarray REALCreateArray(RBInteger arrayType, RBInteger upperBound) {
    using Fn = REALarray (*)(RBInteger, RBInteger);
    KX_GLUE_ENTRY(Fn, "RuntimeArrayCreateSingleDimBoundedArray");
    return fn ? fn(arrayType, upperBound) : nullptr;
}

void REALSetArrayValueInteger(REALarray array, RBInteger index, RBInteger value) {
    using Fn = void (*)(REALarray, RBInteger, RBInteger);
    // The choice between the two entries is made once, at the first store, and kept; if both are
    // missing, every store does nothing.
    static const Fn fn = [] {
        auto f = reinterpret_cast<Fn>(REALResolveEntry("PluginIntegerArraySetProc"));
        return f ? f : reinterpret_cast<Fn>(REALResolveEntry("RuntimeArrayDirectGetSetProc"));
    }();
    if (fn && array) fn(array, index, value);
}
