// What one call through the stand-in host costs on the paths that Xojo code
// takes once per pixel or per shape: a RawBitmap pixel read by declaration, a
// RectF drawn into a Graphics, a value object made and dropped. Single
// threaded, so that a change to the host's locking shows as a change here.
#include "bench_support.h"
#include "host/graphics.h"

namespace {

constexpr int kBitmapSize = 64;

void BM_HostPixelRead(benchmark::State& state) {
    auto& h = kxbench::SharedHost();
    kxhost::Ref raw(
        h, h.Construct("RawBitmap", "Constructor(width as Integer,height as Integer)", kBitmapSize, kBitmapSize));
    if (!raw) return state.SkipWithError("KxRawBitmap is not built");
    int64_t sum = 0;
    for (auto _ : state)
        for (int y = 0; y < kBitmapSize; ++y)
            for (int x = 0; x < kBitmapSize; ++x)
                sum += h.Call(raw, "Pixel(x as Integer, y as Integer) as Color", x, y).Integer();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBitmapSize * kBitmapSize);
}
BENCHMARK(BM_HostPixelRead);

void BM_HostRectDraw(benchmark::State& state) {
    auto& h = kxbench::SharedHost();
    kxhost::Ref pic(h, kxhost::NewPicture(h, 256, 256, 32));
    kxhost::Ref g(h, kxhost::PictureGraphics(h, pic));
    kxhost::Ref rect(h, h.Construct("RectF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", 10.0f,
                                    10.0f, 20.0f, 20.0f));
    if (!rect) return state.SkipWithError("KxPointRectF is not built");
    int64_t calls = 0;
    for (auto _ : state) {
        h.Call(rect, "Draw(g as Graphics)", g.get());
        // The host records every drawing call; keep the record short.
        if (++calls % 1024 == 0) kxhost::ClearGraphicsCalls(h);
    }
    kxhost::ClearGraphicsCalls(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostRectDraw);

void BM_HostNewPointF(benchmark::State& state) {
    auto& h = kxbench::SharedHost();
    for (auto _ : state) {
        REALobject p = h.Construct("PointF", "Constructor(x as Single,y as Single)", 1.5f, 2.5f);
        if (!p) return state.SkipWithError("KxPointRectF is not built");
        h.Release(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostNewPointF);

}  // namespace
