// NTSCColorFilter and TrimEffect through the host and the image-filter runner,
// beside the copy baselines of baseline_bench.cpp.
#include <cstring>

#include "bench_support.h"

namespace {

using kxbench::SharedHost;

constexpr const char* kNTSCApplyMask = "Apply(source as Picture,mask as Picture) as Picture";
constexpr const char* kNTSCInPlaceMask = "ApplyInPlace(source as Picture,mask as Picture)";

// Args: size, masked, in place.
void BM_NTSCApply(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool masked = state.range(1) != 0, inPlace = state.range(2) != 0;
    kxhost::Host& h = SharedHost();
    kxhost::Ref src(h, kxbench::MakeBenchPicture(h, n, n));
    kxhost::Ref mask(h, masked ? kxbench::MakeBenchPicture(h, n, n, 2) : nullptr);
    kxhost::Ref filter(h, h.NewInstance("NTSCColorFilter"));
    for (auto _ : state) {
        kxhost::Ref out(h, h.Call(filter, inPlace ? kNTSCInPlaceMask : kNTSCApplyMask, src.get(), mask.get()));
        benchmark::DoNotOptimize(out.get());
    }
    kxbench::ReportMegapixels(state, n, n);
}

// Trim of a picture whose content sits inside a flat border a tenth of its
// size wide: one scan of the whole picture, one copy of the content.
void BM_TrimApply(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    kxhost::Host& h = SharedHost();
    kxhost::Ref src(h, kxbench::MakeBenchPicture(h, n, n));
    const uint32_t border = 0xFFFFFFFF;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (x < n / 10 || x >= n - n / 10 || y < n / 10 || y >= n - n / 10)
                std::memcpy(kxhost::PicturePixel(h, src, x, y), &border, 4);
    kxhost::Ref trim(h, h.NewInstance("TrimEffect"));
    for (auto _ : state) {
        kxhost::Ref out(h, h.Call(trim,
                                  "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture",
                                  src.get(), 0xFFFFFFu, 0));
        benchmark::DoNotOptimize(out.get());
    }
    kxbench::ReportMegapixels(state, n, n);
}

}  // namespace

BENCHMARK(BM_NTSCApply)
    ->ArgNames({"size", "masked", "inPlace"})
    ->ArgsProduct({{1024, 4096}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TrimApply)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
