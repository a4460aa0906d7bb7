// Diffuse, polar coordinates and interlace through the host, beside the copy
// baselines of baseline_bench.cpp.
#include "bench_support.h"

namespace {

using kxbench::BenchEffect;

// Each declaration string is handed to the host as the method to call, and the arguments after it
// in each call follow its parameter order.
constexpr const char* kDiffuse =
    "Diffuse(src as Picture,radius as Integer,blur as Boolean,mask as Picture,progress as IProgressHandler) as Picture";
constexpr const char* kPolarApply =
    "Apply(src as Picture,rectangularToPolar as Boolean,flipMapping as Boolean,backColor as Color) as Picture";
constexpr const char* kInterlaceApply =
    "Apply(source as Picture,horizontal as Integer,vertical as Integer,backColor as Color,mask as Picture) as Picture";
constexpr const char* kInterlaceInPlace =
    "ApplyInPlace(source as Picture, horizontal as Integer,vertical as Integer,backColor as Color,mask as Picture)";

// Radius 3, as the tools' spread is timed with.
void DiffuseSwap(benchmark::State& state) {
    // The blur flag is false here and true in DiffuseBlur, with every other argument the same, so
    // the two timings differ only in that flag at radius 3.
    BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h.CallModule("DiffuseModule", kDiffuse, src, 3, false, nullptr, nullptr).Object();
    });
}
KX_BENCH_SIZES(DiffuseSwap);

void DiffuseBlur(benchmark::State& state) {
    BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        return h.CallModule("DiffuseModule", kDiffuse, src, 3, true, nullptr, nullptr).Object();
    });
}
KX_BENCH_SIZES(DiffuseBlur);

// The effect object is made inside the timed lambda, so its creation counts in every iteration;
// the Ref holds it only for this call, while the returned picture goes to BenchEffect.
REALobject Polar(kxhost::Host& h, REALobject src, bool toPolar) {
    kxhost::Ref effect(h, h.NewInstance("PolarCoordinatesEffect"));
    // flipMapping is true and backColor 0xFFFFFF in both directions, so the two polar benchmarks
    // differ only in toPolar.
    return h.Call(effect, kPolarApply, src, toPolar, true, 0xFFFFFFu).Object();
}

void PolarRectangularToPolar(benchmark::State& state) {
    BenchEffect(state, [](kxhost::Host& h, REALobject src) { return Polar(h, src, true); });
}
KX_BENCH_SIZES(PolarRectangularToPolar);

void PolarToRectangular(benchmark::State& state) {
    BenchEffect(state, [](kxhost::Host& h, REALobject src) { return Polar(h, src, false); });
}
KX_BENCH_SIZES(PolarToRectangular);

// Odd rows and odd columns: every row painted whole or every other pixel.
REALobject Interlace(kxhost::Host& h, REALobject src, REALobject mask) {
    kxhost::Ref effect(h, h.NewInstance("InterlaceEffect"));
    // horizontal and vertical are 1 and backColor 0x102030; the mask is null from InterlaceNew or
    // a picture from InterlaceMasked.
    return h.Call(effect, kInterlaceApply, src, 1, 1, 0x102030u, mask).Object();
}

void InterlaceNew(benchmark::State& state) {
    BenchEffect(state, [](kxhost::Host& h, REALobject src) { return Interlace(h, src, nullptr); });
}
KX_BENCH_SIZES(InterlaceNew);

void InterlaceMasked(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const auto size = static_cast<int>(state.range(0));
    // Seed 2 gives the mask other pixels than the seed-1 source; it is made once per size, outside
    // the timing, and captured by reference, since it lives until BenchEffect returns.
    kxhost::Ref mask(h, kxbench::MakeBenchPicture(h, size, size, 2));
    BenchEffect(state, [&](kxhost::Host& host, REALobject src) { return Interlace(host, src, mask); });
}
KX_BENCH_SIZES(InterlaceMasked);

void InterlaceInPlace(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const auto size = static_cast<int>(state.range(0));
    kxhost::Ref src(h, kxbench::MakeBenchPicture(h, size, size));
    kxhost::Ref effect(h, h.NewInstance("InterlaceEffect"));
    // ApplyInPlace rewrites src on every iteration, so later iterations work on pixels that are
    // already interlaced; no result is returned, so nothing is released or checked.
    for (auto _ : state) h.Call(effect, kInterlaceInPlace, src.get(), 1, 1, 0x102030u, nullptr);
    kxbench::ReportMegapixels(state, size, size);
}
KX_BENCH_SIZES(InterlaceInPlace);

}  // namespace
