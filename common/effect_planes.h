// The pictures of one effect call as its kernels walk them: 4-byte pixels
// (24-bit pictures too), each plane with the row bytes of its own lock.
#pragma once

#include <cstdint>

struct EffectPlanes {
    const uint8_t* src;
    intptr_t srcRowBytes;
    uint8_t* dst;
    intptr_t dstRowBytes;
    const uint8_t* mask;  // nil: no mask
    intptr_t maskRowBytes;
    int32_t width;  // the source's
    int32_t height;
};
