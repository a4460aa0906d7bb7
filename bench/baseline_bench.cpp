// The yardsticks beside every effect: copying the pixels of the same picture
// into a buffer of its size that already exists (one thread, plain memcpy),
// and the same copy into a new picture, which every effect that returns a new
// picture pays for.
#include <cstring>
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

void NewPictureCopy(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const auto size = static_cast<int>(state.range(0));
    kxhost::Ref src(h, kxbench::MakeBenchPicture(h, size, size));
    cairo_surface_t* s = kxhost::PictureSurface(h, src);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) * size;
    for (auto _ : state) {
        kxhost::Ref out(h, kxhost::NewPicture(h, size, size));
        std::memcpy(kxhost::PicturePixel(h, out, 0, 0), cairo_image_surface_get_data(s), bytes);
        benchmark::DoNotOptimize(out.get());
    }
    kxbench::ReportMegapixels(state, size, size);
}
KX_BENCH_SIZES(NewPictureCopy);

}  // namespace
