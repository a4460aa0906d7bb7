// TextureRenderer and CrystallizeEffect through the host and the image-filter
// runner: each texture with its default levels, and crystallize with the
// default hexagons of 16 pixels, without and with disorder.
#include "bench_support.h"

namespace {

// Appended to each texture method name to form its full declaration, so all five renderers are
// called with the same source and mask parameters.
constexpr const char* kRenderSignature = "(source as Picture,mask as Picture) as Picture";

void BenchTexture(benchmark::State& state, const std::string& method) {
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref renderer(h, h.NewInstance("TextureRenderer"));
    // A missing plug-in skips the benchmark with an error instead of timing calls on a null
    // object.
    if (!renderer) {
        state.SkipWithError("TextureRenderer not loaded");
        return;
    }
    // Built once before the timing and captured by reference, so the string concatenation stays
    // out of the measured calls.
    const std::string declaration = method + kRenderSignature;
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        // The mask is null, so each renderer runs with its default levels over the whole source.
        return host.Call(renderer, declaration, src, nullptr).Object();
    });
}

void Clouds(benchmark::State& state) { BenchTexture(state, "RenderClouds"); }
void Wood(benchmark::State& state) { BenchTexture(state, "RenderWood"); }
void Marble(benchmark::State& state) { BenchTexture(state, "RenderMarble"); }
void Textile(benchmark::State& state) { BenchTexture(state, "RenderTextile"); }
void Labyrinth(benchmark::State& state) { BenchTexture(state, "RenderLabyrinth"); }
KX_BENCH_SIZES(Clouds);
KX_BENCH_SIZES(Wood);
KX_BENCH_SIZES(Marble);
KX_BENCH_SIZES(Textile);
KX_BENCH_SIZES(Labyrinth);

void BenchCrystallize(benchmark::State& state, float disorder) {
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref effect(h, h.NewInstance("CrystallizeEffect"));
    if (!effect) {
        state.SkipWithError("CrystallizeEffect not loaded");
        return;
    }
    // Disorder is set once before the timing; Crystallize and CrystallizeDisorder below pass 0 and
    // 0.5, with the hexagon size left unchanged.
    h.Set(effect, "Disorder", disorder);
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        return host.Call(effect, "Apply(source as Picture) as Picture", src).Object();
    });
}

void Crystallize(benchmark::State& state) { BenchCrystallize(state, 0.0f); }
void CrystallizeDisorder(benchmark::State& state) { BenchCrystallize(state, 0.5f); }
KX_BENCH_SIZES(Crystallize);
KX_BENCH_SIZES(CrystallizeDisorder);

}  // namespace
