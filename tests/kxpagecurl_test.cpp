// PageCurl and PageCurlParams through the host, checked against a reference
// that runs the three passes one after the other over page coordinates, as
// the effect's rules state them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::FilledPicture;
using kxtest::NoisePicture;
using kxtest::PixelWord;
using kxtest::ProgressRecorder;

namespace {

constexpr const char* kPageCurl =
    "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture";
constexpr const char* kParamsConstructor =
    "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress as IProgressHandler)";
constexpr const char* kRectConstructor = "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<Host> CurlHost(double version = 2019.0) {
    return kxtest::MakeHost({"KxStreamInterfaces", "Brisca128", "KxPageCurl"}, version);
}

using kxtest::Height;
using kxtest::Width;

// Every pixel as a word, row after row.
std::vector<uint32_t> Words(Host& h, REALobject pic) {
    std::vector<uint32_t> out;
    if (!pic) return out;
    const int w = Width(h, pic), ht = Height(h, pic);
    out.resize(static_cast<size_t>(w) * ht);
    for (int y = 0; y < ht; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], kxhost::PicturePixel(h, pic, 0, y), 4 * w);
    return out;
}

// What a PageCurlParams object is made of; nullopt colours keep the defaults.
struct Params {
    double opacity = 0.75;
    bool horizontal = false;
    std::optional<std::vector<int64_t>> selection = std::nullopt;  // Left, Top, Right, Bottom as given
    std::optional<uint32_t> curlColor = std::nullopt, backColor = std::nullopt;
    bool useOriginal = false;
    REALobject background = nullptr;
    bool automatic = true;
    double lightness = 0.3;
};

// A PageCurlParams object set up from `p`, with one reference for the caller.
Ref MakeParams(Host& h, const Params& p, REALobject progress = nullptr) {
    Ref rect;
    if (p.selection) {
        const auto& s = *p.selection;
        rect = Ref(h, h.Construct("Rect", kRectConstructor, s[0], s[1], s[2], s[3]));
    }
    Ref params(h, h.Construct("PageCurlParams", kParamsConstructor, p.opacity, p.horizontal, rect.get(), progress));
    if (p.curlColor) h.Set(params, "CurlColor", *p.curlColor);
    if (p.backColor) h.Set(params, "BackColor", *p.backColor);
    if (p.useOriginal) h.Set(params, "UseOriginalBackground", true);
    if (p.background) h.Set(params, "BackgroundPicture", p.background);
    if (!p.automatic) h.Set(params, "AutomaticCurlBackShading", false);
    if (p.lightness != 0.3) h.Set(params, "CurlBackShadingLightness", p.lightness);
    return params;
}

// ---- The reference ----

// trunc(v) as a byte; the passes never leave (-1, 256).
uint8_t Trunc(double v) {
    if (!(v > -1 && v < 256)) {
        ADD_FAILURE() << "byte value out of range: " << v;
        return 0;
    }
    return static_cast<uint8_t>(v);
}

struct Page {
    int w, ht;  // picture
    std::vector<uint32_t> src, out, bg;
    int bgWidth = 0;
    int left, top, right, bottom;  // clamped selection
    int Sw, Sh, W, H, corner;
    bool horizontal;

    // Page (x, y) to picture (px, py); false outside the picture.
    bool Map(int x, int y, int* px, int* py) const {
        if (corner == 0) x = W - 1 - x, y = H - 1 - y;
        if (corner == 1) y = H - 1 - y;
        if (corner == 2) x = W - 1 - x;
        int X = x, Y = y;
        if (horizontal && (corner == 1 || corner == 2)) X = y, Y = x;
        if (horizontal && (corner == 0 || corner == 3)) X = Sw - 1 - y, Y = Sh - 1 - x;
        *px = X + left;
        *py = bottom - 1 - Y;
        return *px >= 0 && *py >= 0 && *px <= w - 1 && *py <= ht - 1;
    }
    uint32_t Get(const std::vector<uint32_t>& pixels, int rowWords, int x, int y) const {
        int px, py;
        return Map(x, y, &px, &py) ? pixels[static_cast<size_t>(py) * rowWords + px] : 0;
    }
    void Put(int x, int y, uint32_t v) {
        int px, py;
        if (Map(x, y, &px, &py)) out[static_cast<size_t>(py) * w + px] = v;
    }
};

uint8_t Byte(uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }

std::vector<uint32_t> Reference(Host& h, REALobject src, int64_t cornerNumber, const Params* given) {
    const Params p = given ? *given : Params{};
    Page g;
    g.w = Width(h, src);
    g.ht = Height(h, src);
    g.src = Words(h, src);
    g.out.assign(g.src.size(), 0xFFFFFFFFu);  // what a new picture holds
    if (p.background) {
        int bw = Width(h, p.background), bh = Height(h, p.background);
        int depth = static_cast<int>(kxhost::Picture(h, p.background)->depth);
        if (bw >= g.w && bh >= g.ht && (depth == 24 || depth == 32)) g.bg = Words(h, p.background), g.bgWidth = bw;
    }
    g.corner = static_cast<uint64_t>(cornerNumber) <= 3 ? static_cast<int>(cornerNumber) : 0;
    g.horizontal = p.horizontal;
    if (p.selection) {
        const auto& s = *p.selection;
        g.left = s[0] < 0 || s[0] > g.w ? 0 : static_cast<int>(s[0]);
        g.top = s[1] < 0 || s[1] > g.ht ? 0 : static_cast<int>(s[1]);
        g.right = s[2] < 0 || s[2] > g.w ? g.w : static_cast<int>(s[2]);
        g.bottom = s[3] < 0 || s[3] > g.ht ? g.ht : static_cast<int>(s[3]);
        g.out = g.src;
    } else {
        g.left = g.top = 0, g.right = g.w, g.bottom = g.ht;
    }
    g.Sw = g.right - g.left;
    g.Sh = g.bottom - g.top;
    g.W = p.horizontal ? g.Sh : g.Sw;
    g.H = p.horizontal ? g.Sw : g.Sh;
    if (g.W <= 0 || g.H <= 0) return g.out;

    uint8_t curl[4] = {255, 255, 255, 255}, back[4] = {255, 255, 255, 255};
    if (p.curlColor)
        curl[0] = Byte(*p.curlColor, 0), curl[1] = Byte(*p.curlColor, 1), curl[2] = Byte(*p.curlColor, 2), curl[3] = 0;
    if (p.backColor)
        back[0] = Byte(*p.backColor, 0), back[1] = Byte(*p.backColor, 1), back[2] = Byte(*p.backColor, 2), back[3] = 0;
    double opacity = std::isnan(p.opacity) ? 0 : std::clamp(p.opacity, 0.0, 1.0);
    double lightness = std::isnan(p.lightness) ? 0 : std::clamp(p.lightness, 0.0, 1.0);

    const double W = g.W, H = g.H, pi = 3.141592653589793;
    const double a = std::atan(H / W), hh = 0.5 * a;
    const double k = (pi + a) * std::sin(hh) + std::cos(hh);
    const double r = std::trunc(W / k);
    if (r == 0) {
        // No circle: the page lies flat.
        for (int y = 0; y < g.H; ++y)
            for (int x = 0; x < g.W; ++x) g.Put(x, y, g.Get(g.src, g.w, x, y));
        return g.out;
    }
    const double Cx = std::cos(hh) * r, R = std::sin(hh) * r, Cy = R;
    const double P1x = Cx - std::sin(a) * R, P1y = std::cos(a) * R + R;
    const double d1x = P1x - Cx, d1y = P1y - Cy, d2x = W - Cx, d2y = H - Cy;
    const double theta =
        std::acos((d1x * d2x + d1y * d2y) / (std::sqrt(d1x * d1x + d1y * d1y) * std::sqrt(d2x * d2x + d2y * d2y)));
    const double rho = theta * -2;
    const double P2x = (d1x * std::cos(rho) - d1y * std::sin(rho)) + Cx;
    const double P2y = (d1y * std::cos(rho) + d1x * std::sin(rho)) + Cy;
    const double diagonal = W / H, tangent = (W - P2x) / (H - P2y), chord = (P2y - P1y) / (P2x - P1x),
                 contact = (W - Cx) / H;
    auto aboveDiagonal = [&](double x, double y) { return W + (y - H) * diagonal > x; };
    auto beyondTangent = [&](double x, double y) { return x > W + (y - H) * tangent; };
    auto beyondContact = [&](double x, double y) { return x > W + (y - H) * contact; };
    auto belowChord = [&](double x, double y) { return P2y + (x - P2x) * chord > y; };
    auto insideCircle = [&](double x, double y) { return R >= std::sqrt((x - Cx) * (x - Cx) + (y - Cy) * (y - Cy)); };
    const double normU = std::sqrt(W * W + H * H);
    auto angle = [&](double x, double y) {
        double wx = x - W, wy = y - H;
        return std::acos((-W * wx + -H * wy) / (std::sqrt(wx * wx + wy * wy) * normU));
    };
    const double tx = W - P2x, ty = H - P2y;
    const double amax = std::acos((W * tx + H * ty) / (std::sqrt(tx * tx + ty * ty) * normU));

    // Pass 1: the background.
    for (int y = g.H - 1; y >= 0; --y)
        for (int x = 0; x < g.W; ++x) {
            bool uncovered = beyondTangent(x, y) || (beyondContact(x, y) && belowChord(x, y) && !insideCircle(x, y));
            uint32_t v = g.Get(g.src, g.w, x, y);
            if (!p.useOriginal && uncovered) {
                if (!g.bg.empty())
                    v = g.Get(g.bg, g.bgWidth, x, y);
                else
                    std::memcpy(&v, back, 4);
            }
            g.Put(x, y, v);
        }
    // Pass 2: the shading under the roll.
    double limit = amax;
    if (!p.automatic && !(amax > lightness)) limit = std::min(lightness, 1.0);
    for (int y = g.H - 1; y >= 0; --y)
        for (int x = 0; x < g.W; ++x) {
            if (aboveDiagonal(x, y) || beyondTangent(x, y) ||
                (beyondContact(x, y) && belowChord(x, y) && !insideCircle(x, y)))
                continue;
            double ang = angle(x, y);
            if (std::isnan(ang)) continue;
            uint32_t s = g.Get(g.src, g.w, x, y), v = 0;
            double factor = 1 - ang / limit;
            for (int i = 0; i < 4; ++i) v |= uint32_t{Trunc(Byte(s, i) * factor)} << (8 * i);
            g.Put(x, y, v);
        }
    // Pass 3: the back of the roll.
    for (int y = g.H - 1; y >= 0; --y)
        for (int x = 0; x < g.W; ++x) {
            if (aboveDiagonal(x, y) || beyondTangent(x, y) || insideCircle(x, y) || belowChord(x, y)) continue;
            double s = std::pow(std::sin(angle(x, y) * pi / amax), 1.5);
            uint32_t cur = g.Get(g.out, g.w, x, y), v = 0;
            for (int i = 0; i < 4; ++i) {
                uint8_t c = std::isnan(s) ? 0 : Trunc(curl[i] * s * opacity);
                v |= uint32_t{Trunc(Byte(cur, i) * (1 - opacity) + c)} << (8 * i);
            }
            g.Put(x, y, v);
        }
    return g.out;
}

// Compares a result with the reference; reports the first difference.
void ExpectReference(Host& h, REALobject out, REALobject src, int64_t corner, const Params* p) {
    ASSERT_TRUE(out);
    ASSERT_EQ(Width(h, out), Width(h, src));
    ASSERT_EQ(Height(h, out), Height(h, src));
    EXPECT_EQ(kxhost::Picture(h, out)->depth, 32);
    std::vector<uint32_t> want = Reference(h, src, corner, p), got = Words(h, out);
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i]) {
            int w = Width(h, src);
            ADD_FAILURE() << "pixel (" << i % w << ", " << i / w << "): got " << std::hex << got[i] << " want "
                          << want[i];
            return;
        }
}

Ref Curl(Host& h, REALobject src, int64_t corner, REALobject params) {
    return Ref(h, h.CallModule("PageCurlModule", kPageCurl, src, corner, params));
}

}  // namespace

TEST(KxPageCurl, RegistersParamsThenModulePastTheEffectGate) {
    auto h = CurlHost();
    EXPECT_EQ(h->Registrations("KxPageCurl"),
              (std::vector<std::string>{"class PageCurlParams", "module PageCurlModule"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_TRUE(CurlHost(2010.5)->Registrations("KxPageCurl").empty());
}

TEST(KxPageCurl, MatchesTheReferenceForEveryCornerAndTurn) {
    auto h = CurlHost();
    {
        Ref bg(*h, NoisePicture(*h, 337, 263, 99));  // wider than every source: its own row bytes
        struct Size {
            int w, ht;
            bool allSets;
        };
        // 300 x 257 is split over threads; the small ones run on the calling thread.
        for (Size sz : {Size{97, 61, true}, Size{40, 150, true}, Size{300, 257, false}}) {
            Ref src(*h, NoisePicture(*h, sz.w, sz.ht, sz.w));
            const int64_t w = sz.w, ht = sz.ht;
            std::vector<Params> sets = {
                Params{},
                {.opacity = 0.4, .curlColor = 0x80C03010, .backColor = 0x12345678},
                {.opacity = 1, .useOriginal = true, .automatic = false, .lightness = 1},
                {.curlColor = 0x00FF00, .background = bg, .automatic = false, .lightness = 0.2},
                {.opacity = 0.9, .selection = std::vector<int64_t>{10, 5, w - 7, ht - 3}, .backColor = 0x0000FF},
                // Clamped: Left -5 gives 0, Bottom beyond the height gives the height.
                {.selection = std::vector<int64_t>{-5, 3, w - 1, int64_t{1} << 33}, .background = bg},
            };
            if (!sz.allSets) sets = {sets[1], sets[5]};
            for (int64_t corner : {0, 1, 2, 3})
                for (bool horizontal : {false, true})
                    for (size_t i = 0; i < sets.size(); ++i) {
                        SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.ht << " corner " << corner
                                                        << " horizontal " << horizontal << " set " << i);
                        Params p = sets[i];
                        p.horizontal = horizontal;
                        Ref params = MakeParams(*h, p);
                        Ref out = Curl(*h, src, corner, params);
                        ExpectReference(*h, out, src, corner, &p);
                    }
            for (int64_t corner : {0, 1, 2, 3}) {
                Ref out = Curl(*h, src, corner, nullptr);
                ExpectReference(*h, out, src, corner, nullptr);
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, OneThreadAndManyGiveTheReference) {
    for (const char* threads : {"1", "3", "16"}) {
        SCOPED_TRACE(threads);
        kxtest::ThreadCount scope(threads);
        auto h = CurlHost();
        {
            Ref src(*h, NoisePicture(*h, 517, 300, 5));
            Params p{.opacity = 0.6, .curlColor = 0x4080C0};
            for (bool horizontal : {false, true}) {
                p.horizontal = horizontal;
                Ref params = MakeParams(*h, p);
                Ref out = Curl(*h, src, 3, params);
                ExpectReference(*h, out, src, 3, &p);
            }
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

// Small, thin and tall pages: the roll radius truncates to 0 on the smallest
// (they lie flat), and the row runs of the fast path meet their extremes.
TEST(KxPageCurl, SmallAndThinPagesMatchTheReference) {
    auto h = CurlHost();
    {
        struct Size {
            int w, ht;
        };
        for (Size sz : {Size{1, 1}, Size{2, 2}, Size{3, 3}, Size{4, 1}, Size{1, 40}, Size{2, 9}, Size{5, 5},
                        Size{300, 2}, Size{2, 300}, Size{6, 400}, Size{400, 6}, Size{33, 1}})
            for (int64_t corner : {0, 1, 2, 3})
                for (bool horizontal : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << sz.w << "x" << sz.ht << " corner " << corner << " horizontal " << horizontal);
                    Ref src(*h, NoisePicture(*h, sz.w, sz.ht, sz.w * 7 + sz.ht));
                    Params p{.opacity = 0.5, .horizontal = horizontal, .curlColor = 0x204060};
                    Ref params = MakeParams(*h, p);
                    Ref out = Curl(*h, src, corner, params);
                    ExpectReference(*h, out, src, corner, &p);
                }
        // A page this small has no roll: it is the source.
        Ref small(*h, NoisePicture(*h, 2, 2, 3));
        Ref flat = Curl(*h, small, 3, nullptr);
        EXPECT_EQ(Words(*h, flat), Words(*h, small));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, ProgressCountsThreePassesOfThePageRows) {
    auto h = CurlHost();
    using Calls = std::vector<ProgressRecorder::Call>;
    {
        ProgressRecorder progress(*h);
        auto run = [&](REALobject src, const Params& p) {
            progress.clear();
            Ref params = MakeParams(*h, p, progress.object());
            return Curl(*h, src, 3, params);
        };
        const Calls fifty = {{20, 150},  {40, 150},  {60, 150},  {80, 150},
                             {100, 150}, {120, 150}, {140, 150}, {150, 150}};
        // A page 50 high: 30 x 50 as it stands, or 50 x 30 turned.
        Ref tall(*h, NoisePicture(*h, 30, 50, 1)), wide(*h, NoisePicture(*h, 50, 30, 2));
        EXPECT_TRUE(run(tall, Params{}));
        EXPECT_EQ(progress.calls(), fifty);
        EXPECT_TRUE(run(wide, Params{.horizontal = true}));
        EXPECT_EQ(progress.calls(), fifty);
        // Split over threads: the same sequence, all on the calling thread;
        // 3 x 400 is a multiple of 20, so the total comes twice.
        Ref large(*h, NoisePicture(*h, 300, 400, 3));
        EXPECT_TRUE(run(large, Params{}));
        Calls want;
        for (int v = 20; v <= 1200; v += 20) want.emplace_back(v, 1200);
        want.emplace_back(1200, 1200);
        EXPECT_EQ(progress.calls(), want);
        EXPECT_TRUE(progress.allOnCallingThread());

        // Pages without pixels: the result is the source, and only the rows
        // the passes would count are reported.
        struct Case {
            std::vector<int64_t> selection;
            bool horizontal;
            Calls calls;
        };
        const Case cases[] = {
            {{3, 10, 20, 10}, false, {{0, 0}}},  // Bottom = Top
            {{15, 0, 5, 50}, false, fifty},      // Right below Left: W = -10, H = 50
            {{15, 0, 5, 50}, true, {{0, 0}}},    // turned: H = -10
            {{0, 20, 30, 0}, false, {{0, 0}}},   // Bottom below Top
        };
        for (const Case& c : cases) {
            Ref out = run(tall, Params{.horizontal = c.horizontal, .selection = c.selection});
            EXPECT_EQ(Words(*h, out), Words(*h, tall));
            EXPECT_EQ(progress.calls(), c.calls);
        }
        // A page too small to roll still counts its rows.
        Ref thin(*h, NoisePicture(*h, 1, 10, 4));
        EXPECT_TRUE(run(thin, Params{}));
        EXPECT_EQ(progress.calls(), (Calls{{20, 30}, {30, 30}}));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, SelectionEdgesAreClampedAndTheRestIsTheSource) {
    auto h = CurlHost();
    {
        Ref src(*h, NoisePicture(*h, 60, 40, 8));
        Ref whole = Curl(*h, src, 3, nullptr);
        struct Case {
            std::vector<int64_t> given, used;  // Left, Top, Right, Bottom
        };
        const int64_t big = (int64_t{1} << 32) + 3;  // 3 if narrowed before the clamp
        const Case cases[] = {
            {{-5, -1, 70, 41}, {0, 0, 60, 40}},
            {{61, 41, -2, -9}, {0, 0, 60, 40}},  // beyond the picture: Left and Top 0, Right and Bottom the edge
            {{7, 5, big, big}, {7, 5, 60, 40}},
            {{-big, 12, 45, 33}, {0, 12, 45, 33}},
        };
        for (const Case& c : cases) {
            Params p{.selection = c.given};
            Ref params = MakeParams(*h, p);
            Ref out = Curl(*h, src, 3, params);
            ExpectReference(*h, out, src, 3, &p);
            // The same as the clamped selection given outright.
            Params clamped{.selection = c.used};
            Ref again = Curl(*h, src, 3, MakeParams(*h, clamped));
            EXPECT_EQ(Words(*h, out), Words(*h, again));
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) {
                    const bool outside = x < c.used[0] || x >= c.used[2] || y < c.used[1] || y >= c.used[3];
                    if (!outside) continue;
                    ASSERT_EQ(PixelWord(*h, out, x, y), PixelWord(*h, src, x, y)) << x << "," << y;
                }
        }
        // The whole picture as a selection is no selection.
        Ref all = Curl(*h, src, 3, MakeParams(*h, Params{.selection = std::vector<int64_t>{0, 0, 60, 40}}));
        EXPECT_EQ(Words(*h, all), Words(*h, whole));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, CornerNumbersOutOfRangeCurlCornerZero) {
    auto h = CurlHost();
    {
        Ref src(*h, NoisePicture(*h, 50, 30, 9));
        Ref zero = Curl(*h, src, 0, nullptr);
        for (int64_t corner : {int64_t{7}, int64_t{-1}, int64_t{4}, (int64_t{1} << 32) + 1, INT64_MIN})
            EXPECT_EQ(Words(*h, Curl(*h, src, corner, nullptr)), Words(*h, zero)) << corner;
        // The rolled corner shows the back colour: top-left for 0, top-right
        // for 1, bottom-left for 2, bottom-right for 3.
        const int at[4][2] = {{0, 0}, {49, 0}, {0, 29}, {49, 29}};
        for (int corner = 0; corner < 4; ++corner)
            for (bool horizontal : {false, true}) {
                Ref out =
                    Curl(*h, src, corner, MakeParams(*h, Params{.horizontal = horizontal, .backColor = 0x0000FF}));
                EXPECT_EQ(PixelWord(*h, out, at[corner][0], at[corner][1]), 0x000000FFu) << corner << horizontal;
            }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, BackgroundSourceOrPicture) {
    auto h = CurlHost();
    {
        const int w = 80, ht = 60;
        Ref src(*h, NoisePicture(*h, w, ht, 10));
        Ref plain = Curl(*h, src, 3, nullptr);
        const uint32_t corner = PixelWord(*h, plain, w - 1, ht - 1);
        EXPECT_EQ(corner, 0xFFFFFFFFu);  // uncovered: white, alpha 255

        // UseOriginalBackground: the uncovered area is the source, the shading
        // under and on the roll stays.
        Params original{.useOriginal = true};
        Ref kept = Curl(*h, src, 3, MakeParams(*h, original));
        ExpectReference(*h, kept, src, 3, &original);
        EXPECT_EQ(PixelWord(*h, kept, w - 1, ht - 1), PixelWord(*h, src, w - 1, ht - 1));
        int changed = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) changed += PixelWord(*h, kept, x, y) != PixelWord(*h, src, x, y);
        EXPECT_GT(changed, w * ht / 10);

        // A background of the same size shows pixel for pixel; a larger one
        // (other row bytes) or a 24-bit one too; one pixel too narrow or too
        // low, of another depth or not lockable is ignored.
        Ref same(*h, NoisePicture(*h, w, ht, 11)), larger(*h, NoisePicture(*h, w + 29, ht + 3, 12));
        Ref deep24(*h, NoisePicture(*h, w, ht, 13, 24)), narrow(*h, NoisePicture(*h, w - 1, ht, 14));
        Ref low(*h, NoisePicture(*h, w, ht - 1, 15)), shallow(*h, kxhost::NewPicture(*h, w, ht, 16));
        Ref unbuilt(*h, h->NewInstance("Picture"));
        for (REALobject bg : {same.get(), larger.get(), deep24.get()}) {
            Params p{.background = bg};
            Ref out = Curl(*h, src, 3, MakeParams(*h, p));
            ExpectReference(*h, out, src, 3, &p);
            EXPECT_EQ(PixelWord(*h, out, w - 1, ht - 1), PixelWord(*h, bg, w - 1, ht - 1));
        }
        for (REALobject bg : {narrow.get(), low.get(), shallow.get(), unbuilt.get()}) {
            Ref out = Curl(*h, src, 3, MakeParams(*h, Params{.background = bg}));
            EXPECT_EQ(Words(*h, out), Words(*h, plain));
        }
        // The source itself as background: locked twice, read alike.
        Params self{.background = src};
        Ref out = Curl(*h, src, 3, MakeParams(*h, self));
        ExpectReference(*h, out, src, 3, &self);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, ColoursSetTheirFourthBytes) {
    auto h = CurlHost();
    {
        // A black page: the roll's back shows the curl colour alone.
        Ref src(*h, FilledPicture(*h, 100, 100, 0x00000000u));
        // Uncovered: the default back colour is 255 in all four bytes; a set
        // one carries 0 in the fourth. On the roll's back the fourth byte
        // blends towards 255 by default and towards 0 once CurlColor is set.
        Ref defaults = Curl(*h, src, 3, MakeParams(*h, Params{.opacity = 1}));
        Ref set =
            Curl(*h, src, 3, MakeParams(*h, Params{.opacity = 1, .curlColor = 0xFF102030, .backColor = 0xAB123456}));
        EXPECT_EQ(PixelWord(*h, defaults, 99, 99), 0xFFFFFFFFu);
        EXPECT_EQ(PixelWord(*h, set, 99, 99), 0x00123456u);
        int rollPixels = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint32_t d = PixelWord(*h, defaults, x, y), s = PixelWord(*h, set, x, y);
                if ((d & 0xFFFFFF) == 0 || d == 0xFFFFFFFFu) continue;  // not on the roll's back
                ++rollPixels;
                // Default: all four bytes equal trunc(255 s); set: 0 in the fourth.
                EXPECT_EQ(d >> 24, d & 0xFF) << x << "," << y;
                EXPECT_EQ(s >> 24, 0u) << x << "," << y;
            }
        EXPECT_GT(rollPixels, 100);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, LightnessRuleAndOddNumbers) {
    auto h = CurlHost();
    {
        Ref src(*h, NoisePicture(*h, 100, 100, 16));  // a page of W = H = 100: the shading limit amax is about 0.30
        auto curl = [&](const Params& p) {
            Ref out = Curl(*h, src, 3, MakeParams(*h, p));
            ExpectReference(*h, out, src, 3, &p);
            return Words(*h, out);
        };
        const auto automatic = curl(Params{});
        // Not automatic: the lightness is the limit only when amax is not above it.
        EXPECT_EQ(curl(Params{.automatic = false, .lightness = 0.2}), automatic);
        const auto light = curl(Params{.automatic = false, .lightness = 1});
        EXPECT_NE(light, automatic);
        // NaN and out-of-range values: a NaN lightness counts as 0, above 1 as
        // 1; a NaN opacity as 0 (no curl colour), an infinite one as 1.
        EXPECT_EQ(curl(Params{.automatic = false, .lightness = kNaN}), automatic);
        EXPECT_EQ(curl(Params{.automatic = false, .lightness = 7}), light);
        const double inf = std::numeric_limits<double>::infinity();
        EXPECT_EQ(curl(Params{.opacity = kNaN}), curl(Params{.opacity = 0}));
        EXPECT_EQ(curl(Params{.opacity = inf}), curl(Params{.opacity = 1}));
        EXPECT_EQ(curl(Params{.opacity = -inf}), curl(Params{.opacity = 0}));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, UnsuitableSourcesGiveNilWithoutProgress) {
    auto h = CurlHost();
    {
        ProgressRecorder progress(*h);
        Ref params = MakeParams(*h, Params{}, progress.object());
        Ref unbuilt(*h, h->NewInstance("Picture"));  // never constructed: cannot be locked
        Ref shallow(*h, kxhost::NewPicture(*h, 16, 16, 16));
        Ref mono(*h, kxhost::NewPicture(*h, 16, 16, 8));
        for (REALobject src : {static_cast<REALobject>(nullptr), unbuilt.get(), shallow.get(), mono.get()})
            EXPECT_FALSE(Curl(*h, src, 3, params));
        EXPECT_TRUE(progress.calls().empty());
        // 24 bits deep and with an alpha channel: both curl.
        Ref deep24(*h, NoisePicture(*h, 40, 30, 17, 24));
        ExpectReference(*h, Curl(*h, deep24, 1, nullptr), deep24, 1, nullptr);
        Ref alpha(*h, kxhost::NewAlphaPicture(*h, 40, 30));
        ExpectReference(*h, Curl(*h, alpha, 2, nullptr), alpha, 2, nullptr);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxPageCurl, ResultThatCannotBeCreatedReleasesEverything) {
    kxhost::HostOptions options;
    options.withoutEntries = {"CreateInstance"};  // no result picture can be made
    Host h(options);
    for (const char* plugin : {"KxStreamInterfaces", "Brisca128", "KxPageCurl"}) ASSERT_TRUE(h.Load(plugin));
    {
        Ref src(h, NoisePicture(h, 8, 8, 1));
        EXPECT_TRUE(h.CallModule("PageCurlModule", kPageCurl, src.get(), 3, nullptr).IsNil());
    }
    EXPECT_HOST_CLEAN(h);
}

TEST(KxPageCurl, ParamsHoldTheirReferencesUntilTheyGo) {
    auto h = CurlHost();
    {
        Ref rect(*h, h->Construct("Rect", kRectConstructor, 1, 1, 20, 20));
        Ref bg1(*h, NoisePicture(*h, 30, 30, 1)), bg2(*h, NoisePicture(*h, 30, 30, 2));
        auto progress = std::make_unique<ProgressRecorder>(*h);
        Ref params(*h, h->Construct("PageCurlParams", kParamsConstructor, 0.5, false, rect.get(), progress->object()));
        EXPECT_EQ(h->RefCount(rect), 2);
        EXPECT_EQ(h->RefCount(progress->object()), 2);
        h->Set(params, "BackgroundPicture", bg1.get());
        h->Set(params, "BackgroundPicture", bg1.get());  // the same again: still one reference
        EXPECT_EQ(h->RefCount(bg1), 2);
        h->Set(params, "BackgroundPicture", bg2.get());
        EXPECT_EQ(h->RefCount(bg1), 1);
        EXPECT_EQ(h->RefCount(bg2), 2);
        // A constructor run again drops what the object held.
        h->Call(params, kParamsConstructor, 0.5, false, nullptr, nullptr);
        EXPECT_EQ(h->RefCount(rect), 1);
        EXPECT_EQ(h->RefCount(progress->object()), 1);
        EXPECT_EQ(h->RefCount(bg2), 1);
        h->Call(params, kParamsConstructor, 0.5, false, rect.get(), progress->object());
        h->Set(params, "BackgroundPicture", bg1.get());

        // The objects stay alive through the params alone.
        Ref src(*h, NoisePicture(*h, 30, 30, 3));
        rect.Reset();
        bg1.Reset();
        Ref out = Curl(*h, src, 3, params);
        EXPECT_TRUE(out);
        EXPECT_FALSE(progress->calls().empty());
        params.Reset();
        out.Reset();
        src.Reset();
        bg2.Reset();
        progress.reset();
    }
    EXPECT_HOST_CLEAN(*h);
}

// A progress handler that swaps the background while the call has it locked:
// the picture it dropped stays alive until the call lets it go.
TEST(KxPageCurl, BackgroundReplacedDuringTheCall) {
    auto h = CurlHost();
    {
        ProgressRecorder progress(*h);
        Ref src(*h, NoisePicture(*h, 40, 60, 4));
        Ref bg(*h, NoisePicture(*h, 40, 60, 5));
        Params p{.background = bg};
        Ref params = MakeParams(*h, p, progress.object());
        const std::vector<uint32_t> want = Reference(*h, src, 3, &p);
        bg.Reset();  // the params hold the only reference
        progress.onCall = [&](const ProgressRecorder::Call&) { h->Set(params, "BackgroundPicture", nullptr); };
        Ref out = Curl(*h, src, 3, params);
        EXPECT_EQ(Words(*h, out), want);
        EXPECT_EQ(progress.calls().size(), 10u);  // 20 ... 180, then (180, 180)
    }
    EXPECT_HOST_CLEAN(*h);
}
