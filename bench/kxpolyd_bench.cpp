// ShapeDistortEffect: a picture mapped into a quadrilateral of about its own
// size, the case compared with ImageMagick's forward bilinear distortion.
#include "bench_support.h"

namespace {

void ShapeDistort(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const int size = static_cast<int>(state.range(0));
    REALobject source = kxbench::MakeBenchPicture(h, size, size);
    REALobject effect = h.NewInstance("ShapeDistortEffect");
    REALobject polygon = h.NewInstance("PolygonF");
    if (!source || !effect || !polygon) {
        state.SkipWithError("ShapeDistortEffect or PolygonF not loaded");
        return;
    }
    // The corners bench/compare.sh hands to ImageMagick for the same size.
    const float s = static_cast<float>(size);
    const float corners[4][2] = {{0.05f * s, 0.0f}, {0.95f * s, 0.1f * s}, {s, s}, {0.0f, 0.9f * s}};
    for (const auto& c : corners) h.Call(polygon, "Add(x as Single,y as Single)", c[0], c[1]);
    for (auto _ : state) {
        REALobject out =
            h.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", source, polygon).Object();
        if (!out) {
            state.SkipWithError("Apply returned nil");
            break;
        }
        h.Release(out);
    }
    kxbench::ReportMegapixels(state, size, size);
    h.Release(polygon);
    h.Release(effect);
    h.Release(source);
}

}  // namespace

BENCHMARK(ShapeDistort)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
