/*
 * Times the Wave and Pixelate module functions through BenchEffect at the shared sizes, which
 * builds the source once and releases each new picture outside the timing. Both pass null for mask
 * and progress handler.
 */
#include "bench_support.h"

namespace {

void Wave(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        // Waves 9 with back colour 0x203040; a null result ends the run with an error.
        return h
            .CallModule("WaveModule",
                        "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as "
                        "IProgressHandler) as Picture",
                        src, 9.0, 0x203040u, nullptr, nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(Wave);

void Pixelate(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h
            .CallModule("PixelateModule",
                        "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as "
                        "Color,mask as Picture,progress as IProgressHandler) as Picture",
                        src, 8, false, 0u, nullptr, nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(Pixelate);

}  // namespace
