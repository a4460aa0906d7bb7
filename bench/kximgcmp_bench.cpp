// ImageComparer through the host and the image-filter runner, beside the copy
// baselines of baseline_bench.cpp.
#include <cstring>

#include "bench_support.h"

namespace {

constexpr const char* kComparePicture =
    "Compare(p1 as Picture, p2 as Picture, diffColor as Color, tolerance as Integer, ByRef changedPixelCount as "
    "Integer, ByRef difference as Integer) as Picture";
constexpr const char* kCompareBoolean = "Compare(p1 as Picture, p2 as Picture) as Boolean";

// The second picture of a pair: 0 the same pixels, 1 other pixels everywhere,
// 2 the same but for the last pixel of the first row.
REALobject SecondPicture(kxhost::Host& h, int size, int64_t pictures) {
    if (pictures == 1) return kxbench::MakeBenchPicture(h, size, size, 2);
    REALobject pic = kxbench::MakeBenchPicture(h, size, size);
    if (pictures == 2) kxhost::PicturePixel(h, pic, size - 1, 0)[0] ^= 1;
    return pic;
}

// A mask that excludes the left half of every row (red and green 255, blue
// not 0) and leaves the right half compared.
REALobject HalfMask(kxhost::Host& h, int size) {
    REALobject mask = kxhost::NewPicture(h, size, size);
    const uint32_t excluded = 0xFFFFFF01, compared = 0xFF000000;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            std::memcpy(kxhost::PicturePixel(h, mask, x, y), x < size / 2 ? &excluded : &compared, 4);
    return mask;
}

// Args: size, pictures (0 identical, 1 differing everywhere), tolerance,
// masked.
void BM_ComparePicture(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int64_t tolerance = state.range(2);
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref p1(h, kxbench::MakeBenchPicture(h, n, n));
    kxhost::Ref p2(h, SecondPicture(h, n, state.range(1)));
    kxhost::Ref cmp(h, h.NewInstance("ImageComparer"));
    kxhost::Ref mask(h, state.range(3) ? HalfMask(h, n) : nullptr);
    h.Set(cmp, "Mask", mask.get());
    int64_t count = 0, difference = 0;
    for (auto _ : state) {
        kxhost::Ref out(h, h.Call(cmp, kComparePicture, p1.get(), p2.get(), 0xFF0000u, tolerance, &count, &difference));
        if (!out) {
            state.SkipWithError("no difference picture");
            break;
        }
        benchmark::DoNotOptimize(out.get());
    }
    kxbench::ReportMegapixels(state, n, n);
}

// Args: size, pictures (0 identical, 2 differing in the first row only).
void BM_CompareBoolean(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    kxhost::Host& h = kxbench::SharedHost();
    kxhost::Ref p1(h, kxbench::MakeBenchPicture(h, n, n));
    kxhost::Ref p2(h, SecondPicture(h, n, state.range(1)));
    kxhost::Ref cmp(h, h.NewInstance("ImageComparer"));
    const bool expected = state.range(1) != 0;
    for (auto _ : state) {
        if (h.Call(cmp, kCompareBoolean, p1.get(), p2.get()).Boolean() != expected) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    kxbench::ReportMegapixels(state, n, n);
}

}  // namespace

BENCHMARK(BM_ComparePicture)
    ->ArgNames({"size", "pictures", "tolerance", "masked"})
    ->ArgsProduct({{1024, 4096}, {0, 1}, {0, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompareBoolean)
    ->ArgNames({"size", "pictures"})
    ->ArgsProduct({{1024, 4096}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
