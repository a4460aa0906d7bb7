// Integer arrays: "RuntimeArrayCreateSingleDimBoundedArray" creates them,
// "PluginIntegerArraySetProc" (and the older "RuntimeArrayDirectGetSetProc",
// called the same way here) stores into them. Out-of-range stores are
// recorded as misuse rather than written.
#include "arrays.h"

#include <cstdlib>

#include "graphics.h"
#include <limits>

namespace kxhost {

namespace {

// Element-type code of an Integer array.
constexpr RBInteger kIntegerArrayType = 0;

// Per-object data of an Integer array. values and written each hold upperBound+1 entries (at least
// one) from calloc and are freed by the destructor. A written flag lets tests tell a stored 0 from
// an element nobody touched.
struct IntegerArrayData {
    int64_t upperBound;
    int64_t* values;
    bool* written;
};

// Returns nullptr for a nil host or for any object that is not a live "Integer()" instance.
// Callers treat that as misuse or as "not an array".
IntegerArrayData* DataOf(Host* h, REALobject o) {
    return h && h->IsA(o, "Integer()") ? h->DataAs<IntegerArrayData>(o, "Integer()") : nullptr;
}

// Frees only the two element buffers; the data block itself is sized by dataSize in the class
// definition and is not freed here.
void IntegerArrayDestructor(REALobject o) {
    if (IntegerArrayData* d = DataOf(Host::FromObject(o), o)) {
        std::free(d->values);
        std::free(d->written);
    }
}

REALclassDefinition gIntegerArrayClass = {
    .version = kCurrentREALControlVersion,
    .name = "Integer()",
    .dataSize = sizeof(IntegerArrayData),
    .destructor = (REALproc)IntegerArrayDestructor,
};

REALarray CreateArray(Host& h, int64_t upperBound) {
    // Caps the element count so that (upperBound+1)*8 bytes stays inside int64. For example, an
    // upper bound of 2^60 is refused before calloc ever sees it.
    constexpr int64_t kMaxElements = std::numeric_limits<int64_t>::max() / static_cast<int64_t>(sizeof(int64_t));
    // -1 is the lowest bound accepted and gives an empty array (n = 0).
    if (upperBound < -1 || upperBound >= kMaxElements) return nullptr;
    size_t n = static_cast<size_t>(upperBound + 1);
    REALobject o = h.NewInstance(h.FindClass("Integer()"));
    if (!o) return nullptr;
    IntegerArrayData* d = DataOf(&h, o);
    d->upperBound = upperBound;
    // calloc of at least one element, so that an empty array still has storage.
    d->values = static_cast<int64_t*>(std::calloc(n ? n : 1, sizeof(int64_t)));
    d->written = static_cast<bool*>(std::calloc(n ? n : 1, sizeof(bool)));
    // If either calloc fails, the new object is released and nil is returned.
    if (!d->values || !d->written) {
        h.Release(o);
        return nullptr;
    }
    return reinterpret_cast<REALarray>(o);
}

REALarray CreateSingleDimBoundedArray(RBInteger elementType, RBInteger upperBound) {
    Host* h = Host::Active();
    if (!h) return nullptr;
    // Only element type 0 (Integer) is served. Any other type is recorded as a fault and gives
    // nil.
    if (elementType != kIntegerArrayType) {
        h->Fault("RuntimeArrayCreateSingleDimBoundedArray: element type " + std::to_string(elementType) +
                 " is not served");
        return nullptr;
    }
    return CreateArray(*h, upperBound);
}

void IntegerArraySet(REALarray array, RBInteger index, RBInteger value) {
    auto* o = reinterpret_cast<REALobject>(array);
    Host* h = Host::FromObject(o);
    if (!h) h = Host::Active();
    if (!h || !o) return;
    IntegerArrayData* d = DataOf(h, o);
    if (!d) {
        h->Fault("PluginIntegerArraySetProc: not a live Integer array");
        return;
    }
    // With upperBound 3, indexes 0 to 3 are stored; -1 or 4 is recorded as a fault and nothing is
    // written.
    if (index < 0 || index > d->upperBound) {
        h->Fault("PluginIntegerArraySetProc: index " + std::to_string(index) + " outside 0.." +
                 std::to_string(d->upperBound));
        return;
    }
    d->values[index] = value;
    d->written[index] = true;
}

}  // namespace

void InstallArraysService(Host& h) {
    h.RegisterHostClass(&gIntegerArrayClass);
    h.SetEntry("RuntimeArrayCreateSingleDimBoundedArray", reinterpret_cast<void*>(&CreateSingleDimBoundedArray));
    h.SetEntry("PluginIntegerArraySetProc", reinterpret_cast<void*>(&IntegerArraySet));
    // The older entry takes the same (array, index, value) shape, so it is bound to the same
    // function.
    h.SetEntry("RuntimeArrayDirectGetSetProc", reinterpret_cast<void*>(&IntegerArraySet));
    // The polygon methods of Graphics read the point arrays plug-ins pass.
    SetIntegerArrayReader(h, [&h](REALarray array, std::vector<int64_t>* elements) {
        auto contents = IntegerArray(h, array);
        if (!contents) return false;
        *elements = std::move(contents->values);
        return true;
    });
}

REALarray NewIntegerArray(Host& h, int64_t upperBound) { return CreateArray(h, upperBound); }

std::optional<IntegerArrayContents> IntegerArray(Host& h, REALarray array) {
    IntegerArrayData* d = DataOf(&h, reinterpret_cast<REALobject>(array));
    if (!d) return std::nullopt;
    IntegerArrayContents out;
    // Copies upperBound+1 entries. For an empty array (bound -1) both vectors come out empty, even
    // though one element is allocated.
    out.values.assign(d->values, d->values + d->upperBound + 1);
    out.written.assign(d->written, d->written + d->upperBound + 1);
    return out;
}

}  // namespace kxhost
