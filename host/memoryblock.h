// MemoryBlock served by the stand-in host.
#pragma once

#include "host.h"

namespace kxhost {

struct MemoryBlockData {
    uint8_t* bytes;
    int64_t size;
};

// A new block of `bytes` zeroed bytes with one reference; nil when the size is
// negative or cannot be allocated.
REALobject NewMemoryBlock(Host& h, int64_t bytes);
MemoryBlockData* MemoryBlock(Host& h, REALobject block);

}  // namespace kxhost
