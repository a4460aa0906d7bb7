// The stand-in host: loads plug-ins the way Xojo does, serves the host entries
// they resolve by name, keeps their classes, modules, interfaces and constants,
// and lets tests and tools call what they registered by declaration.
//
// One host serves many threads, as Xojo does: any thread may call plug-ins
// through it, and plug-ins may call its entries from any thread (their row
// workers included). What it shares is guarded:
// - the registry mutex of each host guards its classes, modules, interfaces,
//   registrations and load problems, its entries and global methods, its live
//   objects and their reference decisions, its faults, counters and services;
// - the strings and Graphics services each guard their own state with a
//   mutex, and one mutex guards every picture's locks and mask;
// - a global mutex guards the map from live objects to their hosts.
// A service's mutex may be held while the registry mutex is taken, never the
// other way round; the registry mutex is held only around the host's own
// bookkeeping, and no host lock is held while plug-in code runs (constructors,
// destructors, methods), since plug-ins call back into the host.
// Objects themselves are the caller's to share, as in Xojo: a picture may be
// read (locked) by many threads at once, but a thread that drops the last
// reference to an object others still use misuses it. Loading and
// registering are safe at any time, but are meant to happen before the
// threads start; classes(), modules() and interfaces() are for then too.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "decl.h"
#include "sdk/xojo_plugin.h"

namespace kxhost {
class Host;
struct ClassInfo;
}  // namespace kxhost

// The object header the host puts before all instance data.
struct REALobjectStruct {
    uint64_t magic;
    kxhost::Host* host;
    kxhost::ClassInfo* cls;
    std::atomic<int64_t> refs;
};

namespace kxhost {

// One argument or result of a call by declaration.
class Value {
   public:
    enum class Kind { Nil, Integer, Real, Boolean, Pointer };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::Boolean), i_(b) {}
    Value(int v) : kind_(Kind::Integer), i_(v) {}
    Value(unsigned v) : kind_(Kind::Integer), i_(v) {}
    Value(long v) : kind_(Kind::Integer), i_(v) {}
    Value(long long v) : kind_(Kind::Integer), i_(v) {}
    Value(unsigned long v) : kind_(Kind::Integer), i_(static_cast<int64_t>(v)) {}
    Value(unsigned long long v) : kind_(Kind::Integer), i_(static_cast<int64_t>(v)) {}
    Value(double v) : kind_(Kind::Real), d_(v) {}
    Value(float v) : kind_(Kind::Real), d_(v) {}
    // Objects, strings, arrays, Ptr and ByRef storage.
    template <class T>
    Value(T* p) : kind_(p ? Kind::Pointer : Kind::Nil), p_(const_cast<void*>(static_cast<const void*>(p))) {}

    Kind kind() const { return kind_; }
    bool IsNil() const { return kind_ == Kind::Nil || (kind_ == Kind::Pointer && !p_); }
    int64_t Integer() const { return kind_ == Kind::Real ? RealToInteger(d_) : i_; }
    double Real() const { return kind_ == Kind::Real ? d_ : static_cast<double>(i_); }
    bool Boolean() const { return kind_ == Kind::Real ? d_ != 0 : i_ != 0; }
    void* Pointer() const { return kind_ == Kind::Pointer ? p_ : nullptr; }
    REALobject Object() const { return static_cast<REALobject>(Pointer()); }
    REALstring String() const { return static_cast<REALstring>(Pointer()); }
    REALarray Array() const { return static_cast<REALarray>(Pointer()); }

   private:
    // Truncated toward zero and held to the Integer range; NaN gives 0.
    static int64_t RealToInteger(double d) {
        if (!(d == d)) return 0;
        if (d >= 9223372036854775808.0) return INT64_MAX;
        if (d <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<int64_t>(d);
    }

    Kind kind_ = Kind::Nil;
    int64_t i_ = 0;
    double d_ = 0;
    void* p_ = nullptr;
};

struct HostOptions {
    double version = 2019.0;
    bool versionEntry = true;                    // false: no "REALGetRBVersion" at all
    std::vector<std::string> withoutEntries;     // entries this host lacks
};

struct MethodInfo {
    const REALmethodDefinition* def = nullptr;
    Declaration decl;
    ClassInfo* owner = nullptr;                  // nil for module and global methods
    bool shared = false;
};

struct PropertyInfo {
    const REALproperty* def = nullptr;
    ClassInfo* owner = nullptr;
};

struct EnumInfo {
    std::string name;
    std::string type;                            // underlying type
    std::vector<std::pair<std::string, std::string>> fields;
};

struct ClassInfo {
    REALclassDefinition* def = nullptr;
    std::string name;
    std::string plugin;                          // the plug-in that registered it
    bool hostServed = false;                     // Picture, Graphics, MemoryBlock ...
    ClassInfo* super = nullptr;
    bool laidOut = false;
    size_t dataOffset = 0;
    size_t totalSize = 0;
    std::vector<MethodInfo> methods;
    std::vector<MethodInfo> sharedMethods;
    std::vector<PropertyInfo> properties;
    std::vector<EnumInfo> enums;
};

struct ModuleInfo {
    const REALmoduleDefinition* def = nullptr;
    std::string name;
    std::string plugin;
    std::vector<MethodInfo> methods;
};

struct InterfaceInfo {
    const REALinterfaceDefinition* def = nullptr;
    std::string name;
    std::string plugin;
    std::vector<MethodInfo> methods;
};

// How a Xojo type passes in a call ("Integer", "Single", "Picture" ...).
enum class TypeKind { Void, I8, I16, I32, I64, U8, U16, U32, U64, Single, Double, Boolean, Color, Pointer, Unknown };

struct GlobalMethod {
    Declaration decl;
    REALproc function;
};

class Host {
   public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // ---- Loading ----
    // Directory of the built plug-ins (KX_PLUGIN_DIR overrides).
    static std::string PluginDirectory();
    // Every plug-in library found in the plug-in directory.
    static std::vector<std::string> BuiltPlugins();
    // Loads one plug-in by name ("KxWaveEffects") or path; each host loads its
    // own copy, so hosts of different versions run side by side.
    bool Load(std::string_view nameOrPath);
    void LoadAll();
    double version() const { return options_.version; }
    // A symbol that the named plug-in, as this host loaded it, exports by
    // name; nil when it is not loaded or has no such export.
    void* Symbol(std::string_view plugin, const char* name) const;

    // ---- Registry ----
    ClassInfo* FindClass(std::string_view name) const;
    ModuleInfo* FindModule(std::string_view name) const;
    InterfaceInfo* FindInterface(std::string_view name) const;
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
    const std::vector<std::unique_ptr<ModuleInfo>>& modules() const { return modules_; }
    const std::vector<std::unique_ptr<InterfaceInfo>>& interfaces() const { return interfaces_; }
    // "class Point", "module WaveModule", "interface IGraphicsEffect", in
    // registration order, for one plug-in.
    std::vector<std::string> Registrations(std::string_view plugin) const;
    // Declarations that do not parse or name unknown types; call after loading.
    std::vector<std::string> DeclarationProblems() const;
    // Misuse seen at the host's entries (a bad object handed in, an unbalanced
    // unlock ...), from any thread; tests expect none.
    std::vector<std::string> faults() const;
    void Fault(std::string what);

    // ---- Objects ----
    REALobject NewInstance(std::string_view className);  // class constructors only; 1 reference
    REALobject NewInstance(ClassInfo* cls);
    // New instance plus its Xojo constructor chosen by declaration; nil when
    // the class or the constructor is unknown.
    template <class... A>
    REALobject Construct(std::string_view className, std::string_view declaration, A&&... args) {
        return ConstructV(className, declaration, {Value(std::forward<A>(args))...});
    }
    REALobject ConstructV(std::string_view className, std::string_view declaration, std::vector<Value> args);
    void Retain(REALobject o);
    void Release(REALobject o);
    int64_t RefCount(REALobject o) const;
    bool IsLive(REALobject o) const;
    ClassInfo* ClassOf(REALobject o) const;
    bool IsA(REALobject o, std::string_view className) const;
    // Instance data of the named class (or a superclass) inside `o`.
    void* Data(REALobject o, std::string_view className) const;
    template <class T>
    T* DataAs(REALobject o, std::string_view className) const { return static_cast<T*>(Data(o, className)); }

    // ---- Calls by declaration ----
    template <class... A>
    Value Call(REALobject self, std::string_view declaration, A&&... args) {
        return CallV(self, declaration, {Value(std::forward<A>(args))...});
    }
    template <class... A>
    Value CallModule(std::string_view module, std::string_view declaration, A&&... args) {
        return CallModuleV(module, declaration, {Value(std::forward<A>(args))...});
    }
    template <class... A>
    Value CallShared(std::string_view className, std::string_view declaration, A&&... args) {
        return CallSharedV(className, declaration, {Value(std::forward<A>(args))...});
    }
    // Assigns `value` through an assignable method: obj.Name(args) = value.
    template <class... A>
    void Assign(REALobject self, std::string_view declaration, Value value, A&&... args) {
        AssignV(self, declaration, {Value(std::forward<A>(args))...}, value);
    }
    Value CallV(REALobject self, std::string_view declaration, std::vector<Value> args);
    Value CallModuleV(std::string_view module, std::string_view declaration, std::vector<Value> args);
    Value CallSharedV(std::string_view className, std::string_view declaration, std::vector<Value> args);
    void AssignV(REALobject self, std::string_view declaration, std::vector<Value> args, Value value);
    Value Get(REALobject self, std::string_view property);
    void Set(REALobject self, std::string_view property, Value value);
    // A constant of a module, class or class enum ("CellAlignment", "Right"),
    // as its source text.
    std::optional<std::string> Constant(std::string_view owner, std::string_view name) const;
    std::optional<long long> ConstantInteger(std::string_view owner, std::string_view name) const;

    // Finds a method by declaration the way Xojo matches it.
    const MethodInfo* FindMethod(ClassInfo* cls, std::string_view declaration, bool wantSetter = false) const;
    const MethodInfo* FindModuleMethod(std::string_view module, std::string_view declaration) const;

    // ---- Accounting ----
    int64_t LiveObjects() const;
    std::map<std::string, int64_t> LiveObjectsByClass() const;
    int64_t OpenPictureLocks() const { return openPictureLocks_; }
    // Anything a service counts besides objects (strings ...), name -> live count.
    std::map<std::string, int64_t> ExtraLiveCounts() const;
    void AddLiveCounter(std::string name, std::function<int64_t()> counter);

    // ---- Services ----
    // Host entries, served by name to the resolver.
    void SetEntry(std::string name, void* function);
    void* Entry(std::string_view name) const;
    // Registers a class the host itself serves (Picture, Graphics ...).
    ClassInfo* RegisterHostClass(REALclassDefinition* def);
    void RegisterGlobalMethod(std::string_view declaration, REALproc function);
    const GlobalMethod* FindGlobalMethod(std::string_view declaration) const;
    // Per-service state, kept for the life of the host; a service guards its
    // own state.
    template <class T>
    T& Service() {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = services_[&ServiceKey<T>];
        if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }
    std::atomic<int64_t> openPictureLocks_{0};

    // The host whose entries are being served on this thread (the one that
    // last called into a plug-in when no call is in progress here).
    static Host* Active();
    static Host* FromObject(REALobject o);

    // Internal: registration entries.
    void RegisterClassFromPlugin(REALclassDefinition* def);
    void RegisterModuleFromPlugin(REALmoduleDefinition* def);
    void RegisterInterfaceFromPlugin(REALinterfaceDefinition* def);
    // How a Xojo type name passes in a call ("Integer", "Single", "Picture" ...).
    TypeKind Classify(std::string_view type, const ClassInfo* context) const;
    Value Invoke(REALproc fn, const Declaration& decl, const ClassInfo* context, REALobject self, bool passSelf,
                 const std::vector<Value>& args, const Value* assigned = nullptr);

    // Keeps this host active on the current thread for a scope.
    class ActiveScope {
       public:
        explicit ActiveScope(Host* h);
        ~ActiveScope();

       private:
        Host* previous_;
    };

   private:
    template <class T>
    static void ServiceKey() {}

    // Called with mutex_ held.
    ClassInfo* FindClassLocked(std::string_view name) const;
    ModuleInfo* FindModuleLocked(std::string_view name) const;
    InterfaceInfo* FindInterfaceLocked(std::string_view name) const;
    const EnumInfo* FindEnumLocked(std::string_view type, const ClassInfo* context) const;
    TypeKind ClassifyLocked(std::string_view type, const ClassInfo* context) const;
    bool LayOutLocked(ClassInfo* cls, size_t depth);
    ClassInfo* AddClassLocked(REALclassDefinition* def, const std::string& plugin);
    bool IsLiveLocked(REALobject o) const { return o && live_.count(o) != 0; }

    HostOptions options_;
    std::string tempDir_;
    // Guards every member below (see the top of this file).
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::vector<std::unique_ptr<ModuleInfo>> modules_;
    std::vector<std::unique_ptr<InterfaceInfo>> interfaces_;
    std::vector<std::pair<std::string, std::string>> registrations_;  // plugin, "kind name"
    std::vector<std::string> loadProblems_;
    std::vector<std::string> faults_;
    std::map<std::string, void*> entries_;
    std::deque<GlobalMethod> globalMethods_;  // found methods stay where they are
    std::set<REALobject> live_;
    std::vector<std::pair<std::string, std::function<int64_t()>>> counters_;
    std::map<void (*)(), std::shared_ptr<void>> services_;
    std::map<std::string, void*, std::less<>> pluginHandles_;
};

// A property of the class or a superclass, by name; nil when there is none.
const PropertyInfo* FindProperty(ClassInfo* cls, std::string_view name);

// Holds one reference to a host object and releases it at scope end.
class Ref {
   public:
    Ref() = default;
    Ref(Host& h, REALobject o) : h_(&h), o_(o) {}
    Ref(Host& h, Value v) : h_(&h), o_(v.Object()) {}
    Ref(Ref&& other) noexcept : h_(other.h_), o_(other.o_) { other.o_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Reset();
            h_ = other.h_;
            o_ = other.o_;
            other.o_ = nullptr;
        }
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset() {
        if (h_ && o_) h_->Release(o_);
        o_ = nullptr;
    }
    REALobject get() const { return o_; }
    operator REALobject() const { return o_; }
    explicit operator bool() const { return o_ != nullptr; }
    REALobject release() {
        REALobject o = o_;
        o_ = nullptr;
        return o;
    }

   private:
    Host* h_ = nullptr;
    REALobject o_ = nullptr;
};

// Services the host installs at construction; each lives in its own file.
void InstallObjectEntries(Host& host);
void InstallPictureService(Host& host);
void InstallMemoryBlockService(Host& host);
void InstallStringsService(Host& host);
void InstallGraphicsService(Host& host);
void InstallArraysService(Host& host);
void InstallDrawPictureService(Host& host);

}  // namespace kxhost
