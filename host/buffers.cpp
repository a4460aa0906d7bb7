#include "buffers.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace kxhost {

void* AllocateFilled(size_t bytes, uint8_t fill) {
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t align = bytes >= 2 * kHuge ? kHuge : 64;
    if (bytes > SIZE_MAX - align) return nullptr;
    const size_t rounded = (bytes + align - 1) / align * align;
    void* buffer = std::aligned_alloc(align, rounded ? rounded : align);
    if (!buffer) return nullptr;
    if (align == kHuge) madvise(buffer, rounded, MADV_HUGEPAGE);
    std::memset(buffer, fill, bytes);
    return buffer;
}

}  // namespace kxhost
