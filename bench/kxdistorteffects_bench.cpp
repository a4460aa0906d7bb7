// Twirl and surface wave at the settings bench/compare.sh sets beside the
// image tools' swirl and wave.
#include "bench_support.h"

namespace {

// BenchEffect makes the source once per size and releases each result outside the timing, so only
// the module call and the new picture it returns are timed; here the angle is 90, with no mask and
// no progress handler.
void Twirl(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h
            .CallModule("TwirlModule",
                        "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as Picture",
                        src, 90.0, nullptr, nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(Twirl);

// Wave count 8; a null result stops the benchmark with an error instead of being timed.
void SurfaceWave(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h
            .CallModule("SurfaceWaveModule",
                        "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) as "
                        "Picture",
                        src, 8.0, nullptr, nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(SurfaceWave);

}  // namespace
