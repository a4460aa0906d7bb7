// KxRankOrder at 4096 x 4096: minimum, maximum, 3 x 3 rank, oil paint and
// red-eye, each a whole call through the host (locks, new picture, kernel).
#include "bench_support.h"

namespace {

constexpr int kSide = 4096;

template <class Call>
void RunFilter(benchmark::State& state, Call call, bool withMask = false) {
    kxhost::Host& h = kxbench::SharedHost();
    REALobject src = kxbench::MakeBenchPicture(h, kSide, kSide);
    REALobject mask = withMask ? kxbench::MakeBenchPicture(h, kSide, kSide, 2) : nullptr;
    for (auto _ : state) {
        REALobject result = call(h, src, mask).Object();
        if (!result) state.SkipWithError("no result");
        benchmark::DoNotOptimize(result);
        if (result) h.Release(result);
    }
    h.Release(src);
    if (mask) h.Release(mask);
    kxbench::ReportMegapixels(state, kSide, kSide);
}

// Argument: the method code (0 minimum, 1 maximum, 2 rank).
void BM_RankOrderFilter(benchmark::State& state) {
    RunFilter(state, [&](kxhost::Host& h, REALobject src, REALobject) {
        return h.CallModule("RankOrderModule",
                            "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as "
                            "IProgressHandler) as Picture",
                            src, static_cast<int64_t>(state.range(0)), nullptr, nullptr);
    });
}
BENCHMARK(BM_RankOrderFilter)->Arg(3)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: brush size, smoothness.
void BM_OilPaintFilter(benchmark::State& state) {
    RunFilter(state, [&](kxhost::Host& h, REALobject src, REALobject) {
        return h.CallModule("OilPaintFilterModule",
                            "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask as "
                            "Picture,progress as IProgressHandler) as Picture",
                            src, static_cast<int64_t>(state.range(0)), static_cast<int64_t>(state.range(1)),
                            nullptr, nullptr);
    });
}
BENCHMARK(BM_OilPaintFilter)->Args({5, 255})->Args({5, 50})->Args({2, 255})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedEyeReduction(benchmark::State& state) {
    RunFilter(
        state,
        [&](kxhost::Host& h, REALobject src, REALobject mask) {
            return h.CallModule("RedEyeReductionModule",
                                "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as "
                                "IProgressHandler) as Picture",
                                src, int64_t{40}, mask, nullptr);
        },
        true);
}
BENCHMARK(BM_RedEyeReduction)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
