/*
 * Loads plug-in shared libraries, hands each one a resolver for the host's entry points, and files
 * the classes, modules and interfaces it registers in a registry that can be checked for
 * declaration problems. Objects are one block: a header, then each class's data placed after its
 * superclass's data. Every object is tracked in a per-host live set and in a process-wide map, so
 * retains and releases of dead or foreign pointers become recorded faults. Calls go by declaration
 * text: the text is matched against registered declarations, each type is classified to a scalar
 * or pointer kind, and libffi makes the call. Registry state sits under the host mutex, the global
 * map under its own lock, and a thread-local active host tells the resolver which host a plug-in
 * is calling.
 */
#include "host.h"

#include <dlfcn.h>
#include <ffi.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#ifndef KX_PLUGIN_DIR
// The plug-in directory used when the KX_PLUGIN_DIR environment variable is unset; PluginDirectory
// reads the environment again on every call.
#define KX_PLUGIN_DIR "plugins"
#endif

namespace kxhost {

namespace {

// Written into each object header by NewInstance. Release replaces it with kDyingMagic when the
// count reaches zero and clears it just before the memory is freed.
constexpr uint64_t kObjectMagic = 0x4b78486f73744f62ull;  // "KxHostOb"
// Marks an object whose destructors are running: a retain or release then
// would free it twice.
constexpr uint64_t kDyingMagic = ~kObjectMagic;
// The header size rounded up to a multiple of 16, so a class with no superclass starts its data on
// a 16-byte boundary; a 40-byte header would give 48.
constexpr size_t kHeaderSize = (sizeof(REALobjectStruct) + 15) & ~size_t(15);

// Rounds v up to the next multiple of a, for any nonzero a: AlignUp(50, 8) is 56 and AlignUp(48,
// 8) stays 48.
size_t AlignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

// The host of this thread's innermost ActiveScope. gLastActive holds the host most recently made
// active on any thread and is the fallback for threads that never opened a scope.
thread_local Host* tActive = nullptr;
std::atomic<Host*> gLastActive{nullptr};

// The plug-in whose REALPluginMain runs on this thread, and its host: what it
// registers is filed under its name.
struct Loading {
    // Null while no load runs on this thread, so LoadingPlugin returns an empty name for every
    // host.
    const Host* host = nullptr;
    std::string plugin;
};
// Set by Load only while REALPluginMain runs, and restored afterwards to the value that was there
// before.
thread_local Loading tLoading;

// Gives an empty name when this thread is loading into another host or into none, so such
// registrations are filed under "".
const std::string& LoadingPlugin(const Host* h) {
    static const std::string none;
    return tLoading.host == h ? tLoading.plugin : none;
}

// Every live object of every host, so that a pointer a plug-in hands in is
// looked up rather than read: a released or foreign pointer must give a
// recorded fault, not a read of freed memory. Never torn down: hosts may die
// during static destruction.
std::mutex gObjectsMutex;
// A function-local static, so the map is built on first use whatever the order of static
// initialisation. It is keyed by object address, and each value is the host that owns that object.
std::unordered_map<const REALobjectStruct*, Host*>& Objects() {
    static auto* objects = new std::unordered_map<const REALobjectStruct*, Host*>();
    return *objects;
}

// Lowercases a type name and drops its qualifier only when the qualifier names context or one of
// context's superclasses. With context Shape, "Shape.Kind" becomes "kind" but "Other.Kind" stays
// "other.kind". This lets a declaration that spells its own class's prefix match one that leaves
// it out.
std::string StripQualifier(std::string_view type, const ClassInfo* context) {
    size_t dot = type.rfind('.');
    if (dot == std::string_view::npos) return Lower(type);
    std::string_view qualifier = type.substr(0, dot);
    for (const ClassInfo* c = context; c; c = c->super)
        if (EqualsIgnoreCase(qualifier, c->name)) return Lower(type.substr(dot + 1));
    return Lower(type);
}

// Only counts, flags and qualifier-stripped types are compared; parameter names and default values
// are ignored, so "F(a as Integer)" matches "F(b as integer = 3)".
bool SameParams(const Declaration& want, const Declaration& have, const ClassInfo* context) {
    if (want.params.size() != have.params.size()) return false;
    for (size_t i = 0; i < want.params.size(); ++i) {
        const DeclParam& a = want.params[i];
        const DeclParam& b = have.params[i];
        if (a.array != b.array || a.byRef != b.byRef || a.assigns != b.assigns || a.paramArray != b.paramArray)
            return false;
        if (StripQualifier(a.type, context) != StripQualifier(b.type, context)) return false;
    }
    return true;
}

// Results match as parameters do; overloads never differ by result alone, but
// a binding with another result type would be called through the wrong type.
bool SameResult(const Declaration& want, const Declaration& have, const ClassInfo* context) {
    // Two subs have empty result types, so they compare equal here.
    return want.returnArray == have.returnArray &&
           StripQualifier(want.returnType, context) == StripQualifier(have.returnType, context);
}

// Boolean is passed as an unsigned byte and Color as an unsigned 32-bit value. Unknown gives null,
// but Invoke rejects unknown kinds before ffi_prep_cif can see the null.
ffi_type* FfiType(TypeKind k) {
    switch (k) {
        case TypeKind::Void: return &ffi_type_void;
        case TypeKind::I8: return &ffi_type_sint8;
        case TypeKind::I16: return &ffi_type_sint16;
        case TypeKind::I32: return &ffi_type_sint32;
        case TypeKind::I64: return &ffi_type_sint64;
        case TypeKind::U8: return &ffi_type_uint8;
        case TypeKind::Boolean: return &ffi_type_uint8;
        case TypeKind::U16: return &ffi_type_uint16;
        case TypeKind::U32: return &ffi_type_uint32;
        case TypeKind::Color: return &ffi_type_uint32;
        case TypeKind::U64: return &ffi_type_uint64;
        case TypeKind::Single: return &ffi_type_float;
        case TypeKind::Double: return &ffi_type_double;
        case TypeKind::Pointer: return &ffi_type_pointer;
        case TypeKind::Unknown: return nullptr;
    }
    return nullptr;
}

// One cell for an argument or the result; libffi is handed the address of each cell. The widened
// member reads the full-register integer that libffi writes back for small integer results.
union Slot {
    int8_t i8;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    float f;
    double d;
    void* p;
    ffi_arg widened;
};

// Integers are cut to the slot's width, so 300 stored as U8 becomes 44. Void and Unknown zero the
// slot.
void Store(Slot& s, TypeKind k, const Value& v) {
    switch (k) {
        case TypeKind::I8: s.i8 = static_cast<int8_t>(v.Integer()); break;
        case TypeKind::I16: s.i16 = static_cast<int16_t>(v.Integer()); break;
        case TypeKind::I32: s.i32 = static_cast<int32_t>(v.Integer()); break;
        case TypeKind::I64: s.i64 = v.Integer(); break;
        case TypeKind::U8: s.u8 = static_cast<uint8_t>(v.Integer()); break;
        case TypeKind::Boolean: s.u8 = v.Boolean() ? 1 : 0; break;
        case TypeKind::U16: s.u16 = static_cast<uint16_t>(v.Integer()); break;
        case TypeKind::U32:
        case TypeKind::Color: s.u32 = static_cast<uint32_t>(v.Integer()); break;
        case TypeKind::U64: s.u64 = static_cast<uint64_t>(v.Integer()); break;
        case TypeKind::Single: s.f = static_cast<float>(v.Real()); break;
        case TypeKind::Double: s.d = v.Real(); break;
        case TypeKind::Pointer: s.p = v.Pointer(); break;
        default: s.u64 = 0; break;
    }
}

// Reads a value of kind k at p and wraps it in a Value. U64 uses the unsigned long long
// constructor, and every narrower integer widens through long long.
Value LoadValue(const void* p, TypeKind k) {
    switch (k) {
        case TypeKind::I8: return Value(static_cast<long long>(*static_cast<const int8_t*>(p)));
        case TypeKind::I16: return Value(static_cast<long long>(*static_cast<const int16_t*>(p)));
        case TypeKind::I32: return Value(static_cast<long long>(*static_cast<const int32_t*>(p)));
        case TypeKind::I64: return Value(static_cast<long long>(*static_cast<const int64_t*>(p)));
        case TypeKind::U8: return Value(static_cast<long long>(*static_cast<const uint8_t*>(p)));
        case TypeKind::Boolean: return Value(*static_cast<const uint8_t*>(p) != 0);
        case TypeKind::U16: return Value(static_cast<long long>(*static_cast<const uint16_t*>(p)));
        case TypeKind::U32:
        case TypeKind::Color: return Value(static_cast<long long>(*static_cast<const uint32_t*>(p)));
        case TypeKind::U64: return Value(static_cast<unsigned long long>(*static_cast<const uint64_t*>(p)));
        case TypeKind::Single: return Value(*static_cast<const float*>(p));
        case TypeKind::Double: return Value(*static_cast<const double*>(p));
        case TypeKind::Pointer: return Value(*static_cast<void* const*>(p));
        default: return Value();
    }
}

// The number of bytes Set copies from a Slot into an object field. It is 0 for Void and Unknown,
// so nothing is copied for them.
size_t SizeOf(TypeKind k) {
    switch (k) {
        case TypeKind::I8: case TypeKind::U8: case TypeKind::Boolean: return 1;
        case TypeKind::I16: case TypeKind::U16: return 2;
        case TypeKind::I32: case TypeKind::U32: case TypeKind::Color: case TypeKind::Single: return 4;
        case TypeKind::I64: case TypeKind::U64: case TypeKind::Double: case TypeKind::Pointer: return 8;
        default: return 0;
    }
}

// Tries true, false and nil case-insensitively, then the integer parser, then strtod. So "2.5"
// gives 2.5, and text that is none of these gives 0.0.
Value ParseDefault(const std::string& text) {
    if (EqualsIgnoreCase(text, "true")) return Value(true);
    if (EqualsIgnoreCase(text, "false")) return Value(false);
    if (EqualsIgnoreCase(text, "nil")) return Value();
    if (auto i = ParseXojoInteger(text)) return Value(*i);
    return Value(std::strtod(text.c_str(), nullptr));
}

// Builds a parameter with no flags and no default, for the declarations that Get and Set build for
// accessor calls.
DeclParam Param(const char* name, const char* type) {
    DeclParam p;
    p.name = name;
    p.type = type;
    return p;
}

// Wrong use of the host by its caller is thrown as a logic_error. Faults caused by plug-in code go
// through Fault instead.
[[noreturn]] void Misuse(const std::string& what) { throw std::logic_error(what); }

}  // namespace

// ---------------------------------------------------------------- activity

Host::ActiveScope::ActiveScope(Host* h) : previous_(tActive) {
    // Publishes h for this thread and as the process-wide fallback. The destructor restores only
    // the thread-local value, so gLastActive keeps the last host made active.
    tActive = h;
    gLastActive.store(h);
}
Host::ActiveScope::~ActiveScope() { tActive = previous_; }

// Falls back to the most recently activated host when this thread has no scope.
Host* Host::Active() { return tActive ? tActive : gLastActive.load(); }

// Finds the owning host by looking the pointer up in the global map without dereferencing it, so a
// freed or foreign pointer gives null.
Host* Host::FromObject(REALobject o) {
    if (!o) return nullptr;
    std::lock_guard<std::mutex> lock(gObjectsMutex);
    auto it = Objects().find(o);
    return it == Objects().end() ? nullptr : it->second;
}

// The resolver passed to REALPluginMain. It returns null when no host is active, when name is
// null, or when no entry has that name.
extern "C" void* KxHostResolve(const char* name) {
    Host* h = Host::Active();
    return h && name ? h->Entry(name) : nullptr;
}

// ---------------------------------------------------------------- set-up

Host::Host(HostOptions options) : options_(std::move(options)) {
    // Each host has its own temporary directory, and Load copies plug-ins into it. If mkdtemp
    // fails, tempDir_ stays empty and the copy path becomes the bare file name, relative to the
    // working directory.
    char pattern[] = "/tmp/kxhost-XXXXXX";
    if (char* dir = mkdtemp(pattern)) tempDir_ = dir;
    // The installers run with this host active, so anything that looks up Host::Active while they
    // run finds it.
    ActiveScope scope(this);
    InstallObjectEntries(*this);
    InstallPictureService(*this);
    InstallMemoryBlockService(*this);
    InstallStringsService(*this);
    InstallGraphicsService(*this);
    InstallArraysService(*this);
    InstallDrawPictureService(*this);
    // Entries are removed only after every service is installed, so the options can drop any
    // installed entry, the version entry included.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& name : options_.withoutEntries) entries_.erase(name);
    if (!options_.versionEntry) entries_.erase("REALGetRBVersion");
}

Host::~Host() {
    // Plug-in copies stay mapped: a plug-in may keep threads or caches for the
    // process. Objects still alive are freed without running plug-in code.
    {
        // Objects are taken out of the global map before their memory is freed, so FromObject
        // cannot map a freed address to this host.
        std::lock_guard<std::mutex> lock(gObjectsMutex);
        for (REALobject o : live_) Objects().erase(o);
    }
    for (REALobject o : live_) std::free(o);
    // Clears both activity pointers if they name this host, so Active cannot return it after
    // destruction. Only the calling thread's thread-local pointer can be cleared.
    if (gLastActive.load() == this) gLastActive.store(nullptr);
    if (tActive == this) tActive = nullptr;
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

std::string Host::PluginDirectory() {
    // The environment variable, when set, overrides the built-in default.
    if (const char* dir = std::getenv("KX_PLUGIN_DIR")) return dir;
    return KX_PLUGIN_DIR;
}

// Keeps files shaped lib<name>.so and returns the bare name, so "libfoo.so" gives "foo". "lib.so"
// is too short and is skipped. A missing directory sets ec and gives an empty list. The list is
// sorted, so LoadAll always loads in name order.
std::vector<std::string> Host::BuiltPlugins() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(PluginDirectory(), ec)) {
        std::string file = entry.path().filename().string();
        if (file.size() > 6 && file.compare(0, 3, "lib") == 0 && file.compare(file.size() - 3, 3, ".so") == 0)
            names.push_back(file.substr(3, file.size() - 6));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A name without a slash resolves to PluginDirectory()/lib<name>.so; anything with a slash is
// taken as a path. The plug-in name is the file stem without its "lib" prefix. Each failure
// appends "<plugin>: <reason>" to loadProblems_ and returns false.
bool Host::Load(std::string_view nameOrPath) {
    ActiveScope scope(this);
    std::filesystem::path source(nameOrPath);
    if (nameOrPath.find('/') == std::string_view::npos)
        source = std::filesystem::path(PluginDirectory()) / ("lib" + std::string(nameOrPath) + ".so");
    std::string plugin = source.stem().string();
    if (plugin.compare(0, 3, "lib") == 0) plugin.erase(0, 3);
    // The copy lies in this host's own directory, so another host's copy of the same library is a
    // different file and dlopen maps it separately.
    std::filesystem::path copy = std::filesystem::path(tempDir_) / source.filename();
    auto problem = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        loadProblems_.push_back(plugin + ": " + what);
        return false;
    };
    std::error_code ec;
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return problem("cannot copy " + source.string() + ": " + ec.message());
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The copy is deleted straight after dlopen; the library stays mapped through the open handle.
    std::filesystem::remove(copy, ec);
    if (!handle) return problem(dlerror());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The handle is recorded before REALPluginMain runs, so Symbol works during it. It also
        // stays recorded when REALPluginMain is missing.
        pluginHandles_[plugin] = handle;
    }
    auto main = reinterpret_cast<void (*)(REALResolver)>(dlsym(handle, "REALPluginMain"));
    if (!main) return problem("no REALPluginMain");
    // Everything registered during main is filed under this plug-in. Restoring the outer value
    // afterwards gives a nested Load, made from inside another plug-in's main, its own attribution
    // while it runs.
    Loading outer = std::exchange(tLoading, Loading{this, plugin});
    main(&KxHostResolve);
    tLoading = std::move(outer);
    return true;
}

// Looks the handle up under the lock and calls dlsym outside it. Returns null for a plug-in that
// was never loaded.
void* Host::Symbol(std::string_view plugin, const char* name) const {
    void* handle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pluginHandles_.find(plugin);
        if (it == pluginHandles_.end()) return nullptr;
        handle = it->second;
    }
    return dlsym(handle, name);
}

void Host::LoadAll() {
    for (const std::string& name : BuiltPlugins()) Load(name);
}

// ---------------------------------------------------------------- entries

void Host::SetEntry(std::string name, void* function) {
    // A later entry with the same name replaces the earlier one.
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[std::move(name)] = function;
}

// The string_view is copied into a std::string because entries_ is looked up by string key.
void* Host::Entry(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : it->second;
}

// Records plug-in misuse rather than throwing, for faults() to report later.
void Host::Fault(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(std::move(what));
}

std::vector<std::string> Host::faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can read it without holding the lock.
    return faults_;
}

void Host::AddLiveCounter(std::string name, std::function<int64_t()> counter) {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.emplace_back(std::move(name), std::move(counter));
}

// The counters take their services' own locks.
std::map<std::string, int64_t> Host::ExtraLiveCounts() const {
    // The counters are copied under mutex_ and run after it is released, so mutex_ is never held
    // while a counter takes its service's lock. If two counters share a name, the one added later
    // overwrites the earlier result in the map.
    std::vector<std::pair<std::string, std::function<int64_t()>>> counters;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counters = counters_;
    }
    std::map<std::string, int64_t> out;
    for (const auto& [name, counter] : counters) out[name] = counter();
    return out;
}

void Host::RegisterGlobalMethod(std::string_view declaration, REALproc function) {
    // An unparsable declaration throws. A duplicate is still appended, and FindGlobalMethod
    // returns the first match.
    auto decl = ParseDeclaration(declaration);
    if (!decl) Misuse("bad global method declaration: " + std::string(declaration));
    std::lock_guard<std::mutex> lock(mutex_);
    globalMethods_.push_back({*decl, function});
}

const GlobalMethod* Host::FindGlobalMethod(std::string_view declaration) const {
    // Matching uses no qualifier context, so a qualified type must be spelled the same on both
    // sides, apart from case.
    auto want = ParseDeclaration(declaration);
    if (!want) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const GlobalMethod& g : globalMethods_)
        if (EqualsIgnoreCase(g.decl.name, want->name) && SameParams(*want, g.decl, nullptr) &&
            SameResult(*want, g.decl, nullptr))
            return &g;
    return nullptr;
}

// ---------------------------------------------------------------- registry

ClassInfo* Host::FindClass(std::string_view name) const {
    // The Locked variants expect mutex_ to be held. Each scans in registration order and compares
    // names case-insensitively.
    std::lock_guard<std::mutex> lock(mutex_);
    return FindClassLocked(name);
}

ModuleInfo* Host::FindModule(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindModuleLocked(name);
}

InterfaceInfo* Host::FindInterface(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindInterfaceLocked(name);
}

ClassInfo* Host::FindClassLocked(std::string_view name) const {
    for (const auto& c : classes_)
        if (EqualsIgnoreCase(c->name, name)) return c.get();
    return nullptr;
}

ModuleInfo* Host::FindModuleLocked(std::string_view name) const {
    for (const auto& m : modules_)
        if (EqualsIgnoreCase(m->name, name)) return m.get();
    return nullptr;
}

InterfaceInfo* Host::FindInterfaceLocked(std::string_view name) const {
    for (const auto& i : interfaces_)
        if (EqualsIgnoreCase(i->name, name)) return i.get();
    return nullptr;
}

// "Owner.Enum" searches Owner and its superclasses; a bare name searches context and its
// superclasses. A bare name with a null context finds nothing.
const EnumInfo* Host::FindEnumLocked(std::string_view type, const ClassInfo* context) const {
    size_t dot = type.rfind('.');
    if (dot != std::string_view::npos) {
        ClassInfo* owner = FindClassLocked(type.substr(0, dot));
        for (const ClassInfo* c = owner; c; c = c->super)
            for (const EnumInfo& e : c->enums)
                if (EqualsIgnoreCase(e.name, type.substr(dot + 1))) return &e;
        return nullptr;
    }
    for (const ClassInfo* c = context; c; c = c->super)
        for (const EnumInfo& e : c->enums)
            if (EqualsIgnoreCase(e.name, type)) return &e;
    return nullptr;
}

// Produces one MethodInfo per definition even when parsing fails. A failed entry keeps a default
// declaration with an empty name, and its problem is recorded under where. A null declaration is
// read as empty text.
static std::vector<MethodInfo> ReadMethods(const REALmethodDefinition* defs, uint32_t count, ClassInfo* owner,
                                           bool shared, const std::string& where,
                                           std::vector<std::string>& problems) {
    std::vector<MethodInfo> out;
    for (uint32_t i = 0; defs && i < count; ++i) {
        MethodInfo m;
        m.def = &defs[i];
        m.owner = owner;
        m.shared = shared;
        std::string why;
        const char* text = defs[i].declaration ? defs[i].declaration : "";
        if (auto d = ParseDeclaration(text, &why)) m.decl = *d;
        else problems.push_back(where + ": cannot parse \"" + text + "\": " + why);
        out.push_back(std::move(m));
    }
    return out;
}

void Host::RegisterClassFromPlugin(REALclassDefinition* def) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A registration entry is added only when the class was accepted.
    if (AddClassLocked(def, LoadingPlugin(this)))
        registrations_.emplace_back(LoadingPlugin(this), "class " + std::string(def->name));
}

// Files the class under `plugin` ("" for the host's own); nil, with the
// problem recorded, when it cannot be.
ClassInfo* Host::AddClassLocked(REALclassDefinition* def, const std::string& plugin) {
    // A wrong definition version is recorded, but the class is still added. A name that is already
    // registered, compared case-insensitively, is rejected.
    if (!def || !def->name) {
        loadProblems_.push_back(plugin + ": class without a name");
        return nullptr;
    }
    if (def->version != kCurrentREALControlVersion)
        loadProblems_.push_back(plugin + ": class " + def->name + " has definition version " +
                                std::to_string(def->version));
    if (FindClassLocked(def->name)) {
        loadProblems_.push_back(plugin + ": class " + def->name + " registered twice");
        return nullptr;
    }
    auto cls = std::make_unique<ClassInfo>();
    cls->def = def;
    cls->name = def->name;
    cls->plugin = plugin;
    std::string where = plugin + " " + cls->name;
    cls->methods = ReadMethods(def->methods, def->methodCount, cls.get(), false, where, loadProblems_);
    cls->sharedMethods = ReadMethods(def->sharedMethods, def->sharedMethodCount, cls.get(), true, where, loadProblems_);
    for (uint32_t i = 0; def->properties && i < def->propertyCount; ++i)
        cls->properties.push_back({&def->properties[i], cls.get()});
    for (uint32_t i = 0; def->enums && i < def->enumCount; ++i) {
        const REALenum& e = def->enums[i];
        EnumInfo info;
        info.name = e.name ? e.name : "";
        // An enum without a type is taken as Integer. Each field is split by ParseConstant into a
        // name and a value.
        info.type = e.type ? e.type : "Integer";
        for (uint32_t f = 0; e.fields && f < e.numFields; ++f) {
            std::string n, v;
            if (e.fields[f] && ParseConstant(e.fields[f], &n, &v)) info.fields.emplace_back(n, v);
            else loadProblems_.push_back(where + ": bad enum field in " + info.name);
        }
        cls->enums.push_back(std::move(info));
    }
    ClassInfo* added = cls.get();
    classes_.push_back(std::move(cls));
    // Every class is laid out again because the new class may be the missing superclass of one
    // registered earlier. Passing the class count as depth bounds the recursion through a cycle.
    for (const auto& c : classes_) LayOutLocked(c.get(), classes_.size());
    return added;
}

ClassInfo* Host::RegisterHostClass(REALclassDefinition* def) {
    std::lock_guard<std::mutex> lock(mutex_);
    // hostServed makes DeclarationProblems skip this class.
    ClassInfo* cls = AddClassLocked(def, "");
    if (cls) cls->hostServed = true;
    return cls;
}

void Host::RegisterModuleFromPlugin(REALmoduleDefinition* def) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& plugin = LoadingPlugin(this);
    // Unlike classes, a second module with the same name is not rejected; FindModule returns the
    // one registered first.
    if (!def || !def->name) {
        loadProblems_.push_back(plugin + ": module without a name");
        return;
    }
    if (def->version != kCurrentREALControlVersion)
        loadProblems_.push_back(plugin + ": module " + def->name + " has definition version " +
                                std::to_string(def->version));
    auto mod = std::make_unique<ModuleInfo>();
    mod->def = def;
    mod->name = def->name;
    mod->plugin = plugin;
    // Module methods have no owner and are marked shared, so no self is passed to them.
    mod->methods = ReadMethods(def->methods, def->methodCount, nullptr, true, plugin + " " + mod->name, loadProblems_);
    registrations_.emplace_back(plugin, "module " + mod->name);
    modules_.push_back(std::move(mod));
}

void Host::RegisterInterfaceFromPlugin(REALinterfaceDefinition* def) {
    // Interface methods are marked not shared. DeclarationProblems requires them to have no
    // function.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& plugin = LoadingPlugin(this);
    if (!def || !def->name) {
        loadProblems_.push_back(plugin + ": interface without a name");
        return;
    }
    if (def->version != kCurrentREALControlVersion)
        loadProblems_.push_back(plugin + ": interface " + def->name + " has definition version " +
                                std::to_string(def->version));
    auto intf = std::make_unique<InterfaceInfo>();
    intf->def = def;
    intf->name = def->name;
    intf->plugin = plugin;
    intf->methods =
        ReadMethods(def->methods, def->methodCount, nullptr, false, plugin + " " + intf->name, loadProblems_);
    registrations_.emplace_back(plugin, "interface " + intf->name);
    interfaces_.push_back(std::move(intf));
}

std::vector<std::string> Host::Registrations(std::string_view plugin) const {
    // Returns, in registration order, what was filed under this plug-in name. Classes the host
    // registers itself never appear here.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [p, what] : registrations_)
        if (p == plugin) out.push_back(what);
    return out;
}

// A superclass's data lies directly before the subclass's own. A chain of
// superclasses longer than `depth` classes comes back on itself (A of B, B of
// A) and never lays out.
bool Host::LayOutLocked(ClassInfo* cls, size_t depth) {
    // Worked example with a 48-byte header: a root class with dataSize 12 gets offset 48 and total
    // size 60. Its subclass starts at AlignUp(60, 8) = 64, and with dataSize 8 it totals 72. The
    // offset is also written into the definition's forSystemUse field. A missing superclass or
    // exhausted depth leaves laidOut false, and the layout is retried on the next class
    // registration.
    if (cls->laidOut) return true;
    if (depth == 0) return false;
    size_t offset = kHeaderSize;
    if (cls->def->superName && *cls->def->superName) {
        ClassInfo* super = FindClassLocked(cls->def->superName);
        if (!super || !LayOutLocked(super, depth - 1)) return false;
        cls->super = super;
        offset = AlignUp(super->totalSize, alignof(void*));
    }
    cls->dataOffset = offset;
    cls->totalSize = offset + cls->def->dataSize;
    cls->def->forSystemUse = offset;
    cls->laidOut = true;
    return true;
}

TypeKind Host::Classify(std::string_view type, const ClassInfo* context) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ClassifyLocked(type, context);
}

// Intrinsic names match case-insensitively. Integer is 64-bit, and strings, objects and variants
// all travel as pointers. An enum takes its base type's kind, with an enum built on a pointer type
// rejected as Unknown. A bare class or interface name is a pointer, and a dotted name that is not
// an enum is Unknown.
TypeKind Host::ClassifyLocked(std::string_view type, const ClassInfo* context) const {
    static const std::map<std::string, TypeKind> intrinsic = {
        {"integer", TypeKind::I64}, {"int64", TypeKind::I64},    {"int32", TypeKind::I32},
        {"int16", TypeKind::I16},   {"int8", TypeKind::I8},      {"uint8", TypeKind::U8},
        {"byte", TypeKind::U8},     {"uint16", TypeKind::U16},   {"uint32", TypeKind::U32},
        {"uint64", TypeKind::U64},  {"single", TypeKind::Single}, {"double", TypeKind::Double},
        {"boolean", TypeKind::Boolean}, {"color", TypeKind::Color}, {"string", TypeKind::Pointer},
        {"ptr", TypeKind::Pointer}, {"object", TypeKind::Pointer}, {"variant", TypeKind::Pointer},
        {"cstring", TypeKind::Pointer}, {"wstring", TypeKind::Pointer},
    };
    auto it = intrinsic.find(Lower(type));
    if (it != intrinsic.end()) return it->second;
    if (const EnumInfo* e = FindEnumLocked(type, context)) {
        TypeKind k = ClassifyLocked(e->type, nullptr);
        return k == TypeKind::Pointer ? TypeKind::Unknown : k;
    }
    if (type.find('.') == std::string_view::npos && (FindClassLocked(type) || FindInterfaceLocked(type)))
        return TypeKind::Pointer;
    return TypeKind::Unknown;
}

std::vector<std::string> Host::DeclarationProblems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Starts from the recorded load problems and adds the findings of fresh checks on each call;
    // nothing in the registry is changed.
    std::vector<std::string> problems = loadProblems_;
    auto checkType = [&](const std::string& where, const std::string& type, const ClassInfo* ctx) {
        if (ClassifyLocked(type, ctx) == TypeKind::Unknown) problems.push_back(where + ": unknown type " + type);
    };
    auto checkMethods = [&](const std::string& where, const std::vector<MethodInfo>& methods,
                            const ClassInfo* ctx, bool needFunction) {
        for (const MethodInfo& m : methods) {
            if (m.decl.name.empty()) continue;  // already reported as unparsable
            std::string w = where + " \"" + m.def->declaration + "\"";
            for (const DeclParam& p : m.decl.params) checkType(w, p.type, ctx);
            if (!m.decl.returnType.empty()) checkType(w, m.decl.returnType, ctx);
            // Class and module methods must have a function to call; interface methods must not.
            if (needFunction && !m.def->function) problems.push_back(w + ": no function");
            if (!needFunction && m.def->function) problems.push_back(w + ": interface method with a function");
        }
    };
    auto checkConstants = [&](const std::string& where, const REALconstant* defs, uint32_t count) {
        for (uint32_t i = 0; defs && i < count; ++i) {
            std::string n, v;
            if (!defs[i].declaration || !ParseConstant(defs[i].declaration, &n, &v))
                problems.push_back(where + ": bad constant \"" +
                                   std::string(defs[i].declaration ? defs[i].declaration : "") + "\"");
        }
    };
    for (const auto& c : classes_) {
        if (c->hostServed) continue;
        std::string where = c->plugin + " " + c->name;
        // A class whose superclass is registered but that still has no layout is reported as a
        // chain that does not end.
        if (c->def->superName && *c->def->superName && !FindClassLocked(c->def->superName))
            problems.push_back(where + ": unknown superclass " + c->def->superName);
        else if (!c->laidOut)
            problems.push_back(where + ": superclass chain does not end");
        if (c->def->interfaces && *c->def->interfaces) {
            // The list is split at commas only, so "A, B" reports " B" as unknown and a trailing
            // comma reports an empty name.
            std::string list = c->def->interfaces;
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(',', start);
                std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (name.empty() || name.find(' ') != std::string::npos || !FindInterfaceLocked(name))
                    problems.push_back(where + ": unknown interface \"" + name + "\"");
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        checkMethods(where, c->methods, c.get(), true);
        checkMethods(where, c->sharedMethods, c.get(), true);
        for (const PropertyInfo& p : c->properties) {
            std::string w = where + " property " + (p.def->name ? p.def->name : "?");
            if (!p.def->name || !p.def->type) problems.push_back(w + ": no name or type");
            else checkType(w, p.def->type, c.get());
            // A property must have at least one accessor.
            if (!p.def->getter && !p.def->setter) problems.push_back(w + ": neither getter nor setter");
        }
        checkConstants(where, c->def->constants, c->def->constantCount);
    }
    for (const auto& m : modules_) {
        checkMethods(m->plugin + " " + m->name, m->methods, nullptr, true);
        checkConstants(m->plugin + " " + m->name, m->def->constants, m->def->constantCount);
    }
    for (const auto& i : interfaces_) checkMethods(i->plugin + " " + i->name, i->methods, nullptr, false);
    return problems;
}

// ---------------------------------------------------------------- objects

REALobject Host::NewInstance(std::string_view className) {
    // Null when no class has that name, compared case-insensitively.
    ClassInfo* cls = FindClass(className);
    return cls ? NewInstance(cls) : nullptr;
}

REALobject Host::NewInstance(ClassInfo* cls) {
    // The host is active while constructors run, so plug-in code they call resolves against it.
    ActiveScope scope(this);
    if (!cls) return nullptr;
    REALobject o;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Laying out here gives null for a class whose superclass chain is broken, rather than a
        // block of the wrong size.
        if (!LayOutLocked(cls, classes_.size())) return nullptr;
        // calloc zeroes the header and every class's data before any constructor runs.
        o = static_cast<REALobject>(std::calloc(1, cls->totalSize));
        if (!o) return nullptr;
        o->magic = kObjectMagic;
        o->host = this;
        o->cls = cls;
        // calloc gives raw memory, so the atomic counter is constructed in place with one
        // reference, owned by the caller.
        new (&o->refs) std::atomic<int64_t>(1);
        live_.insert(o);
    }
    {
        std::lock_guard<std::mutex> lock(gObjectsMutex);
        Objects()[o] = this;
    }
    // Constructors run from the root superclass down to cls, so Base's constructor runs before
    // Derived's.
    std::vector<ClassInfo*> chain;
    for (ClassInfo* c = cls; c; c = c->super) chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->def->constructor) reinterpret_cast<void (*)(REALobject)>((*it)->def->constructor)(o);
    return o;
}

REALobject Host::ConstructV(std::string_view className, std::string_view declaration, std::vector<Value> args) {
    ClassInfo* cls = FindClass(className);
    if (!cls) return nullptr;
    const MethodInfo* m = FindMethod(cls, declaration);
    // Only a method named Constructor that has a function is accepted. The object is made first,
    // so its superclass constructors run before this one, and the constructor's result is
    // discarded.
    if (!m || !m->def->function || !EqualsIgnoreCase(m->decl.name, "Constructor")) return nullptr;
    REALobject o = NewInstance(cls);
    if (!o) return nullptr;
    ActiveScope scope(this);
    Invoke(m->def->function, m->decl, m->owner, o, true, args);
    return o;
}

bool Host::IsLive(REALobject o) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return IsLiveLocked(o);
}

// Whether an object is alive, dying or gone, and the change of its count, are
// decided under the registry lock, so that releases racing on one object free
// it once and record every extra one.
void Host::Retain(REALobject o) {
    // The live and dying checks and the count change happen under one lock. Fault is called only
    // after unlocking, because it takes mutex_ itself.
    const char* fault = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!IsLiveLocked(o))
            fault = "retain of an object that is not alive";
        else if (o->magic == kDyingMagic)
            fault = "retain of an object in its destructor";
        else
            o->refs.fetch_add(1);
    }
    if (fault) Fault(fault);
}

void Host::Release(REALobject o) {
    // A count going from 2 to 1 only decrements. The release that takes it from 1 to 0 marks the
    // object dying under the lock, so any later retain or release is recorded as a fault instead
    // of freeing it again.
    const char* fault = nullptr;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!IsLiveLocked(o))
            fault = "release of an object that is not alive";
        else if (o->magic == kDyingMagic)
            fault = "release of an object in its destructor";
        else if (o->refs.fetch_sub(1) == 1)
            last = true, o->magic = kDyingMagic;
    }
    if (fault) Fault(fault);
    if (!last) return;
    ActiveScope scope(this);
    // Destructors run outside the lock, from the object's own class up to the root, which is the
    // reverse of construction. The object is still in both live sets while they run.
    for (ClassInfo* c = o->cls; c; c = c->super)
        if (c->def->destructor) reinterpret_cast<void (*)(REALobject)>(c->def->destructor)(o);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(o);
    }
    {
        std::lock_guard<std::mutex> lock(gObjectsMutex);
        Objects().erase(o);
    }
    // The magic is cleared before free, so the freed memory no longer carries the live marker.
    o->magic = 0;
    std::free(o);
}

int64_t Host::RefCount(REALobject o) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Gives 0 for anything not alive rather than reading its memory.
    return IsLiveLocked(o) ? o->refs.load() : 0;
}

ClassInfo* Host::ClassOf(REALobject o) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return IsLiveLocked(o) ? o->cls : nullptr;
}

bool Host::IsA(REALobject o, std::string_view className) const {
    // Walks the superclass chain with case-insensitive names; an object that is not alive is never
    // a member of any class.
    for (ClassInfo* c = ClassOf(o); c; c = c->super)
        if (EqualsIgnoreCase(c->name, className)) return true;
    return false;
}

void* Host::Data(REALobject o, std::string_view className) const {
    // Returns the start of the named class's own data inside the object; with the layout example
    // above, Derived's data is at byte 64. Gives null when the object is not alive or the class is
    // not in its chain.
    for (ClassInfo* c = ClassOf(o); c; c = c->super)
        if (EqualsIgnoreCase(c->name, className)) return reinterpret_cast<char*>(o) + c->dataOffset;
    return nullptr;
}

int64_t Host::LiveObjects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64_t>(live_.size());
}

std::map<std::string, int64_t> Host::LiveObjectsByClass() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, int64_t> out;
    // Counts each object only under its own class name, not its superclasses.
    for (REALobject o : live_) ++out[o->cls->name];
    return out;
}

// ---------------------------------------------------------------- calls

const MethodInfo* Host::FindMethod(ClassInfo* cls, std::string_view declaration, bool wantSetter) const {
    // For an assigning form, the getter form drops the assigns parameter and takes its type as the
    // result. So "Value(i as Integer, assigns v as String)" also looks for "Value(i as Integer) as
    // String" that has a setter. Subclasses are searched before superclasses, so an override wins.
    // Shared methods match only the exact form.
    auto want = ParseDeclaration(declaration);
    if (!want) return nullptr;
    Declaration getterForm = *want;
    bool assigns = !want->params.empty() && want->params.back().assigns;
    if (assigns) getterForm.params.pop_back();
    if (assigns) {
        getterForm.returnType = want->params.back().type;
        getterForm.returnArray = want->params.back().array;
    }
    std::lock_guard<std::mutex> lock(mutex_);  // a class not yet laid out may get its superclass
    for (ClassInfo* c = cls; c; c = c->super) {
        for (const MethodInfo& m : c->methods) {
            if (!EqualsIgnoreCase(m.decl.name, want->name)) continue;
            if (SameParams(*want, m.decl, c) && SameResult(*want, m.decl, c)) return &m;
            // An assignable method: "Name(args, assigns v as T)" finds the setter
            // of "Name(args) as T".
            if ((assigns || wantSetter) && m.def->setterFunction && SameParams(getterForm, m.decl, c) &&
                SameResult(getterForm, m.decl, c))
                return &m;
        }
        for (const MethodInfo& m : c->sharedMethods)
            if (EqualsIgnoreCase(m.decl.name, want->name) && SameParams(*want, m.decl, c) &&
                SameResult(*want, m.decl, c))
                return &m;
    }
    return nullptr;
}

const MethodInfo* Host::FindModuleMethod(std::string_view module, std::string_view declaration) const {
    // Qualifiers are matched without class context, as with global methods.
    ModuleInfo* mod = FindModule(module);
    auto want = ParseDeclaration(declaration);
    if (!mod || !want) return nullptr;
    for (const MethodInfo& m : mod->methods)
        if (EqualsIgnoreCase(m.decl.name, want->name) && SameParams(*want, m.decl, nullptr) &&
            SameResult(*want, m.decl, nullptr))
            return &m;
    return nullptr;
}

Value Host::Invoke(REALproc fn, const Declaration& decl, const ClassInfo* context, REALobject self, bool passSelf,
                   const std::vector<Value>& args, const Value* assigned) {
    // The assigns parameter is taken from assigned instead of args. The call passes self first
    // when passSelf is set, then the positional arguments, then the assigned value. ByRef and
    // array parameters always travel as pointers, whatever their declared type.
    if (!fn) Misuse("call of \"" + decl.name + "\" without a function");
    std::vector<const DeclParam*> params;
    for (const DeclParam& p : decl.params)
        if (!p.assigns) params.push_back(&p);
    const DeclParam* assignParam = (!decl.params.empty() && decl.params.back().assigns) ? &decl.params.back() : nullptr;
    if (args.size() > params.size()) Misuse("too many arguments for \"" + decl.name + "\"");
    // Every type of the call, classified under one lock.
    std::vector<TypeKind> kinds;
    TypeKind rk;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto kindOf = [&](const DeclParam& p) {
            return (p.byRef || p.array) ? TypeKind::Pointer : ClassifyLocked(p.type, context);
        };
        for (const DeclParam* p : params) kinds.push_back(kindOf(*p));
        if (assignParam) kinds.push_back(kindOf(*assignParam));
        rk = decl.returnType.empty() ? TypeKind::Void
             : decl.returnArray      ? TypeKind::Pointer
                                     : ClassifyLocked(decl.returnType, context);
    }
    std::vector<ffi_type*> types;
    // Sized once, with room for self and the assigned value beyond the parameters, because values
    // holds addresses into this vector, and growing it would move them.
    std::vector<Slot> slots(params.size() + 3);
    std::vector<void*> values;
    size_t n = 0;
    if (passSelf) {
        types.push_back(&ffi_type_pointer);
        slots[n].p = self;
        values.push_back(&slots[n++]);
    }
    size_t next = 0;
    auto push = [&](const DeclParam& p, const Value& v) {
        TypeKind k = kinds[next++];
        if (k == TypeKind::Unknown) Misuse("unknown type " + p.type + " in \"" + decl.name + "\"");
        // A number for a pointer parameter, or a pointer for a scalar one, is rejected before
        // anything is stored.
        if (k == TypeKind::Pointer && (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Real))
            Misuse("a number passed for " + p.name + " as " + p.type + " in \"" + decl.name + "\"");
        if (k != TypeKind::Pointer && v.kind() == Value::Kind::Pointer)
            Misuse("a pointer passed for " + p.name + " as " + p.type + " in \"" + decl.name + "\"");
        types.push_back(FfiType(k));
        Store(slots[n], k, v);
        values.push_back(&slots[n++]);
    };
    // A missing trailing argument falls back to its declared default; with no default the call is
    // refused.
    for (size_t i = 0; i < params.size(); ++i) {
        if (i < args.size()) push(*params[i], args[i]);
        else if (!params[i]->defaultValue.empty()) push(*params[i], ParseDefault(params[i]->defaultValue));
        else Misuse("missing argument " + params[i]->name + " for \"" + decl.name + "\"");
    }
    if (assignParam) {
        if (!assigned) Misuse("\"" + decl.name + "\" needs an assigned value");
        push(*assignParam, *assigned);
    }
    if (rk == TypeKind::Unknown) Misuse("unknown return type " + decl.returnType);
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), FfiType(rk), types.data()) != FFI_OK)
        Misuse("cannot prepare a call of \"" + decl.name + "\"");
    // The result is zeroed, and libffi writes at least a full ffi_arg into it for integer results.
    Slot result{};
    // The host is active while plug-in code runs, so its resolver lookups find this host.
    ActiveScope scope(this);
    ffi_call(&cif, fn, &result, values.data());
    if (rk == TypeKind::Void) return Value();
    // Small integer results come back widened to a full register.
    switch (rk) {
        // An I8 result of -1 arrives in the widened register, and the cast back to int8_t restores
        // -1 before it widens to long long.
        case TypeKind::I8: return Value(static_cast<long long>(static_cast<int8_t>(result.widened)));
        case TypeKind::I16: return Value(static_cast<long long>(static_cast<int16_t>(result.widened)));
        case TypeKind::I32: return Value(static_cast<long long>(static_cast<int32_t>(result.widened)));
        case TypeKind::U8: return Value(static_cast<long long>(static_cast<uint8_t>(result.widened)));
        case TypeKind::Boolean: return Value(static_cast<uint8_t>(result.widened) != 0);
        case TypeKind::U16: return Value(static_cast<long long>(static_cast<uint16_t>(result.widened)));
        case TypeKind::U32:
        case TypeKind::Color: return Value(static_cast<long long>(static_cast<uint32_t>(result.widened)));
        default: return LoadValue(&result, rk);
    }
}

Value Host::CallV(REALobject self, std::string_view declaration, std::vector<Value> args) {
    // Instance methods get self; shared methods found through the class are called without it.
    ClassInfo* cls = ClassOf(self);
    if (!cls) Misuse("call of \"" + std::string(declaration) + "\" on an object that is not alive");
    const MethodInfo* m = FindMethod(cls, declaration);
    if (!m) Misuse("no method \"" + std::string(declaration) + "\" on " + cls->name);
    return Invoke(m->def->function, m->decl, m->owner, self, !m->shared, args);
}

void Host::AssignV(REALobject self, std::string_view declaration, std::vector<Value> args, Value value) {
    ClassInfo* cls = ClassOf(self);
    if (!cls) Misuse("assignment through \"" + std::string(declaration) + "\" on an object that is not alive");
    // Two forms are served. A method whose last parameter is assigns is called directly with
    // value. Otherwise the getter's setterFunction is called with a declaration built from the
    // getter: "Caption() as String" becomes "Caption(assigns value as String)" with no result.
    const MethodInfo* m = FindMethod(cls, declaration, true);
    if (!m) Misuse("no method \"" + std::string(declaration) + "\" on " + cls->name);
    if (!m->decl.params.empty() && m->decl.params.back().assigns) {
        Invoke(m->def->function, m->decl, m->owner, self, true, args, &value);
        return;
    }
    if (!m->def->setterFunction) Misuse("\"" + std::string(declaration) + "\" cannot be assigned");
    Declaration setter = m->decl;
    DeclParam v;
    v.name = "value";
    v.type = m->decl.returnType;
    v.assigns = true;
    setter.params.push_back(v);
    setter.returnType.clear();
    Invoke(m->def->setterFunction, setter, m->owner, self, true, args, &value);
}

Value Host::CallModuleV(std::string_view module, std::string_view declaration, std::vector<Value> args) {
    // Module methods are called with no self and no qualifier context.
    const MethodInfo* m = FindModuleMethod(module, declaration);
    if (!m) Misuse("no method \"" + std::string(declaration) + "\" in module " + std::string(module));
    return Invoke(m->def->function, m->decl, nullptr, nullptr, false, args);
}

Value Host::CallSharedV(std::string_view className, std::string_view declaration, std::vector<Value> args) {
    // Only shared methods are searched, subclass first, and the first match wins; the break leaves
    // the inner loop and found ends the outer one.
    ClassInfo* cls = FindClass(className);
    if (!cls) Misuse("no class " + std::string(className));
    auto want = ParseDeclaration(declaration);
    if (!want) Misuse("bad declaration " + std::string(declaration));
    const MethodInfo* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (ClassInfo* c = cls; c && !found; c = c->super)
            for (const MethodInfo& m : c->sharedMethods)
                if (EqualsIgnoreCase(m.decl.name, want->name) && SameParams(*want, m.decl, c) &&
                    SameResult(*want, m.decl, c)) {
                    found = &m;
                    break;
                }
    }
    if (!found) Misuse("no shared method \"" + std::string(declaration) + "\" on " + std::string(className));
    return Invoke(found->def->function, found->decl, found->owner, nullptr, false, args);
}

// Searches the class and then its superclasses, skipping properties without a name; it takes no
// lock.
const PropertyInfo* FindProperty(ClassInfo* cls, std::string_view name) {
    for (ClassInfo* c = cls; c; c = c->super)
        for (const PropertyInfo& p : c->properties)
            if (p.def->name && EqualsIgnoreCase(p.def->name, name)) return &p;
    return nullptr;
}

Value Host::Get(REALobject self, std::string_view property) {
    // A standard getter reads the field at the owner's data offset plus param: with offset 64 and
    // param 8, that is byte 72. A live object read from a pointer field is retained, so the caller
    // receives its own reference. Other getters are called as getter(self, param).
    ClassInfo* cls = ClassOf(self);
    const PropertyInfo* p = cls ? FindProperty(cls, property) : nullptr;
    if (!p) Misuse("no property " + std::string(property));
    TypeKind k = Classify(p->def->type, p->owner);
    if (p->def->getter == REALstandardGetter) {
        const char* field = reinterpret_cast<const char*>(self) + p->owner->dataOffset + p->def->param;
        Value v = LoadValue(field, k);
        if (k == TypeKind::Pointer && v.Object() && IsLive(v.Object())) Retain(v.Object());
        return v;
    }
    if (!p->def->getter) Misuse("property " + std::string(property) + " is write-only");
    Declaration d;
    d.name = p->def->name;
    d.params.push_back(Param("param", "Integer"));
    d.returnType = p->def->type;
    return Invoke(p->def->getter, d, p->owner, self, true, {Value(static_cast<long long>(p->def->param))});
}

void Host::Set(REALobject self, std::string_view property, Value value) {
    ClassInfo* cls = ClassOf(self);
    const PropertyInfo* p = cls ? FindProperty(cls, property) : nullptr;
    if (!p) Misuse("no property " + std::string(property));
    TypeKind k = Classify(p->def->type, p->owner);
    // A standard setter on a pointer field retains the new object before releasing the old one, so
    // assigning the object already stored never drops its count to zero. Scalars are stored in a
    // Slot and SizeOf(k) bytes are copied, two for I16. Other setters are called as setter(self,
    // param, value).
    if (p->def->setter == REALstandardSetter) {
        char* field = reinterpret_cast<char*>(self) + p->owner->dataOffset + p->def->param;
        if (k == TypeKind::Pointer) {
            REALobject old = *reinterpret_cast<REALobject*>(field);
            if (value.Object() && IsLive(value.Object())) Retain(value.Object());
            *reinterpret_cast<void**>(field) = value.Pointer();
            if (old && IsLive(old)) Release(old);
            return;
        }
        Slot s{};
        Store(s, k, value);
        std::memcpy(field, &s, SizeOf(k));
        return;
    }
    if (!p->def->setter) Misuse("property " + std::string(property) + " is read-only");
    Declaration d;
    d.name = p->def->name;
    d.params.push_back(Param("param", "Integer"));
    d.params.push_back(Param("value", p->def->type));
    Invoke(p->def->setter, d, p->owner, self, true, {Value(static_cast<long long>(p->def->param)), value});
}

std::optional<std::string> Host::Constant(std::string_view owner, std::string_view name) const {
    // Search order: the constants of a module named owner, then those of a class when owner has no
    // dot. "Class.Enum" looks only at that class's own enums, not its superclasses', for a field
    // named name. A miss in a module of that name falls through to a class with the same name.
    auto search = [&](const REALconstant* defs, uint32_t count) -> std::optional<std::string> {
        for (uint32_t i = 0; defs && i < count; ++i) {
            std::string n, v;
            if (defs[i].declaration && ParseConstant(defs[i].declaration, &n, &v) && EqualsIgnoreCase(n, name))
                return v;
        }
        return std::nullopt;
    };
    if (ModuleInfo* m = FindModule(owner))
        if (auto v = search(m->def->constants, m->def->constantCount)) return v;
    size_t dot = owner.rfind('.');
    ClassInfo* cls = FindClass(dot == std::string_view::npos ? owner : owner.substr(0, dot));
    if (cls && dot == std::string_view::npos)
        if (auto v = search(cls->def->constants, cls->def->constantCount)) return v;
    if (cls && dot != std::string_view::npos)
        for (const EnumInfo& e : cls->enums)
            if (EqualsIgnoreCase(e.name, owner.substr(dot + 1)))
                for (const auto& [n, v] : e.fields)
                    if (EqualsIgnoreCase(n, name)) return v;
    return std::nullopt;
}

std::optional<long long> Host::ConstantInteger(std::string_view owner, std::string_view name) const {
    // Null when the constant is missing or its text does not parse as an integer.
    auto text = Constant(owner, name);
    return text ? ParseXojoInteger(*text) : std::nullopt;
}

}  // namespace kxhost
