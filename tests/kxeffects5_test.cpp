// BarrelDistortion through the host and through the accessors the library
// exports by name, checked byte for byte against a per-pixel oracle written
// straight from the effect rules.
#include <cmath>
#include <limits>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::FilledPicture;
using kxtest::NoisePicture;
using kxtest::PixelWord;
using kxtest::ProgressRecorder;

namespace {

// Method signature the host uses to find the effect's apply call, which takes a source picture and
// a progress handler that may be nil.
constexpr const char* kApply = "ApplyEffect(src as Picture, progress as IProgressHandler) as Picture";
constexpr double kInf = std::numeric_limits<double>::infinity();

using GetMatrix = double (*)(REALobject, RBInteger, RBInteger);
using SetMatrix = void (*)(REALobject, RBInteger, RBInteger, double);
using GetDouble = double (*)(REALobject, RBInteger);
using SetDouble = void (*)(REALobject, RBInteger, double);

// Each test builds its own host with both libraries loaded, so settings and leaks never carry over
// between tests; the bare host further down loads the same two by hand.
std::unique_ptr<Host> BarrelHost() { return kxtest::MakeHost({"KxStreamInterfaces", "KxEffects5"}); }

template <class F>
F Export(Host& h, const char* name) {
    // A symbol missing from KxEffects5 is reported as a nonfatal failure, and the test then
    // continues with a null function pointer.
    void* f = h.Symbol("KxEffects5", name);
    EXPECT_TRUE(f) << name;
    return reinterpret_cast<F>(f);
}

using kxtest::Height;
using kxtest::Width;

// Mirrors the effect's settings: m is row-major (index i is row i / 3, column i % 3, as Configure
// and the accessors use it), and the defaults are the values Reset restores, as RegistersAndResets
// checks.
struct Barrel {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double distortion = 0;
    bool interpolate = true;
    uint32_t backColor = 0xFFFFFFFF;
};

// Writes the settings into a BarrelDistortion: the matrix through the
// exported setter, the rest through the properties.
void Configure(Host& h, REALobject effect, const Barrel& b) {
    auto set = Export<SetMatrix>(h, "BarrelDistortion_SetMatrixValue");
    for (int i = 0; i < 9; ++i) set(effect, i / 3, i % 3, b.m[i]);
    h.Set(effect, "Distortion", b.distortion);
    h.Set(effect, "Interpolate", b.interpolate);
    h.Set(effect, "BackColor", b.backColor);
}

// Result pixel (x, y) of the barrel distortion.
uint32_t BarrelOracle(Host& h, REALobject src, int x, int y, const Barrel& b) {
    const int w = Width(h, src), ht = Height(h, src);
    // The halves come from integer division before conversion, so a width of 97 gives cx = 48, not
    // 48.5, and a width of 1 gives cx = 0, which turns nx into an infinity or NaN that the
    // finiteness check below turns into the back pixel.
    const double cx = w / 2, cy = ht / 2, D = b.distortion;
    const double* m = b.m;
    const double ny = (y - cy) / cy, nx = (x - cx) / cx;
    // Radial scale: at the centre k = 1 / (D + 1), and at a corner (nx = ny = 1) with D = 0.35, k
    // = 1.7 / 1.35 ≈ 1.26; D = -1 divides by zero.
    const double k = ((nx * nx + ny * ny) * D + 1) / (D + 1);
    const double u = nx * k, v = ny * k;
    // Row 0 of m weights u, row 1 weights v, row 2 is the constant term, and column 2 forms the
    // projective divisor; with the identity, wp = 1 and sx = (u + 1) * cx, so u = 0 lands on cx.
    const double wp = m[5] * v + m[2] * u + m[8];
    const double sx = ((m[3] * v + m[0] * u + m[6]) / wp + 1) * cx;
    const double sy = ((m[4] * v + m[1] * u + m[7]) / wp + 1) * cy;
    // BackColor 0xFF2040A0 yields 0x002040A0 here, which is what the degenerate cases expect.
    const uint32_t back = b.backColor & 0xFFFFFF;  // fourth byte 0
    if (!std::isfinite(sx) || !std::isfinite(sy)) return back;
    if (!b.interpolate) {
        // Nearest sampling accepts positions up to w - 1 inclusive; since sx is then non-negative,
        // trunc agrees with floor.
        if (sx > w - 1 || sy < 0 || sx < 0 || sy > ht - 1) return back;
        return PixelWord(h, src, int(std::trunc(sx)), int(std::trunc(sy)));
    }
    const double x0 = std::floor(sx), y0 = std::floor(sy);
    // fmod keeps the sign of sx, so the fraction is shifted into [0, 1): sx = -0.25 gives x0 = -1
    // and fx = 0.75, blending the back pixel with column 0 at weight 0.75.
    double fx = std::fmod(sx, 1), fy = std::fmod(sy, 1);
    if (fx < 0) fx += 1;
    if (fy < 0) fy += 1;
    auto at = [&](double px, double py) -> uint32_t {
        // The range test runs before the int conversion, so huge positions such as those from a
        // 1e-300 divisor are never converted; any neighbour outside the picture contributes the
        // back pixel.
        return px >= 0 && px <= w - 1 && py >= 0 && py <= ht - 1 ? PixelWord(h, src, int(px), int(py)) : back;
    };
    const uint32_t p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
    uint32_t out = 0;
    // Each of the four bytes, the top one included, is blended separately and truncated: p00 byte
    // 0 and p10 byte 255 with fx = 0.5 and fy = 0 give 127.
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](uint32_t p) { return double((p >> shift) & 255); };
        const double top = c(p00) + (c(p10) - c(p00)) * fx, bottom = c(p01) + (c(p11) - c(p01)) * fx;
        out |= uint32_t(std::trunc(top + (bottom - top) * fy)) << shift;
    }
    return out;
}

// Applies the settings to `src` and compares every pixel with the oracle.
void ExpectBarrel(Host& h, REALobject src, const Barrel& b) {
    // A fresh instance per call keeps one case's settings out of the next.
    Ref effect(h, h.NewInstance("BarrelDistortion"));
    Configure(h, effect, b);
    Ref out(h, h.Call(effect, kApply, src, nullptr));
    ASSERT_TRUE(out);
    const int w = Width(h, src), ht = Height(h, src);
    ASSERT_EQ(Width(h, out), w);
    ASSERT_EQ(Height(h, out), ht);
    // The result is 32 bits deep whatever the source depth, as UnsuitableSourcesGiveNil also
    // checks for a 24-bit source.
    EXPECT_EQ(kxhost::Picture(h, out)->depth, 32);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t want = BarrelOracle(h, src, x, y, b), got = PixelWord(h, out, x, y);
            // Only the first mismatching pixel is reported, so one bad case does not flood the
            // output.
            if (got != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << got << " want " << want;
                return;
            }
        }
}

}  // namespace

TEST(BarrelDistortion, RegistersAndResets) {
    auto h = BarrelHost();
    EXPECT_EQ(h->Registrations("KxEffects5"), (std::vector<std::string>{"class BarrelDistortion"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    // A host made with 2010.5 as its second argument gets no registrations from KxEffects5.
    EXPECT_TRUE(kxtest::MakeHost({"KxEffects5"}, 2010.5)->Registrations("KxEffects5").empty());
    {
        auto get = Export<GetMatrix>(*h, "BarrelDistortion_GetMatrixValue");
        auto expectReset = [&](REALobject e) {
            // i % 4 == 0 selects indices 0, 4 and 8, the diagonal of the identity.
            for (int i = 0; i < 9; ++i) EXPECT_EQ(get(e, i / 3, i % 3), i % 4 == 0 ? 1.0 : 0.0) << i;
            EXPECT_EQ(h->Get(e, "Distortion").Real(), 0.0);
            EXPECT_TRUE(h->Get(e, "Interpolate").Boolean());
            EXPECT_EQ(h->Get(e, "BackColor").Integer(), 0xFFFFFFFF);
            EXPECT_EQ(h->Get(e, "VerticalKeystone").Real(), 0.0);
            EXPECT_EQ(h->Get(e, "HorizontalKeystone").Real(), 0.0);
        };
        Ref made(*h, h->Construct("BarrelDistortion", "Constructor()"));
        ASSERT_TRUE(made);
        expectReset(made);
        Barrel changed;
        for (double& v : changed.m) v = 0.75;
        changed.distortion = 0.4;
        changed.interpolate = false;
        changed.backColor = 0x00123456;
        Configure(*h, made, changed);
        // BackColor reads back exactly as written, with no byte dropped; only rendering ignores
        // the top byte.
        EXPECT_EQ(h->Get(made, "BackColor").Integer(), 0x123456);
        EXPECT_FALSE(h->Get(made, "Interpolate").Boolean());
        h->Call(made, "Reset()");
        expectReset(made);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(BarrelDistortion, MatrixAccessorsAndKeystones) {
    auto h = BarrelHost();
    {
        Ref e(*h, h->NewInstance("BarrelDistortion"));
        auto get = Export<GetMatrix>(*h, "BarrelDistortion_GetMatrixValue");
        auto set = Export<SetMatrix>(*h, "BarrelDistortion_SetMatrixValue");
        struct Named {
            const char* name;
            int row, column;
        };
        double value = 2.5;
        // Each named accessor pair maps to one matrix cell; writing through one side and reading
        // through the other proves the mapping both ways, and the value grows by 1 per name so
        // that no two cells share a value.
        for (Named n : {Named{"HCompression", 0, 0}, Named{"VTrapezoid", 0, 1}, Named{"HTrapezoid", 1, 0},
                        Named{"VCompression", 1, 1}, Named{"HShift", 2, 0}, Named{"VShift", 2, 1},
                        Named{"Magnification", 2, 2}}) {
            SCOPED_TRACE(n.name);
            auto setter = Export<SetDouble>(*h, ("BarrelDistortio_set" + std::string(n.name)).c_str());
            auto getter = Export<GetDouble>(*h, ("BarrelDistortio_get" + std::string(n.name)).c_str());
            setter(e, 0, value);
            EXPECT_EQ(get(e, n.row, n.column), value);
            set(e, n.row, n.column, -value);
            EXPECT_EQ(getter(e, 0), -value);
            value += 1;
        }
        // Row and column outside 0 ... 2, as unsigned values: 0.0, and no change.
        double before[9];
        for (int i = 0; i < 9; ++i) before[i] = get(e, i / 3, i % 3);
        const RBInteger kMin = std::numeric_limits<RBInteger>::min();
        for (auto [row, column] : {std::pair<RBInteger, RBInteger>{3, 0}, {0, 3}, {-1, 0}, {0, -1}, {kMin, 1}}) {
            EXPECT_EQ(get(e, row, column), 0.0) << row << "," << column;
            set(e, row, column, 99.0);
        }
        // The 99.0 writes above must have left all nine cells as they were.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(get(e, i / 3, i % 3), before[i]) << i;

        // A keystone writes its perspective term and its shift and reads the
        // shift back; a later shift write overwrites what it reads.
        h->Set(e, "VerticalKeystone", 0.5);
        EXPECT_EQ(get(e, 1, 2), 0.5);
        EXPECT_EQ(get(e, 2, 1), 0.5);
        EXPECT_EQ(h->Get(e, "VerticalKeystone").Real(), 0.5);
        h->Set(e, "HorizontalKeystone", -0.25);
        EXPECT_EQ(get(e, 0, 2), -0.25);
        EXPECT_EQ(get(e, 2, 0), -0.25);
        EXPECT_EQ(h->Get(e, "HorizontalKeystone").Real(), -0.25);
        // VShift is cell (2, 1), the one VerticalKeystone reads, while cell (1, 2) keeps the 0.5
        // the keystone wrote.
        Export<SetDouble>(*h, "BarrelDistortio_setVShift")(e, 0, 3.0);
        EXPECT_EQ(h->Get(e, "VerticalKeystone").Real(), 3.0);
        EXPECT_EQ(get(e, 1, 2), 0.5);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(BarrelDistortion, ApplyMatchesTheOracle) {
    auto h = BarrelHost();
    {
        // Setting 0 stays the identity with no distortion; over five sizes and both interpolation
        // modes this gives 80 comparisons.
        std::vector<Barrel> settings(8);
        settings[1].distortion = 0.35;
        settings[2].distortion = -0.3;
        settings[3].m[5] = settings[3].m[7] = 0.3;   // vertical keystone
        settings[4].m[2] = settings[4].m[6] = -0.2;  // horizontal keystone
        // Aggregate order fills m and then the distortion; interpolate and backColor keep their
        // defaults.
        settings[5] = Barrel{{0.9, 0.1, 0.02, -0.05, 1.1, -0.03, 0.05, -0.1, 1.2}, 0.2};
        settings[6].m[8] = 1e-300;                            // positions far beyond any integer
        settings[7].m[8] = 0;                                 // the centre divides 0 by 0
        for (Barrel& b : settings) b.backColor = 0x7F123456;  // the top byte is ignored
        // Odd sizes exercise the integer-division centre, and 2x3 puts nearly every sample near a
        // border.
        const struct { int w, ht; } sizes[] = {{64, 64}, {97, 41}, {33, 80}, {2, 3}, {320, 260}};
        for (auto sz : sizes) {
            Ref src(*h, NoisePicture(*h, sz.w, sz.ht, 21));
            for (size_t i = 0; i < settings.size(); ++i)
                for (bool interpolate : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << sz.w << "x" << sz.ht << " setting " << i << " interpolate " << interpolate);
                    Barrel b = settings[i];
                    b.interpolate = interpolate;
                    ExpectBarrel(*h, src, b);
                }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(BarrelDistortion, DegenerateMapsGiveOnlyBackPixels) {
    auto h = BarrelHost();
    {
        // Distortion -1 divides by 0; a picture one pixel wide or high has a
        // centre at 0. The back pixel's fourth byte is 0.
        struct Case {
            int w, ht;
            double distortion;
        };
        // With a 1x1 picture both centres are 0, so every pixel divides by zero whatever the
        // distortion.
        for (Case c : {Case{20, 10, -1.0}, Case{1, 9, 0.0}, Case{9, 1, 0.0}, Case{1, 1, 0.5}})
            for (bool interpolate : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.ht << " " << c.distortion << " " << interpolate);
                Ref src(*h, NoisePicture(*h, c.w, c.ht, 2));
                Ref e(*h, h->NewInstance("BarrelDistortion"));
                h->Set(e, "Distortion", c.distortion);
                h->Set(e, "Interpolate", interpolate);
                h->Set(e, "BackColor", 0xFF2040A0u);
                Ref out(*h, h->Call(e, kApply, src.get(), nullptr));
                ASSERT_TRUE(out);
                for (int y = 0; y < c.ht; ++y)
                    for (int x = 0; x < c.w; ++x) EXPECT_EQ(PixelWord(*h, out, x, y), 0x002040A0u) << x << "," << y;
            }
        // Positions just past the border blend the border with the back pixel,
        // fourth byte included.
        Ref black(*h, FilledPicture(*h, 40, 40, 0xFF000000));
        Ref e(*h, h->NewInstance("BarrelDistortion"));
        Export<SetDouble>(*h, "BarrelDistortio_setMagnification")(e, 0, 0.97);  // shows a little more than the picture
        h->Set(e, "BackColor", 0xFFFFFFu);
        Ref out(*h, h->Call(e, kApply, black.get(), nullptr));
        ASSERT_TRUE(out);
        // Worked through the oracle: with m[8] = 0.97 and D = 0, pixel (0, 20) maps to sx = (-1 /
        // 0.97 + 1) * 20 ≈ -0.62, so x0 = -1 and fx ≈ 0.38, while sy = 20 exactly. The low byte
        // blends white back (255) with black (0) to about 157, and the top byte blends 0 with 255
        // to about 97.
        const uint32_t edge = PixelWord(*h, out, 0, 20);
        EXPECT_GT(edge & 255, 0u);
        EXPECT_LT(edge & 255, 255u);
        EXPECT_GT(edge >> 24, 0u);
        EXPECT_LT(edge >> 24, 255u);
        // u = v = 0 at the centre, so it samples itself: sx = cx = 20.
        EXPECT_EQ(PixelWord(*h, out, 20, 20), 0xFF000000u);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(BarrelDistortion, ProgressEveryFiftyRowsOnTheCallingThread) {
    auto h = BarrelHost();
    using Calls = std::vector<ProgressRecorder::Call>;
    {
        ProgressRecorder progress(*h);
        Ref e(*h, h->NewInstance("BarrelDistortion"));
        h->Set(e, "Distortion", 0.2);
        Ref small(*h, NoisePicture(*h, 9, 120, 1));
        EXPECT_TRUE(Ref(*h, h->Call(e, kApply, small.get(), progress.object())));
        // A call is made at row 0 and then every 50 rows, followed by a final call with the full
        // count: 120 rows give 0, 50, 100 and then 120.
        EXPECT_EQ(progress.calls(), (Calls{{0, 120}, {50, 120}, {100, 120}, {120, 120}}));
        progress.clear();
        Ref large(*h, NoisePicture(*h, 256, 1001, 2));  // split over threads
        EXPECT_TRUE(Ref(*h, h->Call(e, kApply, large.get(), progress.object())));
        Calls want;
        // 1001 rows give rows 0 through 1000 in steps of 50 (21 calls) and then 1001, the same
        // sequence even though the rows are split over threads.
        for (int y = 0; y < 1001; y += 50) want.emplace_back(y, 1001);
        want.emplace_back(1001, 1001);
        EXPECT_EQ(progress.calls(), want);
        EXPECT_TRUE(progress.allOnCallingThread());
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(BarrelDistortion, UnsuitableSourcesGiveNil) {
    auto h = BarrelHost();
    {
        ProgressRecorder progress(*h);
        Ref e(*h, h->NewInstance("BarrelDistortion"));
        Ref unbuilt(*h, h->NewInstance("Picture"));  // never constructed: cannot be locked
        Ref shallow(*h, kxhost::NewPicture(*h, 8, 8, 16));
        // A nil source, a picture that was never constructed and a 16-bit picture each give nil,
        // and none of them reaches the progress handler.
        for (REALobject src : {static_cast<REALobject>(nullptr), unbuilt.get(), shallow.get()})
            EXPECT_TRUE(h->Call(e, kApply, src, progress.object()).IsNil());
        EXPECT_TRUE(progress.calls().empty());
        Ref deep24(*h, NoisePicture(*h, 8, 8, 3, 24));
        Ref out(*h, h->Call(e, kApply, deep24.get(), nullptr));
        ASSERT_TRUE(out);
        EXPECT_EQ(kxhost::Picture(*h, out)->depth, 32);
    }
    EXPECT_HOST_CLEAN(*h);

    kxhost::HostOptions options;
    // This host leaves out the "CreateInstance" entry, so the effect can be created but cannot
    // allocate its result.
    options.withoutEntries = {"CreateInstance"};
    Host bare(options);
    ASSERT_TRUE(bare.Load("KxStreamInterfaces"));
    ASSERT_TRUE(bare.Load("KxEffects5"));
    {
        // Without "CreateInstance" no result picture can be made.
        Ref src(bare, NoisePicture(bare, 8, 8, 1));
        Ref e(bare, bare.NewInstance("BarrelDistortion"));
        ASSERT_TRUE(e);
        EXPECT_TRUE(bare.Call(e, kApply, src.get(), nullptr).IsNil());
    }
    EXPECT_HOST_CLEAN(bare);
}
