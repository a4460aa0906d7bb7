// Host records and glue shared by every plug-in and by the stand-in host.
// Linux x86-64 build: a Xojo Integer is 64 bits wide.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {

struct REALobjectStruct;
typedef REALobjectStruct* REALobject;
struct REALstringStruct;
typedef REALstringStruct* REALstring;
struct REALarrayStruct;
typedef REALarrayStruct* REALarray;
struct REALclassRefStruct;
typedef REALclassRefStruct* REALclassRef;

typedef int64_t RBInteger;
typedef uint32_t RBColor;
typedef bool RBBoolean;
typedef void (*REALproc)(void);

// Every definition record carries this version in its first word.
enum : uint32_t { kCurrentREALControlVersion = 13 };

// Member and class flags used by the suite.
enum : uint32_t {
    REALconsoleSafe = 0x4,       // class flag and console-safe member flag
    REALScopeGlobal = 0x10,      // methods of effect modules
    REALScopePrivate = 0x80,     // private constructor of a handle class
};

// A getter or setter of all bits set reads or writes the field at `param`
// (byte offset into the class's own instance data).
#define REALstandardGetter ((REALproc)(intptr_t)-1)
#define REALstandardSetter ((REALproc)(intptr_t)-1)

struct REALmethodDefinition {
    REALproc function = nullptr;
    REALproc setterFunction = nullptr;     // assignable methods only
    const char* declaration = nullptr;
    uint32_t mFlags = 0;
    uint32_t attributeCount = 0;
    const void* attributes = nullptr;
};

struct REALproperty {
    const char* group = nullptr;
    const char* name = nullptr;
    const char* type = nullptr;
    uint32_t flags = 0;
    REALproc getter = nullptr;             // (object, param) -> value
    REALproc setter = nullptr;             // (object, param, value)
    intptr_t param = 0;
    REALproc editor = nullptr;
    uint32_t enumCount = 0;
    const void* enumEntries = nullptr;
    uint32_t attributeCount = 0;
    const void* attributes = nullptr;
};

struct REALconstant {
    const char* declaration = nullptr;     // "Name = value", value in Xojo source form
    const char* reserved1 = nullptr;
    uint32_t reserved2 = 0;
    uint32_t attributeCount = 0;
    const void* attributes = nullptr;
};

struct REALevent {
    const char* declaration = nullptr;
    uint32_t forSystemUse = 0;
    uint32_t attributeCount = 0;
    const void* attributes = nullptr;
};

// A Xojo enumeration of a class: fields are "Name = value" strings.
struct REALenum {
    const char* name = nullptr;
    const char* type = nullptr;            // underlying type, "Integer" when nil
    uint32_t mFlags = 0;
    const char* const* fields;
    uint32_t numFields = 0;
    uint32_t attributeCount = 0;
    const void* attributes = nullptr;
};

struct REALclassDefinition {
    uint32_t version = 0;
    const char* name = nullptr;
    const char* superName = nullptr;
    uint32_t dataSize = 0;
    uintptr_t forSystemUse = 0;      // the host writes the data offset here
    REALproc constructor = nullptr;        // (object), run on creation
    REALproc destructor = nullptr;         // (object), run at the last release
    const REALproperty* properties = nullptr;
    uint32_t propertyCount = 0;
    const REALmethodDefinition* methods = nullptr;
    uint32_t methodCount = 0;
    const REALevent* events = nullptr;
    uint32_t eventCount = 0;
    const char* interfaces = nullptr;      // comma-separated, no blanks
    const REALconstant* constants = nullptr;
    uint32_t constantCount = 0;
    uint32_t mFlags = 0;
    const REALproperty* sharedProperties = nullptr;
    uint32_t sharedPropertyCount = 0;
    const REALmethodDefinition* sharedMethods = nullptr;  // called without an object
    uint32_t sharedMethodCount = 0;
    const REALenum* enums = nullptr;
    uint32_t enumCount = 0;
};

struct REALmoduleDefinition {
    uint32_t version = 0;
    const char* name = nullptr;
    const REALmethodDefinition* methods = nullptr;
    uint32_t methodCount = 0;
    const REALconstant* constants = nullptr;
    uint32_t constantCount = 0;
    const REALproperty* properties = nullptr;
    uint32_t propertyCount = 0;
};

struct REALinterfaceDefinition {
    uint32_t version = 0;
    const char* name = nullptr;
    const REALmethodDefinition* methods = nullptr;
    uint32_t methodCount = 0;
};

// The host's description of a locked picture. On Linux the native lock gives
// a cairo context as the handle.
struct REALpictureDescription {
    RBInteger pictureType = 0;
    void* pictureData = nullptr;
    RBInteger width = 0;
    RBInteger height = 0;
    RBInteger depth = 0;
    RBInteger reserved = 0;
};

enum : RBInteger { kPictureTypeCairo = 12 };

// The one exported entry point; the host passes its resolver.
typedef void* (*REALResolver)(const char* entryName);
__attribute__((visibility("default"))) void REALPluginMain(REALResolver resolver);

}  // extern "C"

// Defined by every plug-in; called once by REALPluginMain.
void PluginEntry();

// Raw look-up of a host entry through the resolver kept at load; nil when the
// host lacks it or no resolver is kept yet.
void* REALResolveEntry(const char* entryName);

// Glue wrappers: each resolves its entry on first use and does nothing
// (returning nil, 0 or false) when the host lacks it.
double REALGetRBVersion();
void REALRegisterClass(REALclassDefinition* def);
void REALRegisterModule(REALmoduleDefinition* def);
void REALRegisterInterface(REALinterfaceDefinition* def);
REALclassRef REALGetClassRef(const char* className);
REALobject REALnewInstanceWithClass(REALclassRef classRef);
void* REALGetPluginData(REALobject object, REALclassRef classRef);
// Glue only: the object's address plus the data offset the host wrote into
// the definition at registration.
inline void* REALGetClassData(REALobject object, REALclassDefinition* def) {
    if (!object || !def) return nullptr;
    return reinterpret_cast<char*>(object) + def->forSystemUse;
}
REALproc REALLoadObjectMethod(REALobject object, const char* declaration);
REALproc REALLoadGlobalMethod(const char* module, const char* declaration);
void REALLockObject(REALobject object);
void REALUnlockObject(REALobject object);
bool REALGetPropValueInteger(REALobject object, const char* name, RBInteger* value);
bool REALGetPropValueBool(REALobject object, const char* name, bool* value);
bool REALGetPropValueObject(REALobject object, const char* name, REALobject* value);
// Arrays: element-type code 0 makes an Integer array with elements 0 to
// `upperBound`, returned with one reference for the caller. Stores go through
// "PluginIntegerArraySetProc", or "RuntimeArrayDirectGetSetProc" on hosts
// that lack it.
REALarray REALCreateArray(RBInteger arrayType, RBInteger upperBound);
void REALSetArrayValueInteger(REALarray array, RBInteger index, RBInteger value);

// A pointer kept in `cache`, filled by load() while it is nil. Xojo code may
// call a plug-in from several threads at once, and any of them may be filling
// the cache (all with the same value): read it only through here, or use the
// value returned, never plainly.
template <class T, class Load>
inline T CachedOnFirstUse(T& cache, Load load) {
    std::atomic_ref<T> slot(cache);
    T value = slot.load(std::memory_order_acquire);
    if (!value) {
        value = load();
        if (value) slot.store(value, std::memory_order_release);
    }
    return value;
}

// The class reference kept in `cache`, looked up by name while it is nil.
inline REALclassRef CachedClassRef(REALclassRef& cache, const char* className) {
    return CachedOnFirstUse(cache, [&] { return REALGetClassRef(className); });
}

// A new instance of the named class (class constructors run, no Xojo
// Constructor); nil when the host lacks the class.
inline REALobject NewInstanceOfClass(REALclassRef& cache, const char* className) {
    REALclassRef ref = CachedClassRef(cache, className);
    return ref ? REALnewInstanceWithClass(ref) : nullptr;
}

// Instance data of `def` in `object`, typed.
template <class T>
inline T* ClassData(REALobject object, REALclassDefinition* def) {
    return static_cast<T*>(REALGetClassData(object, def));
}
