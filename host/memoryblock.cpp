/*
 * Serves Xojo's MemoryBlock class from the host: a constructor, a conversion to Ptr and a Size
 * getter, registered by InstallMemoryBlockService. Each instance holds a zero-filled heap buffer
 * and its size, freed by the destructor. NewMemoryBlock builds blocks through the host's
 * constructor lookup and gives nil when no buffer was made.
 */
#include "memoryblock.h"

#include <cstdlib>

#include "buffers.h"

namespace kxhost {

namespace {

MemoryBlockData* DataOf(REALobject o) {
    Host* h = Host::FromObject(o);
    return h ? h->DataAs<MemoryBlockData>(o, "MemoryBlock") : nullptr;
}

// Larger requests fail the way an allocation the system refuses does, so that
// tests reach that path without asking the allocator for terabytes.
constexpr int64_t kMaxBlockBytes = int64_t{1} << 34;

void MemoryBlockConstructor(REALobject o, RBInteger bytes) {
    MemoryBlockData* d = DataOf(o);
    // A second constructor call keeps the first buffer, and a bad size leaves the block without
    // one.
    if (!d || d->bytes || bytes < 0 || bytes > kMaxBlockBytes) return;
    // A zero-size block still has an address, as Xojo's do.
    d->bytes = static_cast<uint8_t*>(AllocateFilled(bytes ? static_cast<size_t>(bytes) : 1, 0));
    // Size stays 0 when allocation fails; a zero-byte request gets a 1-byte buffer but reports 0.
    d->size = d->bytes ? bytes : 0;
}

void MemoryBlockDestructor(REALobject o) {
    // std::free accepts nil, so blocks whose constructor failed still destroy cleanly.
    if (MemoryBlockData* d = DataOf(o)) std::free(d->bytes);
}

void* MemoryBlockToPtr(REALobject o) {
    MemoryBlockData* d = DataOf(o);
    return d ? d->bytes : nullptr;
}

RBInteger MemoryBlockSize(REALobject o, RBInteger) {
    MemoryBlockData* d = DataOf(o);
    return d ? d->size : 0;
}

const REALmethodDefinition kMemoryBlockMethods[] = {
    {(REALproc)MemoryBlockConstructor, nullptr, "Constructor(bytes as Integer)", 0, 0, nullptr},
    {(REALproc)MemoryBlockToPtr, nullptr, "Operator_Convert() As Ptr", 0, 0, nullptr},
};

const REALproperty kMemoryBlockProperties[] = {
    {nullptr, "Size", "Integer", 0, (REALproc)MemoryBlockSize, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

REALclassDefinition gMemoryBlockClass = {
    .version = kCurrentREALControlVersion,
    .name = "MemoryBlock",
    .dataSize = sizeof(MemoryBlockData),
    .destructor = (REALproc)MemoryBlockDestructor,
    .properties = kMemoryBlockProperties,
    .propertyCount = static_cast<uint32_t>(std::size(kMemoryBlockProperties)),
    .methods = kMemoryBlockMethods,
    .methodCount = static_cast<uint32_t>(std::size(kMemoryBlockMethods)),
};

}  // namespace

void InstallMemoryBlockService(Host& h) { h.RegisterHostClass(&gMemoryBlockClass); }

REALobject NewMemoryBlock(Host& h, int64_t bytes) {
    REALobject o = h.Construct("MemoryBlock", "Constructor(bytes as Integer)", bytes);
    // With bytes = -1 or 2^34 + 1 the constructor leaves bytes nil, so the reference is dropped
    // and nil is returned.
    if (o && !DataOf(o)->bytes) {
        h.Release(o);
        return nullptr;
    }
    return o;
}

MemoryBlockData* MemoryBlock(Host& h, REALobject block) {
    // The IsA check keeps other classes' data from being read as MemoryBlockData.
    return h.IsA(block, "MemoryBlock") ? DataOf(block) : nullptr;
}

}  // namespace kxhost
