// PageCurl and PageCurlParams through the host, checked against a reference
// that runs the three passes one after the other over page coordinates, as
// the effect's rules state them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::PixelWord;
using kxtest::ProgressRecorder;
using kxtest::SetPixelWord;

namespace {

constexpr const char* kPageCurl = "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture";
constexpr const char* kParamsConstructor =
    "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress as IProgressHandler)";
constexpr const char* kRectConstructor = "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<Host> CurlHost(double version = 2019.0) {
    return kxtest::MakeHost({"KxStreamInterfaces", "Brisca128", "KxPageCurl"}, version);
}

int Width(Host& h, REALobject pic) { return cairo_image_surface_get_width(kxhost::PictureSurface(h, pic)); }
int Height(Host& h, REALobject pic) { return cairo_image_surface_get_height(kxhost::PictureSurface(h, pic)); }

// Random bytes in all four channels.
REALobject Noise(Host& h, int w, int ht, uint32_t seed, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    std::mt19937 rng(seed);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) SetPixelWord(h, pic, x, y, rng());
    return pic;
}

// Every pixel as a word, row after row.
std::vector<uint32_t> Words(Host& h, REALobject pic) {
    std::vector<uint32_t> out;
    if (!pic) return out;
    const int w = Width(h, pic), ht = Height(h, pic);
    out.resize(static_cast<size_t>(w) * ht);
    for (int y = 0; y < ht; ++y) std::memcpy(&out[static_cast<size_t>(y) * w], kxhost::PicturePixel(h, pic, 0, y), 4 * w);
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
    int w, ht;                     // picture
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
    if (p.curlColor) curl[0] = Byte(*p.curlColor, 0), curl[1] = Byte(*p.curlColor, 1), curl[2] = Byte(*p.curlColor, 2), curl[3] = 0;
    if (p.backColor) back[0] = Byte(*p.backColor, 0), back[1] = Byte(*p.backColor, 1), back[2] = Byte(*p.backColor, 2), back[3] = 0;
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
    const double theta = std::acos((d1x * d2x + d1y * d2y) /
                                   (std::sqrt(d1x * d1x + d1y * d1y) * std::sqrt(d2x * d2x + d2y * d2y)));
    const double rho = theta * -2;
    const double P2x = (d1x * std::cos(rho) - d1y * std::sin(rho)) + Cx;
    const double P2y = (d1y * std::cos(rho) + d1x * std::sin(rho)) + Cy;
    const double diagonal = W / H, tangent = (W - P2x) / (H - P2y), chord = (P2y - P1y) / (P2x - P1x),
                 contact = (W - Cx) / H;
    auto aboveDiagonal = [&](double x, double y) { return W + (y - H) * diagonal > x; };
    auto beyondTangent = [&](double x, double y) { return x > W + (y - H) * tangent; };
    auto beyondContact = [&](double x, double y) { return x > W + (y - H) * contact; };
    auto belowChord = [&](double x, double y) { return P2y + (x - P2x) * chord > y; };
    auto insideCircle = [&](double x, double y) {
        return R >= std::sqrt((x - Cx) * (x - Cx) + (y - Cy) * (y - Cy));
    };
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
        Ref bg(*h, Noise(*h, 337, 263, 99));  // wider than every source: its own row bytes
        struct Size {
            int w, ht;
            bool allSets;
        };
        // 300 x 257 is split over threads; the small ones run on the calling thread.
        for (Size sz : {Size{97, 61, true}, Size{40, 150, true}, Size{300, 257, false}}) {
            Ref src(*h, Noise(*h, sz.w, sz.ht, sz.w));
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
            Ref src(*h, Noise(*h, 517, 300, 5));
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
