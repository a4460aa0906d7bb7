// Shared set-up for benchmarks: one host with every built plug-in, and
// deterministic pseudo-random pictures of a given size.
#pragma once

#include <benchmark/benchmark.h>

#include <random>

#include "host/host.h"
#include "host/picture.h"

namespace kxbench {

// One host for the whole benchmark run, with every built plug-in loaded.
inline kxhost::Host& SharedHost() {
    static kxhost::Host* host = [] {
        auto* h = new kxhost::Host();
        h->LoadAll();
        return h;
    }();
    return *host;
}

// A 32-bit picture filled with smooth gradients plus noise (so that no effect
// meets only flat colour); one reference for the caller.
inline REALobject MakeBenchPicture(kxhost::Host& h, int width, int height, uint32_t seed = 1) {
    REALobject pic = kxhost::NewPicture(h, width, height, 32);
    if (!pic) return nullptr;
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t noise = rng();
            row[4 * x + 0] = static_cast<uint8_t>((x * 255 / width + (noise & 31)) & 255);
            row[4 * x + 1] = static_cast<uint8_t>((y * 255 / height + ((noise >> 8) & 31)) & 255);
            row[4 * x + 2] = static_cast<uint8_t>(((x + y) * 127 / (width + height) + ((noise >> 16) & 63)) & 255);
            row[4 * x + 3] = 255;
        }
    }
    cairo_surface_mark_dirty(s);
    return pic;
}

// Reports megapixels per second for a benchmark over width x height pixels.
inline void ReportMegapixels(benchmark::State& state, int64_t width, int64_t height) {
    state.counters["MPix"] = benchmark::Counter(static_cast<double>(width * height) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Times one effect through the host on a size x size picture (the benchmark's
// argument): `effect(h, src)` returns a new picture with one reference, which
// is released outside the timing. Reports megapixels per second.
template <class Effect>
void BenchEffect(benchmark::State& state, Effect effect) {
    kxhost::Host& h = SharedHost();
    const auto size = static_cast<int>(state.range(0));
    kxhost::Ref src(h, MakeBenchPicture(h, size, size));
    for (auto _ : state) {
        REALobject out = effect(h, src.get());
        state.PauseTiming();
        if (!out) {
            state.SkipWithError("the effect gave no picture");
            break;
        }
        h.Release(out);
        state.ResumeTiming();
    }
    ReportMegapixels(state, size, size);
}

}  // namespace kxbench

// The picture sizes every effect is timed at, in wall-clock time (effects
// may spread their rows over threads).
#define KX_BENCH_SIZES(fn) BENCHMARK(fn)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()
