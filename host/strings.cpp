/*
 * Serves the host's Strings: each String is one heap block holding its count, length and bytes,
 * and each host keeps a mutex-guarded set of the Strings alive in it. Allocate makes a String with
 * one reference and adds it to the set; RetainString and ReleaseString change the count only for a
 * String in the set, and the release that reaches zero removes and frees it. A String not in the
 * set is never touched but recorded as a fault. The plug-in entries work through the active host,
 * and LiveStrings feeds the host's "strings" counter.
 */
#include "strings.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

// A host String: header and bytes in one block, the bytes NUL-terminated so
// they can be printed.
struct REALstringStruct {
    // Changed only under the state's mutex, together with the live check.
    int64_t refs;
    size_t length;
    // Allocate sizes each block to the header plus length + 1, so "abc" takes four bytes here, the
    // last the NUL.
    char bytes[1];
};

namespace kxhost {

namespace {

struct StringsState {
    std::mutex mutex;
    std::unordered_set<REALstring> live;
    // Frees the Strings still alive when the state itself goes.
    ~StringsState() {
        for (REALstring s : live) ::operator delete(s);
    }
};

StringsState& State(Host& h) { return h.Service<StringsState>(); }

REALstring Allocate(Host& h, const char* bytes, size_t length) {
    // nothrow: a failed allocation gives nil instead of throwing.
    void* memory = ::operator new(offsetof(REALstringStruct, bytes) + length + 1, std::nothrow);
    if (!memory) return nullptr;
    auto* s = static_cast<REALstring>(memory);
    s->refs = 1;
    s->length = length;
    // Skipped for an empty String, so empty text may come with nil bytes.
    if (length) std::memcpy(s->bytes, bytes, length);
    s->bytes[length] = 0;
    StringsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.live.insert(s);
    return s;
}

// Nil is a valid (empty) String; anything else must be alive in this host.
bool IsLiveString(Host& h, REALstring s) {
    StringsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.live.count(s) != 0;
}

bool Check(Host& h, REALstring s, const char* entry) {
    // Nil is refused without a fault, so StringText turns it into "".
    if (!s) return false;
    if (IsLiveString(h, s)) return true;
    h.Fault(std::string(entry) + ": String is not alive");
    return false;
}

REALstring BuildStringEntry(const char* bytes, RBInteger byteCount) {
    Host* h = Host::Active();
    if (!h) return nullptr;
    // A negative count, or a positive count without bytes, is refused; a zero count with nil bytes
    // makes an empty String.
    if (byteCount < 0 || (byteCount > 0 && !bytes)) {
        h->Fault("REALBuildString: bad byte count");
        return nullptr;
    }
    return Allocate(*h, bytes, static_cast<size_t>(byteCount));
}

void LockStringEntry(REALstring s) {
    if (Host* h = Host::Active()) RetainString(*h, s);
}

void UnlockStringEntry(REALstring s) {
    if (Host* h = Host::Active()) ReleaseString(*h, s);
}

REALstring AddStringEntry(REALstring a, REALstring b) {
    Host* h = Host::Active();
    if (!h) return nullptr;
    // A nil or dead operand counts as empty text; both operands keep their references.
    std::string text = StringText(*h, a) + StringText(*h, b);
    return Allocate(*h, text.data(), text.size());
}

REALstring StrEntry(double number) {
    Host* h = Host::Active();
    if (!h) return nullptr;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%.7g", number);
    // A failed snprintf gives an empty String rather than nil.
    return Allocate(*h, text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

REALstring NewString(Host& h, std::string_view text) { return Allocate(h, text.data(), text.size()); }

std::string StringText(Host& h, REALstring s) {
    if (!Check(h, s, "String read")) return "";
    return std::string(s->bytes, s->length);
}

// The live check and the change of count under one lock: releases racing on
// one String free it once and record every extra one.
void RetainString(Host& h, REALstring s) {
    if (!s) return;
    StringsState& st = State(h);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.live.count(s)) {
            ++s->refs;
            return;
        }
    }
    h.Fault("REALLockString: String is not alive");
}

void ReleaseString(Host& h, REALstring s) {
    if (!s) return;
    StringsState& st = State(h);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.live.count(s)) {
            if (--s->refs == 0) {
                st.live.erase(s);
                ::operator delete(s);
            }
            return;
        }
    }
    h.Fault("REALUnlockString: String is not alive");
}

int64_t StringRefCount(Host& h, REALstring s) {
    if (!s) return 0;
    StringsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    // 0 for nil and for a String that is no longer alive.
    return st.live.count(s) ? s->refs : 0;
}

int64_t LiveStrings(Host& h) {
    StringsState& st = State(h);
    std::lock_guard<std::mutex> lock(st.mutex);
    return static_cast<int64_t>(st.live.size());
}

std::string TakeString(Host& h, const Value& result) {
    REALstring s = result.String();
    // The text is copied out before the reference is dropped, since that release may free the
    // String.
    std::string text = StringText(h, s);
    if (s) ReleaseString(h, s);
    return text;
}

void InstallStringsService(Host& h) {
    h.SetEntry("REALBuildString", reinterpret_cast<void*>(&BuildStringEntry));
    h.SetEntry("REALLockString", reinterpret_cast<void*>(&LockStringEntry));
    h.SetEntry("REALUnlockString", reinterpret_cast<void*>(&UnlockStringEntry));
    h.SetEntry("RuntimeAddString", reinterpret_cast<void*>(&AddStringEntry));
    h.SetEntry("StringStr", reinterpret_cast<void*>(&StrEntry));
    // Str is also registered as a global method, so REALLoadGlobalMethod finds it by its
    // declaration.
    h.RegisterGlobalMethod("Str(number as Double) as String", reinterpret_cast<REALproc>(&StrEntry));
    Host* host = &h;
    h.AddLiveCounter("strings", [host] { return LiveStrings(*host); });
}

}  // namespace kxhost
