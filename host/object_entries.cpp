// The host entries for registration, class references, objects, members by
// declaration and property values by name.
#include <cstring>

#include "host.h"

namespace kxhost {

namespace {

// Returns the host that owns the object, falling back to the active host when none does, so
// entries still find a host for a nil or foreign object.
Host* HostFor(REALobject o) {
    Host* h = Host::FromObject(o);
    return h ? h : Host::Active();
}

// Validates an object handed in by a plug-in; records misuse.
bool Usable(Host* h, REALobject o, const char* entry) {
    // A missing host or a nil object is refused without a fault; only a non-nil object that the
    // host does not hold as live is recorded, under the entry's name.
    if (!h) return false;
    if (!o) return false;
    if (!h->IsLive(o)) {
        h->Fault(std::string(entry) + ": object is not alive");
        return false;
    }
    return true;
}

// A matching version does nothing, and with no active host a mismatch goes unrecorded.
void RegisterPluginVersion(RBInteger version) {
    if (Host* h = Host::Active(); h && version != kCurrentREALControlVersion)
        h->Fault("plug-in announced definition version " + std::to_string(version));
}

double GetRBVersion() {
    Host* h = Host::Active();
    // With no active host the version reads as 0.0.
    return h ? h->version() : 0.0;
}

// The three register entries forward to the active host and drop the definition when there is
// none.
void RegisterClass(REALclassDefinition* def) {
    if (Host* h = Host::Active()) h->RegisterClassFromPlugin(def);
}

void RegisterModule(REALmoduleDefinition* def) {
    if (Host* h = Host::Active()) h->RegisterModuleFromPlugin(def);
}

void RegisterInterface(REALinterfaceDefinition* def) {
    if (Host* h = Host::Active()) h->RegisterInterfaceFromPlugin(def);
}

REALclassRef ObjectType(const char* name) {
    Host* h = Host::Active();
    if (!h || !name) return nullptr;
    // The class reference a plug-in holds is the host's own ClassInfo pointer; CreateInstance and
    // GetPluginData cast it back, so a reference must come from here.
    return reinterpret_cast<REALclassRef>(h->FindClass(name));
}

REALobject CreateInstance(REALclassRef ref) {
    Host* h = Host::Active();
    if (!h || !ref) return nullptr;
    return h->NewInstance(reinterpret_cast<ClassInfo*>(ref));
}

// Finds the registered method for the declaration; the parsed declaration then chooses between its
// two functions.
REALproc LoadObjectMethod(REALobject o, const char* declaration) {
    Host* h = HostFor(o);
    if (!Usable(h, o, "REALLoadObjectMethod") || !declaration) return nullptr;
    const MethodInfo* m = h->FindMethod(h->ClassOf(o), declaration);
    if (!m) return nullptr;
    auto want = ParseDeclaration(declaration);
    bool assigns = want && !want->params.empty() && want->params.back().assigns;
    bool registeredAssigns = !m->decl.params.empty() && m->decl.params.back().assigns;
    // When the requested declaration's last parameter "assigns" but the registered one's does not,
    // the registered entry serves as both getter and setter, so its setterFunction is handed out.
    // An unparsable declaration counts as not assigning and gets function.
    return assigns && !registeredAssigns ? m->def->setterFunction : m->def->function;
}

// The module name is ignored: global methods are found by declaration alone.
REALproc LoadGlobalMethod(const char* /*module*/, const char* declaration) {
    Host* h = Host::Active();
    if (!h || !declaration) return nullptr;
    const GlobalMethod* g = h->FindGlobalMethod(declaration);
    return g ? g->function : nullptr;
}

void* GetPluginData(REALobject o, REALclassRef ref) {
    Host* h = HostFor(o);
    if (!Usable(h, o, "PluginGetPluginData") || !ref) return nullptr;
    auto* wanted = reinterpret_cast<ClassInfo*>(ref);
    ClassInfo* cls = h->ClassOf(o);
    // Walks from the object's own class up through its superclasses, so an object of a subclass
    // yields the data block of the ancestor asked for, at that class's dataOffset from the object.
    for (ClassInfo* c = cls; c; c = c->super)
        if (c == wanted) return reinterpret_cast<char*>(o) + c->dataOffset;
    // Reaching here means the requested class is not in the object's chain; "?" stands in when the
    // object has no known class.
    h->Fault("PluginGetPluginData: object of class " + (cls ? cls->name : "?") + " is not a " + wanted->name);
    return nullptr;
}

void LockObject(REALobject o) {
    Host* h = HostFor(o);
    // Reference counts change only for live objects; anything else is refused by Usable.
    if (Usable(h, o, "REALLockObject")) h->Retain(o);
}

void UnlockObject(REALobject o) {
    Host* h = HostFor(o);
    if (Usable(h, o, "REALUnlockObject")) h->Release(o);
}

// The property's type is checked before its getter runs: a getter that makes
// a new object (or String) for a caller that cannot take it would leak it.
template <class T>
bool GetProp(REALobject o, const char* name, T* out, bool (*accept)(const Host&, const PropertyInfo&)) {
    Host* h = HostFor(o);
    if (!Usable(h, o, "REALGetPropValue") || !name || !out) return false;
    const PropertyInfo* p = FindProperty(h->ClassOf(o), name);
    // A property without a type, or of a kind the caller's accept test rejects, returns false
    // before any getter runs.
    if (!p || !p->def->type || !accept(*h, *p)) return false;
    try {
        Value v = h->Get(o, name);
        if constexpr (std::is_same_v<T, REALobject>) *out = v.Object();
        else if constexpr (std::is_same_v<T, bool>) *out = v.Boolean();
        else *out = static_cast<T>(v.Integer());
        return true;
    } catch (const std::exception&) {
        // *out is left untouched on this path, as on every false return.
        return false;  // not readable
    }
}

// The property's owner is passed along so its type name is resolved in the context of the class
// that declares it.
TypeKind PropertyKind(const Host& h, const PropertyInfo& p) { return h.Classify(p.def->type, p.owner); }

bool GetPropInteger(REALobject o, const char* name, RBInteger* out) {
    return GetProp(o, name, out, [](const Host& h, const PropertyInfo& p) {
        switch (PropertyKind(h, p)) {
            case TypeKind::I8: case TypeKind::I16: case TypeKind::I32: case TypeKind::I64:
            case TypeKind::U8: case TypeKind::U16: case TypeKind::U32: case TypeKind::U64:
            // Color is accepted with the integer kinds, so a Color property reads as its integer
            // value.
            case TypeKind::Color: return true;
            default: return false;
        }
    });
}

bool GetPropBool(REALobject o, const char* name, bool* out) {
    return GetProp(o, name, out,
                   [](const Host& h, const PropertyInfo& p) { return PropertyKind(h, p) == TypeKind::Boolean; });
}

// The caller receives one reference on a non-nil object. Only properties of a
// class or interface type hold objects (a String or Ptr does not).
bool GetPropObject(REALobject o, const char* name, REALobject* out) {
    return GetProp(o, name, out, [](const Host& h, const PropertyInfo& p) {
        // Both tests must pass: a pointer-kind property whose type names no known class or
        // interface is refused.
        return PropertyKind(h, p) == TypeKind::Pointer && (h.FindClass(p.def->type) || h.FindInterface(p.def->type));
    });
}

}  // namespace

// Each name is what a plug-in asks the host for; the functions behind them are file-local, so this
// table is their only way out.
void InstallObjectEntries(Host& h) {
    h.SetEntry("RegisterPluginVersion", reinterpret_cast<void*>(&RegisterPluginVersion));
    h.SetEntry("REALGetRBVersion", reinterpret_cast<void*>(&GetRBVersion));
    h.SetEntry("PluginRegisterClass", reinterpret_cast<void*>(&RegisterClass));
    h.SetEntry("PluginRegisterModule", reinterpret_cast<void*>(&RegisterModule));
    h.SetEntry("PluginRegisterInterface", reinterpret_cast<void*>(&RegisterInterface));
    h.SetEntry("pluginObjectType", reinterpret_cast<void*>(&ObjectType));
    h.SetEntry("CreateInstance", reinterpret_cast<void*>(&CreateInstance));
    h.SetEntry("REALLoadObjectMethod", reinterpret_cast<void*>(&LoadObjectMethod));
    h.SetEntry("REALLoadGlobalMethod", reinterpret_cast<void*>(&LoadGlobalMethod));
    h.SetEntry("PluginGetPluginData", reinterpret_cast<void*>(&GetPluginData));
    h.SetEntry("REALLockObject", reinterpret_cast<void*>(&LockObject));
    h.SetEntry("REALUnlockObject", reinterpret_cast<void*>(&UnlockObject));
    h.SetEntry("REALGetPropValueInteger", reinterpret_cast<void*>(&GetPropInteger));
    h.SetEntry("REALGetPropValueBool", reinterpret_cast<void*>(&GetPropBool));
    h.SetEntry("REALGetPropValueObject", reinterpret_cast<void*>(&GetPropObject));
}

}  // namespace kxhost
