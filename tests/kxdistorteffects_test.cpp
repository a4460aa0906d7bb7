// SurfaceWave and Twirl through the host, checked byte for byte against
// per-pixel oracles written straight from the effect rules.
#include <cmath>
#include <functional>
#include <limits>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::FilledPicture;
using kxtest::MaskMix;
using kxtest::NoisePicture;
using kxtest::PixelWord;
using kxtest::ProgressRecorder;

namespace {

// Module methods are found by their full declaration text, so these strings must equal the
// registered ones byte for byte.
constexpr const char* kSurfaceWave =
    "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) as Picture";
constexpr const char* kTwirl =
    "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as Picture";
constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The effects take an IProgressHandler argument, so the plug-in that declares that interface is
// loaded first.
std::unique_ptr<Host> DistortHost() { return kxtest::MakeHost({"KxStreamInterfaces", "KxDistortEffects"}); }

// Ref takes over the returned picture and releases it when it goes out of scope. Mask and progress
// default to nil.
Ref CallSurfaceWave(Host& h, REALobject src, double waves, REALobject mask = nullptr, REALobject progress = nullptr) {
    return Ref(h, h.CallModule("SurfaceWaveModule", kSurfaceWave, src, waves, mask, progress));
}

Ref CallTwirl(Host& h, REALobject src, double angle, REALobject mask = nullptr, REALobject progress = nullptr) {
    return Ref(h, h.CallModule("TwirlModule", kTwirl, src, angle, mask, progress));
}

using kxtest::Height;
using kxtest::Width;

// The twirl of pixel (x, y), through the mask word when one is given.
uint32_t TwirlOracle(Host& h, REALobject src, int x, int y, double angle, const uint32_t* mask) {
    const int w = Width(h, src), ht = Height(h, src);
    // Degrees to radians. 1e308 degrees times pi overflows to infinity here.
    const double a = (angle * kPi) / 180;
    const double cx = w * 0.5, cy = ht * 0.5;
    double sX = 1, sY = 1;
    // Scales the shorter axis up so that the inscribed ellipse becomes a circle of radius R. On 97
    // x 41, cx is 48.5 and cy is 20.5, so sY is 48.5 / 20.5, about 2.37, and R is 48.5.
    if (cy > cx) sX = cy / cx;
    if (cx > cy) sY = cx / cy;
    const double R = std::max(cx, cy);
    const double dx = (x - cx) * sX, dy = (y - cy) * sY, q = dx * dx + dy * dy;
    const uint32_t here = PixelWord(h, src, x, y);
    // Pixels on or outside the circle come back unchanged, all four bytes, whether or not a mask
    // is given.
    if (q >= R * R) return here;
    // t runs from 1 at the centre to 0 at the rim, and the turn is a·t², so the centre turns by
    // the full angle and the rim not at all. At 90 degrees the centre turns by π/2.
    const double t = 1 - std::sqrt(q) / R, theta = (a * t) * t;
    const double s = std::sin(theta), c = std::cos(theta);
    // Rotates the stretched offset, undoes the stretch, and moves it back to picture coordinates.
    const double sx = (dx * c - dy * s) / sX + cx, sy = (dy * c + dx * s) / sY + cy;
    uint32_t out = 0;
    // An infinite or NaN angle makes sin and cos NaN, so sx and sy are NaN and the pixel becomes
    // 0.
    if (!std::isnan(sx) && !std::isnan(sy)) {  // else no neighbour at all: 0
        // trunc and fmod round toward zero, so a negative position gets a negative fraction too.
        // The oracle follows that rule rather than using floor.
        const double ix = std::trunc(sx), iy = std::trunc(sy), fx = std::fmod(sx, 1), fy = std::fmod(sy, 1);
        auto at = [&](double px, double py) -> uint32_t {
            // A neighbour outside the picture counts as 0 in all four bytes, which is why samples
            // near the right and bottom edges come out darker.
            return px >= 0 && px < w && py >= 0 && py < ht ? PixelWord(h, src, int(px), int(py)) : 0;
        };
        const uint32_t p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
        // All four bytes, alpha included, are interpolated separately and truncated, not rounded.
        for (int shift = 0; shift < 32; shift += 8) {
            auto b = [&](uint32_t p) { return double((p >> shift) & 255); };
            double v = (b(p00) * (1 - fx) + b(p10) * fx) * (1 - fy) + (b(p01) * (1 - fx) + b(p11) * fx) * fy;
            out |= uint32_t(std::trunc(v)) << shift;
        }
    }
    // With a mask, MaskMix combines the effect's word, the untouched source word and the mask word
    // into the final pixel.
    return mask ? MaskMix(out, here, *mask) : out;
}

// The surface wave of pixel (x, y), through the mask word when one is given;
// the fourth byte is the new picture's (255 from this host).
uint32_t SurfaceWaveOracle(Host& h, REALobject src, int x, int y, double waves, const uint32_t* mask) {
    const int w = Width(h, src), ht = Height(h, src);
    // Sine or cosine of a whole number of degrees; callers pass indexes 0 to 359.
    auto table = [](int i, bool sine) {
        double angle = (i * kPi) / 180;
        return sine ? std::sin(angle) : std::cos(angle);
    };
    // rmax is half the diagonal: about 45.25 on 64 x 64.
    const double cx = w * 0.5, cy = ht * 0.5, rmax = std::sqrt(cy * cy + cx * cx);
    // The phase grows by freq degrees per unit of radius, so the distance rmax covers `waves` full
    // turns; amp is the largest displacement. With waves 0, freq is 0 and amp is infinite.
    const double freq = 360 * waves / rmax, amp = rmax / waves;
    const double dx = x - cx, dy = y - cy;
    // atan2 takes dx first, so the angle is measured from the +y axis toward +x; negative results
    // are moved into 0 to 360.
    double deg = std::atan2(dx, dy) / kPi * 180;
    if (deg < 0) deg += 360;
    const double phase = std::sqrt(dx * dx + dy * dy) * freq;
    // The phase wraps onto 0 ... 359 like an angle; not finite: entry 0.
    double k = std::isfinite(phase) ? std::fmod(std::trunc(phase), 360) : 0;
    // fmod keeps the sign, so a negative phase from negative waves wraps upward: a phase of -725
    // gives -5, then 355.
    if (k < 0) k += 360;
    // With waves 0 the phase is 0, sin is 0 and amp is infinite, so d is NaN; the target below is
    // then NaN and the pixel keeps its source colour.
    const double d = table(int(k), true) * amp;
    // The % 360 turns a deg that rounded up to exactly 360 back into index 0.
    const int j = int(std::trunc(deg)) % 360;
    // The source pixel is pushed by d along direction j, and the position is truncated toward
    // zero.
    const double fx = std::trunc(table(j, false) * d + x), fy = std::trunc(table(j, true) * d + y);
    const uint32_t here = PixelWord(h, src, x, y);
    // Written negated so that NaN positions also land here: outside the picture, the pixel keeps
    // the source colour with alpha 255.
    if (!(fx >= 0 && fx < w && fy >= 0 && fy < ht)) return 0xFF000000u | (here & 0xFFFFFF);
    const uint32_t there = PixelWord(h, src, int(fx), int(fy));
    uint32_t out = 0xFF000000u;
    // Each colour byte is the floor of the mean of here and there; alpha is always 255 in the new
    // picture.
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((here >> shift) & 255) + ((there >> shift) & 255)) >> 1) << shift;
    return mask ? MaskMix(out, here, *mask) : out;
}

using Oracle = std::function<uint32_t(int x, int y, const uint32_t* mask)>;

// Compares every pixel of `result` with the oracle; reports the first difference.
void ExpectPixels(Host& h, REALobject result, REALobject src, REALobject mask, const Oracle& oracle) {
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on.
    ASSERT_TRUE(result);
    const int w = Width(h, src), ht = Height(h, src);
    ASSERT_EQ(Width(h, result), w);
    ASSERT_EQ(Height(h, result), ht);
    // Results are always 32-bit, even from 24-bit sources.
    EXPECT_EQ(kxhost::Picture(h, result)->depth, 32);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            // The mask is read at source coordinates, so a mask larger than the source is used
            // only where the source has pixels.
            uint32_t m = mask ? PixelWord(h, mask, x, y) : 0;
            uint32_t want = oracle(x, y, mask ? &m : nullptr), got = PixelWord(h, result, x, y);
            if (got != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << got << " want " << want;
                // Stopping at the first mismatch keeps the log to one line per case instead of one
                // per pixel.
                return;
            }
        }
}

struct Size {
    int w, ht;
};
// Square, wide, tall, tiny, and one split over threads.
const Size kSizes[] = {{64, 64}, {97, 41}, {33, 80}, {1, 1}, {2, 3}, {320, 260}};

}  // namespace

TEST(DistortEffects, RegistersBothModulesInOrder) {
    auto h = DistortHost();
    EXPECT_EQ(h->Registrations("KxDistortEffects"),
              (std::vector<std::string>{"module SurfaceWaveModule", "module TwirlModule"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    // 2010.5 is below the gate of this plug-in, which then registers nothing.
    auto old = kxtest::MakeHost({"KxDistortEffects"}, 2010.5);
    EXPECT_TRUE(old->Registrations("KxDistortEffects").empty());
}

TEST(DistortEffects, TwirlMatchesTheOracle) {
    auto h = DistortHost();
    {
        // 1e308 degrees overflows to infinite radians.
        for (Size sz : kSizes) {
            // A fixed noise seed for each size, so a failure repeats on every run.
            Ref src(*h, NoisePicture(*h, sz.w, sz.ht, 11));
            // Besides ordinary angles: a full turn of 720, 1e6 where sin and cos of large
            // arguments matter, the overflow to infinity, both infinities and NaN.
            for (double angle : {0.0, 45.0, -123.4, 720.0, 1e6, 1e308, kInf, -kInf, kNaN}) {
                SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.ht << " angle " << angle);
                Ref out = CallTwirl(*h, src, angle);
                ExpectPixels(*h, out, src, nullptr,
                             [&](int x, int y, const uint32_t* m) { return TwirlOracle(*h, src, x, y, angle, m); });
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, TwirlKeepsWhatLiesOutsideTheEllipse) {
    auto h = DistortHost();
    {
        Ref src(*h, NoisePicture(*h, 40, 40, 3));
        // Angle 0 gives theta 0, sin 0 and cos 1: each sample lands exactly on its own pixel with
        // fraction 0, so all four bytes survive.
        Ref same = CallTwirl(*h, src, 0.0);
        Ref turned = CallTwirl(*h, src, 200.0);
        Ref undefined = CallTwirl(*h, src, kInf);
        ASSERT_TRUE(same && turned && undefined);
        int zeros = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t s = PixelWord(*h, src, x, y);
                // Angle 0 on a square picture gives the source back, all four bytes.
                EXPECT_EQ(PixelWord(*h, same, x, y), s) << x << "," << y;
                // The left column, the top row and the corners lie on or outside
                // the circle.
                if (x == 0 || y == 0 || (x == 39 && y == 39)) {
                    // On 40 x 40, cx, cy and R are all 20. x = 0 gives dx = -20, so q is at least
                    // 400 = R². At (39, 39), q is 19² + 19² = 722.
                    EXPECT_EQ(PixelWord(*h, turned, x, y), s) << x << "," << y;
                    EXPECT_EQ(PixelWord(*h, undefined, x, y), s) << x << "," << y;
                }
                // The circle of radius 20 covers about π·400, or 1257, pixels, all of which become
                // 0 at an infinite angle; hence the bound of 1000.
                zeros += PixelWord(*h, undefined, x, y) == 0;
            }
        // (39, 0) has dy = -20, so it lies on or outside the circle like the other corners.
        EXPECT_EQ(PixelWord(*h, turned, 39, 0), PixelWord(*h, src, 39, 0));
        EXPECT_EQ(PixelWord(*h, turned, 0, 39), PixelWord(*h, src, 0, 39));
        // An infinite angle has no rotation: every pixel inside the circle is 0.
        EXPECT_GT(zeros, 1000);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, TwirlDarkensTowardsTheRightAndBottomEdges) {
    auto h = DistortHost();
    {
        // All four bytes 255: a sample that reaches past the last column or row
        // mixes in 0, alpha included.
        Ref src(*h, FilledPicture(*h, 50, 50, 0xFFFFFFFF));
        // 90 degrees turns the centre by a quarter turn.
        Ref out = CallTwirl(*h, src, 90.0);
        ASSERT_TRUE(out);
        int darker = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                const uint32_t v = PixelWord(*h, out, x, y);
                // Untouched white pixels are skipped; only blended ones are checked.
                if (v == 0xFFFFFFFF) continue;
                ++darker;
                const uint32_t b = v & 255;
                EXPECT_EQ(v, b * 0x01010101u) << x << "," << y;  // all four bytes alike
                // A quarter turn at the centre falling to none at the rim: what
                // samples the right or bottom edge lies near the rim.
                EXPECT_GT((x - 25) * (x - 25) + (y - 25) * (y - 25), 15 * 15) << x << "," << y;
            }
        // At least one sample must have reached past the last column or row.
        EXPECT_GT(darker, 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, SurfaceWaveMatchesTheOracle) {
    auto h = DistortHost();
    {
        // Negative, tiny and huge waves move the phase index far outside
        // 0 ... 359 and the displacement beyond any integer.
        for (Size sz : kSizes) {
            Ref src(*h, NoisePicture(*h, sz.w, sz.ht, 12));
            for (double waves : {1.0, 3.5, 12.0, -2.25, 1e-5, 1e-300, 1e300, -1e300, 0.0, kInf, -kInf, kNaN}) {
                SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.ht << " waves " << waves);
                // Without a mask and a progress handler, only the effect rule itself is checked
                // against the oracle.
                Ref out = CallSurfaceWave(*h, src, waves);
                ExpectPixels(*h, out, src, nullptr, [&](int x, int y, const uint32_t* m) {
                    return SurfaceWaveOracle(*h, src, x, y, waves, m);
                });
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, SurfaceWaveCentreAndWavesZeroKeepTheSource) {
    auto h = DistortHost();
    {
        Ref src(*h, NoisePicture(*h, 30, 20, 5));
        // Waves 0 gives a NaN displacement, so every pixel keeps its source colour.
        Ref zero = CallSurfaceWave(*h, src, 0.0);
        Ref waved = CallSurfaceWave(*h, src, 7.0);
        ASSERT_TRUE(zero && waved);
        // Red, green, blue of the source; the fourth byte the new picture's.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                EXPECT_EQ(PixelWord(*h, zero, x, y), 0xFF000000u | (PixelWord(*h, src, x, y) & 0xFFFFFF));
        // (15, 10) is the exact centre of 30 x 20: the phase is 0, so d is 0 and the pixel
        // averages with itself, keeping its colour bytes.
        EXPECT_EQ(PixelWord(*h, waved, 15, 10), 0xFF000000u | (PixelWord(*h, src, 15, 10) & 0xFFFFFF));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, MaskBlendsTheSourceBackIn) {
    auto h = DistortHost();
    {
        Ref src(*h, NoisePicture(*h, 300, 240, 7));
        // Larger than the source, with black and white pixels among random ones.
        for (int depth : {32, 24}) {
            SCOPED_TRACE(depth);
            // 303 x 250 is larger than the 300 x 240 source.
            Ref mask(*h, NoisePicture(*h, 303, 250, 8, depth, /*blackWhite=*/true));
            Ref twirl = CallTwirl(*h, src, 150.0, mask);
            ExpectPixels(*h, twirl, src, mask,
                         [&](int x, int y, const uint32_t* m) { return TwirlOracle(*h, src, x, y, 150.0, m); });
            Ref wave = CallSurfaceWave(*h, src, 6.0, mask);
            ExpectPixels(*h, wave, src, mask,
                         [&](int x, int y, const uint32_t* m) { return SurfaceWaveOracle(*h, src, x, y, 6.0, m); });
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, ProgressEveryTwentyRowsOnTheCallingThread) {
    auto h = DistortHost();
    using Calls = std::vector<ProgressRecorder::Call>;
    {
        ProgressRecorder progress(*h);
        Ref small(*h, NoisePicture(*h, 7, 45, 1));
        Ref large(*h, NoisePicture(*h, 256, 1001, 2));  // split over threads
        Calls wantLarge;
        // Rows 0, 20, ... 1000 are reported, then a final report of 1001 of 1001.
        for (int y = 0; y < 1001; y += 20) wantLarge.emplace_back(y, 1001);
        wantLarge.emplace_back(1001, 1001);
        for (bool twirl : {false, true}) {
            auto run = [&](REALobject src) {
                return twirl ? CallTwirl(*h, src, 30.0, nullptr, progress.object())
                             : CallSurfaceWave(*h, src, 3.0, nullptr, progress.object());
            };
            progress.clear();
            EXPECT_TRUE(run(small));
            // 45 rows: rows 0, 20 and 40, then the total.
            EXPECT_EQ(progress.calls(), (Calls{{0, 45}, {20, 45}, {40, 45}, {45, 45}}));
            progress.clear();
            EXPECT_TRUE(run(large));
            EXPECT_EQ(progress.calls(), wantLarge);
            // Even when rows are split over threads, every report reaches the handler on the
            // calling thread.
            EXPECT_TRUE(progress.allOnCallingThread());
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, UnsuitableSourcesAndMasksGiveNil) {
    auto h = DistortHost();
    {
        ProgressRecorder progress(*h);
        Ref src(*h, NoisePicture(*h, 16, 16, 4));
        // NewInstance without a constructor gives a picture that exists but has no pixels to lock.
        Ref unbuilt(*h, h->NewInstance("Picture"));  // never constructed: cannot be locked
        // Depth 16 is refused.
        Ref shallow(*h, kxhost::NewPicture(*h, 16, 16, 16));
        // Masks one column or one row smaller than the source are refused.
        Ref narrow(*h, FilledPicture(*h, 15, 16, 0xFF000000));
        Ref low(*h, FilledPicture(*h, 16, 15, 0xFF000000));
        for (bool twirl : {false, true}) {
            auto run = [&](REALobject s, REALobject m) {
                return twirl ? CallTwirl(*h, s, 30.0, m, progress.object())
                             : CallSurfaceWave(*h, s, 3.0, m, progress.object());
            };
            progress.clear();
            EXPECT_FALSE(run(nullptr, nullptr));
            EXPECT_FALSE(run(unbuilt, nullptr));
            EXPECT_FALSE(run(shallow, nullptr));
            for (REALobject m : {unbuilt.get(), shallow.get(), narrow.get(), low.get()}) EXPECT_FALSE(run(src, m));
            // Every refusal comes before the first progress report.
            EXPECT_TRUE(progress.calls().empty());
            // A 24-bit source is held in 4 bytes a pixel as well.
            Ref deep24(*h, NoisePicture(*h, 16, 16, 4, 24));
            // A 24-bit source is accepted and gives a result.
            EXPECT_TRUE(run(deep24, nullptr));
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(DistortEffects, ResultThatCannotBeCreatedGivesNil) {
    kxhost::HostOptions options;
    // Without the CreateInstance entry the plug-in cannot make the result picture.
    options.withoutEntries = {"CreateInstance"};
    Host h(options);
    // Loaded in dependency order: the progress interface first.
    ASSERT_TRUE(h.Load("KxStreamInterfaces"));
    ASSERT_TRUE(h.Load("KxDistortEffects"));
    {
        Ref src(h, NoisePicture(h, 8, 8, 1));
        EXPECT_FALSE(CallTwirl(h, src, 10.0));
        EXPECT_FALSE(CallSurfaceWave(h, src, 2.0));
    }
    EXPECT_HOST_CLEAN(h);
}
