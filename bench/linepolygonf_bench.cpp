// The polygon fill routine as the shape distortion uses it: one small,
// slightly skewed quadrilateral per source pixel; and one large polygon.
#include <vector>

#include "bench_support.h"
#include "types/polygonf_data.h"

namespace {

// Makes a PolygonF only to read the fill routine's pointer from its data; the pointer is used
// after that object is released, and null means the plug-in is not loaded.
PolygonFFillRoutine* FillRoutine(kxhost::Host& h) {
    REALobject p = h.NewInstance("PolygonF");
    if (!p) return nullptr;
    PolygonFFillRoutine* fill = h.DataAs<PolygonFData>(p, "PolygonF")->fillProc;
    h.Release(p);
    return fill;
}

void BM_PolygonFillCells(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    PolygonFFillRoutine* fill = FillRoutine(kxbench::SharedHost());
    if (!fill) return state.SkipWithError("KxLinePolygonF is not built");
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    PointFData corners[4];
    // One four-point polygon over the corners array, whose corners are rewritten in place for each
    // cell, so no allocation happens inside the loop.
    PolygonFData cell = {4, 4, corners, nullptr};
    for (auto _ : state) {
        // Origins run over size-1 by size-1 cells; at size 512 that is 511 x 511 = 261121 fills
        // per iteration.
        for (int y = 0; y < size - 1; ++y)
            for (int x = 0; x < size - 1; ++x) {
                // Each origin is skewed by the other coordinate, so cells sit off whole pixels and
                // overlap slightly; for example x=10, y=20 gives fx = 9 + 2 = 11 and fy = 19 + 0.5
                // = 19.5.
                float fx = x * 0.9f + y * 0.1f, fy = y * 0.95f + x * 0.05f;
                corners[0] = {fx, fy};
                corners[1] = {fx + 1.1f, fy + 0.05f};
                corners[2] = {fx + 1.2f, fy + 1.15f};
                corners[3] = {fx + 0.1f, fy + 1.1f};
                // Row bytes of size * 4 match the uint32_t buffer, and the colour changes with x
                // so that neighbouring cells differ.
                fill(&cell, reinterpret_cast<uint8_t*>(pixels.data()), size, size, size * 4, 0xFF00FF00u + x);
            }
        benchmark::DoNotOptimize(pixels.data());
    }
    kxbench::ReportMegapixels(state, size, size);
}
BENCHMARK(BM_PolygonFillCells)->Arg(512);

void BM_PolygonFillLarge(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    PolygonFFillRoutine* fill = FillRoutine(kxbench::SharedHost());
    if (!fill) return state.SkipWithError("KxLinePolygonF is not built");
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // A diamond through the midpoint of each edge, covering half of the buffer's area in a single
    // call.
    PointFData corners[4] = {
        {size * 0.5f, 0}, {size * 1.0f, size * 0.5f}, {size * 0.5f, size * 1.0f}, {0, size * 0.5f}};
    PolygonFData diamond = {4, 4, corners, nullptr};
    for (auto _ : state) {
        fill(&diamond, reinterpret_cast<uint8_t*>(pixels.data()), size, size, size * 4, 0xFF0000FFu);
        benchmark::DoNotOptimize(pixels.data());
    }
    kxbench::ReportMegapixels(state, size, size);
}
BENCHMARK(BM_PolygonFillLarge)->Arg(2048);

}  // namespace
