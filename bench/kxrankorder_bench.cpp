// KxRankOrder: minimum, maximum and 3 x 3 rank, oil paint and red-eye, each a
// whole call through the host (locks, new picture, kernel).
#include <cstring>

#include "bench_support.h"

namespace {

// Shared by the three rank benchmarks below, which differ only in the method number; mask and
// progress handler are passed as null.
REALobject RankOrder(kxhost::Host& h, REALobject src, int64_t method) {
    return h
        .CallModule("RankOrderModule",
                    "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as IProgressHandler) "
                    "as Picture",
                    src, method, nullptr, nullptr)
        .Object();
}

void RankMin(benchmark::State& state) {
    // BenchEffect releases each result picture outside the timing and stops with an error if the
    // module returns none.
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) { return RankOrder(h, src, 0); });
}
KX_BENCH_SIZES(RankMin);

void RankMax(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) { return RankOrder(h, src, 1); });
}
KX_BENCH_SIZES(RankMax);

void RankMedian(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) { return RankOrder(h, src, 2); });
}
KX_BENCH_SIZES(RankMedian);

// Brush size 5 (11 x 11 windows), 256 classes.
void OilPaint(benchmark::State& state) {
    kxbench::BenchEffect(state, [](kxhost::Host& h, REALobject src) {
        // Smoothness is 255 with no mask and no progress handler, so only the brush windows and
        // the kernel set the cost.
        return h
            .CallModule("OilPaintFilterModule",
                        "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask as "
                        "Picture,progress as IProgressHandler) as Picture",
                        src, 5, 255, nullptr, nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(OilPaint);

// Its mask is required: a black one selects every pixel for the threshold test.
void RedEye(benchmark::State& state) {
    kxhost::Host& h = kxbench::SharedHost();
    const auto size = static_cast<int>(state.range(0));
    // The mask is made once per size, before the timing starts, and stays alive until BenchEffect
    // returns.
    kxhost::Ref mask(h, kxhost::NewPicture(h, size, size, 32));
    cairo_surface_t* surface = kxhost::PictureSurface(h, mask.get());
    // Zeroing stride times size bytes clears every row, padding included, so each mask pixel is
    // black.
    std::memset(cairo_image_surface_get_data(surface), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(surface)) * size);
    // cairo must be told after pixels are written directly into its surface's data, before it
    // reads them again.
    cairo_surface_mark_dirty(surface);
    kxbench::BenchEffect(state, [&](kxhost::Host& host, REALobject src) {
        // Threshold 40, with the black mask captured by reference.
        return host
            .CallModule("RedEyeReductionModule",
                        "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as "
                        "IProgressHandler) as Picture",
                        src, 40, mask.get(), nullptr)
            .Object();
    });
}
KX_BENCH_SIZES(RedEye);

}  // namespace
