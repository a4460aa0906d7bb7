// Pixel and block buffers of the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kxhost {

// A buffer of `bytes` bytes, each set to `fill`, released with std::free; nil
// when it cannot be had. Large buffers live on huge pages: first touching a
// fresh 64 MB buffer page by page costs more than most effects that fill it.
void* AllocateFilled(size_t bytes, uint8_t fill);

}  // namespace kxhost
