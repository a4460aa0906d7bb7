// Wave and Pixelate through the host, checked against a per-pixel oracle
// written straight from the effect rules.
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::FilledPicture;
using kxtest::MaskMix;
using kxtest::PixelWord;
using kxtest::ProgressRecorder;
using kxtest::SetPixelWord;

namespace {

// Method signatures CallModule uses to find each module method; the argument order of every
// CallModule call below follows them.
constexpr const char* kWave =
    "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as IProgressHandler) as Picture";
constexpr const char* kPixelate =
    "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as Color,mask as "
    "Picture,progress as IProgressHandler) as Picture";

// Loads KxStreamInterfaces and then KxWaveEffects, in that order, into a host reporting the given
// version.
std::unique_ptr<Host> WaveHost(double version = 2019.0) {
    return kxtest::MakeHost({"KxStreamInterfaces", "KxWaveEffects"}, version);
}

using kxtest::Height;
using kxtest::Width;

// Random pixels; with `blackWhite`, a share of pure black and pure white ones
// (the two mask values with their own rule).
REALobject RandomPicture(Host& h, int w, int ht, uint32_t seed, int depth = 32, bool blackWhite = false) {
    // Unlike kxtest::NoisePicture, this sets the top byte of every word to 0xFF.
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    std::mt19937 rng(seed);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = rng();
            // About a third of the words become pure white or pure black; the OR below leaves both
            // as they are.
            if (blackWhite && v % 3 == 0) v = (v & 8) ? 0xFFFFFFFFu : 0xFF000000u;
            SetPixelWord(h, pic, x, y, v | 0xFF000000u);
        }
    return pic;
}

// Effect output words are opaque: the top byte is forced to 0xFF and the colour bits are kept, so
// 0x7F123456 becomes 0xFF123456.
uint32_t Word(uint32_t color) { return 0xFF000000u | (color & 0xFFFFFFu); }

// Each row shifts sideways by waves·sin(2πy/128), and each column shifts vertically by
// waves·cos(2πx/128). At x = 0 and y = 32 with waves 3, fx = 0 + 3·1 = 3 and fy = 3·1 + 32 = 35.
uint32_t WaveOracle(Host& h, REALobject src, int x, int y, double waves, uint32_t back) {
    int w = Width(h, src), ht = Height(h, src);
    double dx = std::sin(y * 6.283185307179586 * 0.0078125) * waves;
    double fx = x + dx;
    double fy = std::cos(x * 6.283185307179586 * 0.0078125) * waves + y;
    // Out-of-range doubles never reach the integer conversion.
    if (!(std::fabs(fx) < 1e9) || !(std::fabs(fy) < 1e9)) return Word(back);
    // static_cast truncates toward zero, so fx = -0.5 samples column 0 rather than column -1.
    long sx = static_cast<long>(fx), sy = static_cast<long>(fy);
    if (sx < 0 || sx >= w || sy < 0 || sy >= ht) return Word(back);
    return Word(PixelWord(h, src, static_cast<int>(sx), static_cast<int>(sy)));
}

// Each pixel copies the top-left pixel of its s-by-s block. With the grid on, the last column and
// row of every block take the grid colour instead: with s = 4, x = 6 reads column 4 and x = 7 is a
// grid line. A size larger than the picture makes every pixel read (0, 0) with no line inside.
uint32_t PixelateOracle(Host& h, REALobject src, int x, int y, int32_t s, bool grid, uint32_t gridColor) {
    int r = x % s, m = y % s;
    if (grid && (r == s - 1 || m == s - 1)) return Word(gridColor);
    return Word(PixelWord(h, src, x - r, y - m));
}

// Compares every pixel of `result` with oracle(x, y), blended through `mask`
// when given; reports the first difference.
template <class Oracle>
void ExpectPixels(Host& h, REALobject result, REALobject src, REALobject mask, Oracle oracle) {
    // Inside this void helper, ASSERT returns from the helper only and the test carries on.
    ASSERT_TRUE(result);
    int w = Width(h, src), ht = Height(h, src);
    ASSERT_EQ(Width(h, result), w);
    ASSERT_EQ(Height(h, result), ht);
    // The result is 32 bits deep whatever the source depth.
    EXPECT_EQ(kxhost::Picture(h, result)->depth, 32);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t want = oracle(x, y);
            // The mix blends the source pixel at the same (x, y), not the pixel the effect
            // sampled.
            if (mask) want = MaskMix(want, PixelWord(h, src, x, y), PixelWord(h, mask, x, y));
            uint32_t got = PixelWord(h, result, x, y);
            if (got != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << got << " want " << want;
                // Stops at the first wrong pixel; a 256-by-1024 picture could otherwise log
                // hundreds of thousands of failures.
                return;
            }
        }
}

}  // namespace

TEST(WaveEffects, RegisterOnlyPastTheEffectGate) {
    struct Case {
        double version;
        bool registers;
    };
    // 100.0, 2011.0 and 2024.1 register while 100.5, 2010.99 and 5.5 do not, so fractional
    // versions are accepted above 2011 but not at 100.
    for (Case c : {Case{100.0, true}, Case{2011.0, true}, Case{2024.1, true}, Case{100.5, false}, Case{2010.99, false},
                   Case{5.5, false}}) {
        auto h = WaveHost(c.version);
        auto regs = h->Registrations("KxWaveEffects");
        if (c.registers)
            EXPECT_EQ(regs, (std::vector<std::string>{"module WaveModule", "module PixelateModule"})) << c.version;
        else
            EXPECT_TRUE(regs.empty()) << c.version;
    }
    // A host that offers no version entry gets no registrations either.
    auto none = kxtest::MakeHost({"KxWaveEffects"}, 2019.0, /*versionEntry=*/false);
    EXPECT_TRUE(none->Registrations("KxWaveEffects").empty());
}

TEST(WaveEffects, WaveMatchesTheOracle) {
    auto h = WaveHost();
    {
        // 256 x 1024 is split over threads; the small ones run on the calling thread.
        struct Size {
            int w, ht;
        };
        const double inf = std::numeric_limits<double>::infinity();
        // The three sizes cover a split run and two sizes run on the calling thread, including odd
        // widths and heights.
        for (Size sz : {Size{256, 1024}, Size{7, 3}, Size{130, 129}}) {
            Ref src(*h, RandomPicture(*h, sz.w, sz.ht, 11));
            for (double waves :
                 {0.0, 0.5, -3.7, 25.0, 300.0, 1e12, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
                SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.ht << " waves " << waves);
                const uint32_t back = 0x7F123456;  // the top byte is ignored
                // The block ends before EXPECT_HOST_CLEAN, so every Ref made inside is out of
                // scope by the time live objects are counted.
                Ref out(*h, h->CallModule("WaveModule", kWave, src.get(), waves, back, nullptr, nullptr));
                ExpectPixels(*h, out, src, nullptr,
                             [&](int x, int y) { return WaveOracle(*h, src, x, y, waves, back); });
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// With x = y = 0, sin gives 0 and cos gives 1, so the sample is row trunc(waves) of column 0. Both
// 0.999 and -0.999 truncate to 0 and keep the pixel, where a floor would send -0.999 to row -1;
// ±1.0 leave the picture and yield Word(0xABCDEF) = 0xFFABCDEF.
TEST(WaveEffects, WaveTruncatesTowardZeroAtTheEdges) {
    auto h = WaveHost();
    {
        // A 1x1 picture: sx = 0, sy = trunc(waves); inside only while |waves| < 1.
        Ref src(*h, FilledPicture(*h, 1, 1, 0xFF102030));
        struct Case {
            double waves;
            uint32_t want;
        };
        for (Case c : {Case{0.5, 0xFF102030}, Case{-0.5, 0xFF102030}, Case{-0.999, 0xFF102030}, Case{-1.0, 0xFFABCDEF},
                       Case{1.0, 0xFFABCDEF}, Case{0.999, 0xFF102030}}) {
            Ref out(*h, h->CallModule("WaveModule", kWave, src.get(), c.waves, 0xABCDEFu, nullptr, nullptr));
            ASSERT_TRUE(out);
            EXPECT_EQ(PixelWord(*h, out, 0, 0), c.want) << c.waves;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, PixelateMatchesTheOracle) {
    auto h = WaveHost();
    {
        Ref src(*h, RandomPicture(*h, 300, 700, 5));
        // The sizes cover 1, which copies every pixel, the values around the width of 300, and
        // sizes past both dimensions up to the largest 32-bit value, which the oracle narrows to
        // int32_t.
        for (int64_t size : {1, 2, 3, 4, 7, 16, 299, 300, 301, 5000, 0x7FFFFFFF}) {
            for (bool grid : {false, true}) {
                SCOPED_TRACE(testing::Message() << "size " << size << " grid " << grid);
                const uint32_t gridColor = 0xEE00FF00;
                Ref out(*h,
                        h->CallModule("PixelateModule", kPixelate, src.get(), size, grid, gridColor, nullptr, nullptr));
                ExpectPixels(*h, out, src, nullptr, [&](int x, int y) {
                    return PixelateOracle(*h, src, x, y, static_cast<int32_t>(size), grid, gridColor);
                });
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, PixelateBlocksAndGridLines) {
    auto h = WaveHost();
    {
        Ref src(*h, RandomPicture(*h, 10, 12, 3));
        Ref plain(*h, h->CallModule("PixelateModule", kPixelate, src.get(), 4, false, 0u, nullptr, nullptr));
        Ref grid(*h, h->CallModule("PixelateModule", kPixelate, src.get(), 4, true, 0xFF0000u, nullptr, nullptr));
        ASSERT_TRUE(plain && grid);
        // Column block starts for size 4; the last block holds only columns 8 and 9.
        const int blockOf[10] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 10; ++x) {
                EXPECT_EQ(PixelWord(*h, plain, x, y), Word(PixelWord(*h, src, blockOf[x], y / 4 * 4))) << x << "," << y;
                // Lines fall at columns 3 and 7 but not 9, because block 8..11 ends past the edge;
                // rows 3, 7 and 11 are lines because the height of 12 is a multiple of 4. Grid
                // colour 0xFF0000 becomes 0xFFFF0000 through Word.
                bool line = x == 3 || x == 7 || y % 4 == 3;
                if (line)
                    EXPECT_EQ(PixelWord(*h, grid, x, y), 0xFFFF0000u) << x << "," << y;
                else
                    EXPECT_EQ(PixelWord(*h, grid, x, y), PixelWord(*h, plain, x, y)) << x << "," << y;
            }
        // A size equal to the width puts a grid line in the last column.
        Ref wide(*h, h->CallModule("PixelateModule", kPixelate, src.get(), 10, true, 0xFF0000u, nullptr, nullptr));
        // With size 10, x = 9 equals s - 1, so it becomes a grid line, while x = 8 still copies
        // (0, 0).
        EXPECT_EQ(PixelWord(*h, wide, 9, 0), 0xFFFF0000u);
        EXPECT_EQ(PixelWord(*h, wide, 8, 0), Word(PixelWord(*h, src, 0, 0)));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, PixelateRefusesSizesBelowOne) {
    auto h = WaveHost();
    {
        Ref src(*h, RandomPicture(*h, 8, 8, 1));
        // Passed as the progress object so the test can show that a refused size makes no call at
        // all.
        ProgressRecorder progress(*h);
        // 2^32 is 0 as a 32-bit value; 2^32 + 3 is 3.
        for (int64_t size : {int64_t{0}, int64_t{-1}, int64_t{-4}, int64_t{1} << 32, int64_t{-1} << 31})
            EXPECT_TRUE(
                h->CallModule("PixelateModule", kPixelate, src.get(), size, true, 0u, nullptr, progress.object())
                    .IsNil())
                << size;
        EXPECT_TRUE(progress.calls().empty());
        // Only the low 32 bits of the size count: 2^32 + 3 acts as 3, while 2^32 (0) and -2^31
        // (the smallest int32) are refused above.
        Ref three(*h, h->CallModule("PixelateModule", kPixelate, src.get(), (int64_t{1} << 32) + 3, false, 0u, nullptr,
                                    nullptr));
        ExpectPixels(*h, three, src, nullptr, [&](int x, int y) { return PixelateOracle(*h, src, x, y, 3, false, 0); });
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, MaskBlendsTheSourceBackIn) {
    auto h = WaveHost();
    {
        Ref src(*h, RandomPicture(*h, 260, 300, 7));
        // Wider and taller than the source, with black and white pixels among
        // random ones; once 32 and once 24 bits deep.
        for (int depth : {32, 24}) {
            // The mask is larger than the source in both directions; only its top-left 260-by-300
            // area lines up with the source.
            Ref mask(*h, RandomPicture(*h, 263, 310, 8, depth, /*blackWhite=*/true));
            SCOPED_TRACE(depth);
            Ref wave(*h, h->CallModule("WaveModule", kWave, src.get(), 9.5, 0x00FF00u, mask.get(), nullptr));
            ExpectPixels(*h, wave, src, mask, [&](int x, int y) { return WaveOracle(*h, src, x, y, 9.5, 0x00FF00); });
            Ref pix(*h, h->CallModule("PixelateModule", kPixelate, src.get(), 6, true, 0x0000FFu, mask.get(), nullptr));
            ExpectPixels(*h, pix, src, mask,
                         [&](int x, int y) { return PixelateOracle(*h, src, x, y, 6, true, 0x0000FF); });
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// Solid masks with hand-checked results: black leaves the effect word unchanged.
TEST(WaveEffects, BlackWhiteAndRedMasks) {
    auto h = WaveHost();
    {
        Ref src(*h, RandomPicture(*h, 20, 20, 9));
        Ref plain(*h, h->CallModule("WaveModule", kWave, src.get(), 4.0, 0u, nullptr, nullptr));
        Ref black(*h, FilledPicture(*h, 20, 20, 0xFF000000));
        Ref white(*h, FilledPicture(*h, 20, 20, 0xFFFFFFFF));
        Ref red(*h, FilledPicture(*h, 20, 20, 0xFFFF0000));
        Ref throughBlack(*h, h->CallModule("WaveModule", kWave, src.get(), 4.0, 0u, black.get(), nullptr));
        Ref throughWhite(*h, h->CallModule("WaveModule", kWave, src.get(), 4.0, 0u, white.get(), nullptr));
        Ref throughRed(*h, h->CallModule("WaveModule", kWave, src.get(), 4.0, 0u, red.get(), nullptr));
        ASSERT_TRUE(plain && throughBlack && throughWhite && throughRed);
        auto ch = [](uint32_t v, int shift) { return (v >> shift) & 255; };
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                uint32_t s = PixelWord(*h, src, x, y), e = PixelWord(*h, plain, x, y);
                EXPECT_EQ(PixelWord(*h, throughBlack, x, y), e);
                uint32_t w = PixelWord(*h, throughWhite, x, y), r = PixelWord(*h, throughRed, x, y);
                for (int shift : {0, 8, 16}) {
                    // White gives s * 255 >> 8: one less than the source above 0.
                    EXPECT_EQ(ch(w, shift), ch(s, shift) * 255 >> 8);
                    // With the red mask, m is 255 for red and 0 for green and blue. Red becomes
                    // s·255 >> 8, and the others become e·255 >> 8, so even an untouched channel
                    // loses one above zero: e = 100 gives 99.
                    uint32_t want = shift == 16 ? ch(s, shift) * 255 >> 8 : ch(e, shift) * 255 >> 8;
                    EXPECT_EQ(ch(r, shift), want);
                }
            }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, ProgressCadenceOnTheCallingThread) {
    auto h = WaveHost();
    using Calls = std::vector<ProgressRecorder::Call>;
    {
        ProgressRecorder progress(*h);
        Ref src(*h, RandomPicture(*h, 5, 100, 1));
        Ref wave(*h, h->CallModule("WaveModule", kWave, src.get(), 2.0, 0u, nullptr, progress.object()));
        // Wave reports every 40 rows and then a closing (total, total) call: 0, 40 and 80, then
        // 100.
        EXPECT_EQ(progress.calls(), (Calls{{0, 100}, {40, 100}, {80, 100}, {100, 100}}));

        progress.clear();
        Ref small(*h, RandomPicture(*h, 5, 50, 1));
        Ref pix(*h, h->CallModule("PixelateModule", kPixelate, small.get(), 3, false, 0u, nullptr, progress.object()));
        // Pixelate reports every 20 rows: 0, 20 and 40, then the closing 50.
        EXPECT_EQ(progress.calls(), (Calls{{0, 50}, {20, 50}, {40, 50}, {50, 50}}));

        // A picture large enough to be split over threads reports the same
        // sequence, every call on the calling thread.
        Ref large(*h, RandomPicture(*h, 256, 1001, 2));
        // The interval also picks the effect: 40 runs Wave and 20 runs Pixelate, matching each
        // effect's cadence.
        for (int interval : {40, 20}) {
            progress.clear();
            Ref out(*h, interval == 40
                            ? h->CallModule("WaveModule", kWave, large.get(), 2.0, 0u, nullptr, progress.object())
                            : h->CallModule("PixelateModule", kPixelate, large.get(), 3, false, 0u, nullptr,
                                            progress.object()));
            Calls want;
            for (int y = 0; y < 1001; y += interval) want.emplace_back(y, 1001);
            want.emplace_back(1001, 1001);
            EXPECT_EQ(progress.calls(), want);
            EXPECT_TRUE(progress.allOnCallingThread());
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, UnsuitableSourcesAndMasks) {
    auto h = WaveHost();
    {
        ProgressRecorder progress(*h);
        using Effect = std::function<Ref(REALobject src, REALobject mask)>;
        const Effect effects[] = {
            [&](REALobject s, REALobject m) {
                return Ref(*h, h->CallModule("WaveModule", kWave, s, 3.0, 0u, m, progress.object()));
            },
            [&](REALobject s, REALobject m) {
                return Ref(*h, h->CallModule("PixelateModule", kPixelate, s, 3, true, 0u, m, progress.object()));
            },
        };
        Ref src(*h, RandomPicture(*h, 16, 16, 4));
        // Made as a bare instance without the picture construction step, so it has no surface to
        // lock.
        Ref unbuilt(*h, h->NewInstance("Picture"));  // never constructed: cannot be locked
        Ref deep24(*h, RandomPicture(*h, 16, 16, 4, 24));
        Ref narrow(*h, FilledPicture(*h, 15, 16, 0xFF000000));
        Ref low(*h, FilledPicture(*h, 16, 15, 0xFF000000));
        Ref shallow(*h, kxhost::NewPicture(*h, 16, 16, 16));
        for (const Effect& run : effects) {
            // No usable source, or a mask that cannot be locked, is too small
            // or of another depth: nil, no progress.
            progress.clear();
            EXPECT_FALSE(run(nullptr, nullptr));
            EXPECT_FALSE(run(unbuilt, nullptr));
            // A 24-bit source is refused, although MaskBlendsTheSourceBackIn accepts a 24-bit
            // mask.
            EXPECT_FALSE(run(deep24, nullptr));
            // Each mask is either unlockable, one pixel too narrow, one pixel too short, or 16
            // bits deep.
            for (REALobject m : {unbuilt.get(), narrow.get(), low.get(), shallow.get()}) EXPECT_FALSE(run(src, m));
            // Progress stays silent for every refused call, not just the first.
            EXPECT_TRUE(progress.calls().empty());
        }
        // An object without an OnProgress method silences progress only; a
        // picture with an alpha channel is 32 bits deep too.
        Ref silent(*h, h->CallModule("WaveModule", kWave, src.get(), 3.0, 0u, nullptr, src.get()));
        EXPECT_TRUE(silent);
        Ref alpha(*h, kxhost::NewAlphaPicture(*h, 4, 4));
        Ref fromAlpha(*h, h->CallModule("WaveModule", kWave, alpha.get(), 0.0, 0u, nullptr, nullptr));
        EXPECT_TRUE(fromAlpha);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(WaveEffects, ResultThatCannotBeCreatedGivesNil) {
    // Without "CreateInstance" no result picture can be made.
    kxhost::HostOptions options;
    // This host lacks the CreateInstance entry, so no result picture can be created.
    options.withoutEntries = {"CreateInstance"};
    Host h(options);
    ASSERT_TRUE(h.Load("KxStreamInterfaces"));
    ASSERT_TRUE(h.Load("KxWaveEffects"));
    {
        Ref src(h, RandomPicture(h, 8, 8, 1));
        Ref mask(h, FilledPicture(h, 8, 8, 0xFFFFFFFF));
        EXPECT_TRUE(h.CallModule("WaveModule", kWave, src.get(), 1.0, 0u, mask.get(), nullptr).IsNil());
        EXPECT_TRUE(h.CallModule("PixelateModule", kPixelate, src.get(), 2, false, 0u, mask.get(), nullptr).IsNil());
    }
    // Checks that the failed calls with a mask left no picture lock open and no object alive.
    EXPECT_HOST_CLEAN(h);
}
