// BarrelDistortion with a barrel of 0.3, sampled bilinearly and by nearest
// pixel, the setting bench/compare.sh sets beside the tools' lens and barrel
// distortions.
#include "bench_support.h"

namespace {

void Barrel(benchmark::State& state, bool interpolate) {
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref effect(h, h.NewInstance("BarrelDistortion"));
    if (!effect) {
        state.SkipWithError("BarrelDistortion not loaded");
        return;
    }
    h.Set(effect, "Distortion", 0.3);
    h.Set(effect, "Interpolate", interpolate);
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        return host.Call(effect, "ApplyEffect(src as Picture, progress as IProgressHandler) as Picture", src, nullptr)
            .Object();
    });
}

void BarrelBilinear(benchmark::State& state) { Barrel(state, true); }
KX_BENCH_SIZES(BarrelBilinear);

void BarrelNearest(benchmark::State& state) { Barrel(state, false); }
KX_BENCH_SIZES(BarrelNearest);

}  // namespace
