/*
 * Allocates host buffers preset to one byte value. Requests of 4 MB or more are aligned to 2 MB
 * and marked for transparent huge pages; smaller ones are aligned to 64 bytes. From 16 MB on,
 * ParallelFill splits the fill across threads; anything smaller gets a single memset.
 */
#include "buffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kxhost {

namespace {

// Fills a large buffer from several threads: the first touch of each page is
// what costs, and the kernel serves page faults of different threads at once.
void ParallelFill(uint8_t* buffer, size_t bytes, uint8_t fill, size_t grain) {
    const size_t chunks = (bytes + grain - 1) / grain;
    // The thread count is the smallest of the chunk count, the hardware thread count (at least 1)
    // and 16. For example, 16 MB in 2 MB grains gives 8 chunks, so at most 8 threads run, the
    // calling thread included.
    const size_t threads = std::min<size_t>({chunks, std::max(1u, std::thread::hardware_concurrency()), 16});
    if (threads <= 1) {
        std::memset(buffer, fill, bytes);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    auto fillShare = [=](size_t t) {
        // Chunks are dealt out round-robin: thread t fills chunks t, t+threads, and so on, and the
        // last chunk is cut to the bytes that remain.
        for (size_t c = t; c < chunks; c += threads) {
            size_t start = c * grain;
            std::memset(buffer + start, fill, std::min(grain, bytes - start));
        }
    };
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(fillShare, t);
    fillShare(0);
    for (auto& w : workers) w.join();
}

}  // namespace

void* AllocateFilled(size_t bytes, uint8_t fill) {
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t align = bytes >= 2 * kHuge ? kHuge : 64;
    if (bytes > SIZE_MAX - align) return nullptr;
    // aligned_alloc needs a size that is a multiple of the alignment. A request of zero bytes
    // still asks for one alignment unit.
    const size_t rounded = (bytes + align - 1) / align * align;
    void* buffer = std::aligned_alloc(align, rounded ? rounded : align);
    if (!buffer) return nullptr;
    if (align == kHuge) madvise(buffer, rounded, MADV_HUGEPAGE);
    if (bytes >= 8 * kHuge) ParallelFill(static_cast<uint8_t*>(buffer), bytes, fill, kHuge);
    else std::memset(buffer, fill, bytes);
    return buffer;
}

}  // namespace kxhost
