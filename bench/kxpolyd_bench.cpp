// ShapeDistortEffect: a picture mapped into a quadrilateral of about its own
// size, the case bench/compare.sh sets beside ImageMagick's forward bilinear
// distortion with the same corners.
#include "bench_support.h"

namespace {

void ShapeDistort(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref effect(h, h.NewInstance("ShapeDistortEffect"));
    kxhost::Ref polygon(h, h.NewInstance("PolygonF"));
    if (!effect || !polygon) {
        state.SkipWithError("ShapeDistortEffect or PolygonF not loaded");
        return;
    }
    const float s = static_cast<float>(state.range(0));
    const float corners[4][2] = {{0.05f * s, 0.0f}, {0.95f * s, 0.1f * s}, {s, s}, {0.0f, 0.9f * s}};
    for (const auto& c : corners) h.Call(polygon, "Add(x as Single,y as Single)", c[0], c[1]);
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        return host.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", src, polygon.get())
            .Object();
    });
}
KX_BENCH_SIZES(ShapeDistort);

}  // namespace
