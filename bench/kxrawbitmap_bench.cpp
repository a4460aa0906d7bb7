// Raw bitmap conversion at 4096 x 4096, beside the copy baselines of
// baseline_bench.cpp.
// bench/compare.sh times the nearest operations of libvips and
// ImageMagick (splitting off and joining colour channels) on the same size.

#include "bench_support.h"
#include "host/memoryblock.h"

namespace {

// A fixed size, because both benchmarks below use their arguments for the picture kind and the
// format instead of the size.
constexpr int kSize = 4096;
constexpr const char* kToPicture =
    "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture";
constexpr const char* kFromPicture = "FromPicture(image as Picture) as RawBitmap";

// state.range(0): 0 opaque, 1 with a mask, 2 with an alpha channel.
void BM_FromPicture(benchmark::State& state) {
    auto& h = kxbench::SharedHost();
    // Case 2 takes a picture from NewAlphaPicture; cases 0 and 1 get the gradient-and-noise
    // picture.
    kxhost::Ref pic(
        h, state.range(0) == 2 ? kxhost::NewAlphaPicture(h, kSize, kSize) : kxbench::MakeBenchPicture(h, kSize, kSize));
    if (state.range(0) == 1) {
        kxhost::Ref mask(h, kxbench::MakeBenchPicture(h, kSize, kSize, 2));
        // The mask is assigned through the Mask setter before the loop, so only the conversion
        // falls inside the timing.
        h.Assign(pic, "Mask(assigns newMask as Picture)", mask.get());
    }
    for (auto _ : state) {
        // Each raw bitmap is released at the end of its iteration, inside the timing; a null
        // result marks the run with an error.
        kxhost::Ref raw(h, h.CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        if (!raw) state.SkipWithError("no raw bitmap");
    }
    kxbench::ReportMegapixels(state, kSize, kSize);
}

// state.range(0): RawBitmapFormat; state.range(1): favorAlphaChannelOverMask.
void BM_ToPicture(benchmark::State& state) {
    auto& h = kxbench::SharedHost();
    // No block is passed in; the raw bitmap's own MemoryBlock is read back and filled below.
    kxhost::Ref raw(h, h.Construct("RawBitmap",
                                   "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes "
                                   "as Integer,imageFormat as RawBitmapFormat)",
                                   nullptr, kSize, kSize, 0, state.range(0)));
    if (!raw) return state.SkipWithError("no raw bitmap");
    kxhost::Ref block(h, h.Get(raw, "MemoryBlock"));
    kxhost::MemoryBlockData* b = kxhost::MemoryBlock(h, block);
    // Each byte is its index times a constant, shifted right 13 bits and truncated to 8 bits, so
    // the conversion meets varied values rather than a flat block.
    for (int64_t i = 0; i < b->size; ++i) b->bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    for (auto _ : state) {
        // range(1) picks favorAlphaChannelOverMask, so the same format can be timed with the flag
        // off and on.
        kxhost::Ref pic(h, h.CallShared("RawBitmapConverter", kToPicture, raw.get(), state.range(1) != 0));
        if (!pic) state.SkipWithError("no picture");
    }
    kxbench::ReportMegapixels(state, kSize, kSize);
}

}  // namespace

BENCHMARK(BM_FromPicture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each pair is a RawBitmapFormat value and the favorAlphaChannelOverMask flag; only format 5 is
// timed with both flag values.
BENCHMARK(BM_ToPicture)
    ->Args({3, 0})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
