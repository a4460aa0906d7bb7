// The yardstick beside every effect: copying the pixels of the same picture
// into a buffer of its size, one thread, plain memcpy.
#include <vector>

#include "bench_support.h"

namespace {

void MemoryCopy(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const auto size = static_cast<int>(state.range(0));
    kxhost::Ref src(h, kxbench::MakeBenchPicture(h, size, size));
    cairo_surface_t* s = kxhost::PictureSurface(h, src);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) * size;
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), cairo_image_surface_get_data(s), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    kxbench::ReportMegapixels(state, size, size);
}
KX_BENCH_SIZES(MemoryCopy);

}  // namespace
