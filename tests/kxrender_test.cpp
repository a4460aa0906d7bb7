// KxRender: the value noise, TextureRenderer and CrystallizeEffect, through
// the host and against plain per-pixel references.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/mp_image_filter.h"
#include "host/picture.h"
#include "pixel_image.h"
#include "renderers/KxRender/crystallize_kernels.cpp"
#include "renderers/KxRender/perlin_noise.cpp"
#include "renderers/KxRender/texture_kernels.cpp"
#include "test_support.h"

namespace {

using kxhost::Host;
using kxhost::Ref;
using kxtest::FirstDifference;
using kxtest::Image;
using kxtest::MakePicture;
using kxtest::NewPictureBytes;
using kxtest::RandomImage;
using kxtest::ReadPicture;

// NaN and infinity are used as inputs to properties, noise coordinates, ring counts and Disorder;
// in the texture case table NaN also marks a method that takes no rings argument.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each string is the full declaration handed to Host::Call to pick an overload. kWood and
// kWoodRings differ only in the rings argument, and kApply and kApplyMask only in the mask
// argument.
constexpr const char* kClouds = "RenderClouds(source as Picture,mask as Picture) as Picture";
constexpr const char* kWood = "RenderWood(source as Picture,mask as Picture) as Picture";
constexpr const char* kWoodRings = "RenderWood(source as Picture,rings as Double,mask as Picture) as Picture";
constexpr const char* kMarble = "RenderMarble(source as Picture,mask as Picture) as Picture";
constexpr const char* kTextile = "RenderTextile(source as Picture,mask as Picture) as Picture";
constexpr const char* kLabyrinth = "RenderLabyrinth(source as Picture,mask as Picture) as Picture";
constexpr const char* kApplyMask = "Apply(source as Picture,mask as Picture) as Picture";
constexpr const char* kApply = "Apply(source as Picture) as Picture";
constexpr const char* kGetMask = "Mask(Create as Boolean) as Picture";

// Loads the three plugins at the given host version. The registration test shows that 2010.5 and
// 100.5 register nothing from KxRender, while 100.0 and the default 2019.0 register both classes.
std::unique_ptr<Host> RenderHost(double version = 2019.0) {
    return kxtest::MakeHost({"MPImageFilter", "KxLGInterfaces", "KxRender"}, version);
}

// Returns a reference, so callers can both read the error word and reset it to 0 before the next
// call.
intptr_t& FilterError(Host& h, REALobject o) { return kxtest::Filter(h, o)->FilterError; }

// Black, white, the excluded (255, 255, 1), the blending (255, 255, 0), blue
// only, and arbitrary pixels.
Image RandomMask(int w, int h, uint32_t seed) {
    // This generator is seeded with seed, while the base image uses seed + 1. The five fixed kinds
    // cover five of every seven draws on average, so about two pixels in seven keep arbitrary
    // bytes.
    std::mt19937 rng(seed);
    Image m = RandomImage(w, h, seed + 1);
    // Each kind is written in blue, green, red byte order. For example, {1, 255, 255} is red 255,
    // green 255, blue 1, which is the excluded kind the Crystallize reference copies through
    // unchanged.
    static const uint8_t kinds[5][3] = {{0, 0, 0}, {255, 255, 255}, {1, 255, 255}, {0, 255, 255}, {9, 0, 0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uint32_t k = rng() % 7; k < 5) std::memcpy(m.at(x, y), kinds[k], 3);  // bytes blue, green, red
    return m;
}

// Compares the representations rather than the values, so two NaNs with the same bits count as
// equal and -0.0 differs from +0.0. Plain == would get both of these cases wrong.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Plain references, step by step as the renderers are defined ----

// The lattice hash in 64-bit arithmetic, kept to 32 bits at every step.
double ReferenceLatticeValue(int64_t n) {
    // Casting to uint32_t keeps the low 32 bits of n, so n and n + 2^32 hash alike. Each later
    // mask keeps the product within 32 bits before the next multiply, so 64-bit arithmetic never
    // overflows.
    uint64_t v = static_cast<uint32_t>(n);
    v = ((v << 13) ^ v) & 0xFFFFFFFFu;
    uint64_t h = (v * v) & 0xFFFFFFFFu;
    h = (h * 15731 + 789221) & 0xFFFFFFFFu;
    // The final mask leaves h in [0, 2^31 - 1], so the result lies in (-1, 1]. For n = 0, h is
    // 1376312589, giving 1 - 1376312589 / 2^30, about -0.2818.
    h = (h * v + 1376312589) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(h) / 1073741824.0;
}

enum class Texture { Clouds, Labyrinth, Marble, Textile, Wood };

// Gives the generator parameters for each texture. The row-table test reads the first value as
// frequency and the last as the octave count. Wood differs from Clouds only in its second
// parameter.
PerlinNoise NoiseOf(Texture k) {
    switch (k) {
        case Texture::Clouds:
            return PerlinNoise(0.03125, 1.0, 0.5, 8);
        case Texture::Labyrinth:
            return PerlinNoise(0.0625, 1.0, 0.65, 1);
        case Texture::Marble:
            return PerlinNoise(0.03125, 1.0, 0.65, 2);
        case Texture::Textile:
            return PerlinNoise(0.125, 1.0, 0.65, 3);
        case Texture::Wood:
            return PerlinNoise(0.03125, 0.05, 0.5, 8);
    }
    // Reached only for a value outside the five enumerators, and falls back to the default
    // generator.
    return PerlinNoise();
}

// Samples the texture's noise at (x + seed, row + seed), shapes it by kind, and clamps the result
// to [0, 1]. The float and double casts are spelled out step by step because the renderer's bytes
// are compared exactly, so every rounding step has to match.
float ReferenceTextureValue(Texture k, int seed, int x, int row, int width, int height, float rings) {
    static const double pi = 3.141592653589793;
    const double N = NoiseOf(k).Function2D(x + seed, row + seed);
    float t = 0;
    switch (k) {
        case Texture::Clouds:
            t = static_cast<float>(N) * 0.5f + 0.5f;
            break;
        case Texture::Labyrinth:
            t = static_cast<float>(std::fabs(N));
            break;
        case Texture::Marble: {
            // Both scales are divided back by the same size, so p is close to x / 96 + row / 48.
            // They are still computed as float products in this order so the rounding is the same.
            const float xScale = static_cast<float>(width) / 96.0f, yScale = static_cast<float>(height) / 48.0f;
            const float p = static_cast<float>(x) * (xScale / static_cast<float>(width)) +
                            static_cast<float>(row) * (yScale / static_cast<float>(height));
            t = static_cast<float>(std::fabs(std::sin((N + p) * pi)));
            break;
        }
        case Texture::Textile: {
            // a + b lies in [-2, 2], so (a + b) / 4 + 0.5 lies in [0, 1] before the clamp.
            const float a = static_cast<float>(std::sin(N + x)), b = static_cast<float>(std::sin(N + row));
            t = (a + b) * 0.25f + 0.5f;
            break;
        }
        case Texture::Wood: {
            // The centre uses integer halving, so for a width of 61 the centre column is 30. dx
            // and dy measure distance as a fraction of the image size.
            const float dx = static_cast<float>(x - width / 2) / static_cast<float>(width);
            const float dy = static_cast<float>(row - height / 2) / static_cast<float>(height);
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            // t = |sin(2π (N + d) · rings)|. Rings of 0 give sin(0) = 0. NaN or infinite rings
            // give NaN, which the clamp below turns into 0. A negative ring count gives the same t
            // as its absolute value.
            t = static_cast<float>(std::fabs(std::sin((((N + d) * pi) * 2) * static_cast<double>(rings))));
            break;
        }
    }
    // NaN fails every comparison, so it needs its own test to land on 0 rather than passing
    // through.
    if (t > 1) return 1;
    if (t < 0 || std::isnan(t)) return 0;
    return t;
}

// The defaults equal the TextureRenderer property defaults, which read back as the float values
// 0.7f and 0.3f. color holds red in bits 16 to 23 and blue in bits 0 to 7.
struct Mix {
    float original = 0.7f, texture = 0.3f;
    bool useColor = false;
    uint32_t color = 0xFFFFFF;
};

// One pixel from its texture value; bytes blue 0, green 1, red 2.
void ReferenceMix(const Mix& mix, float t, const uint8_t* s, const uint8_t* m, uint8_t* d) {
    // e is the unmasked result. With a colour, each channel runs linearly from the source at t = 0
    // to the colour at t = 1, truncated. Without one, source × TextureLevel × t + OriginalLevel ×
    // source is truncated and capped at 255.
    uint8_t e[3];
    for (int c = 0; c < 3; ++c) {
        const float sc = s[c];
        if (mix.useColor) {
            // Byte c of the colour feeds channel c in blue, green, red order. For 0x2080C0, blue
            // is 0xC0, green is 0x80 and red is 0x20.
            const float cc = static_cast<float>((mix.color >> (8 * c)) & 255);
            e[c] = static_cast<uint8_t>(static_cast<int>(cc * t + sc * (1 - t)));
        } else {
            // With both levels at 1 and t = 1, a source of 127 gives 254, and 128 gives 256, which
            // saturates to 255.
            const float v = (sc * mix.texture) * t + mix.original * sc;
            e[c] = v > 255 ? 255 : static_cast<uint8_t>(static_cast<int>(v));
        }
    }
    // A pixel counts as unmasked only when all three mask bytes are zero. A blue-only mask such as
    // {9, 0, 0} still blends.
    const bool black = !m || (m[0] == 0 && m[1] == 0 && m[2] == 0);
    // The mask weights the source and shifts by 8 bits rather than dividing by 255. A white mask
    // over a source of 200 gives (255 × 200) >> 8 = 199, one less than the source.
    for (int c = 0; c < 3; ++c) d[c] = black ? e[c] : static_cast<uint8_t>(((255 - m[c]) * e[c] + m[c] * s[c]) >> 8);
}

// out is taken by value and only the first three bytes of each pixel are written. Whatever image
// the caller passes in fixes every other byte of the result.
Image ReferenceTexture(Texture k, float rings, int seed, const Mix& mix, const Image& src, const Image* mask,
                       Image out) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            ReferenceMix(mix, ReferenceTextureValue(k, seed, x, y, src.w, src.h, rings), src.at(x, y),
                         mask ? mask->at(x, y) : nullptr, out.at(x, y));
    return out;
}

// Renders until the clock shows the same second before and after, so that
// the seed offset the texturer drew from it is known.
Image RenderWithKnownSeed(Host& h, const std::function<REALobject()>& render, int* seed) {
    // Retries until the clock reads the same second before and after the render, so the second the
    // renderer read is known exactly.
    for (;;) {
        const std::time_t before = std::time(nullptr);
        REALobject out = render();
        const std::time_t after = std::time(nullptr);
        Image img = out ? ReadPicture(h, out) : Image(0, 0);
        if (out) h.Release(out);
        // The picture is read and released before any retry, so a discarded render does not leak.
        if (before != after) continue;
        // rand() returns an int below 2^31, so scaling it by 2^-31 × 4999 and truncating gives an
        // offset from 0 to 4998. srand changes the process-wide rand state.
        std::srand(static_cast<unsigned>(before));
        *seed = static_cast<int>(std::rand() * 0x1p-31 * 4999);
        return img;
    }
}

// ---- Crystallize ----

struct Crystal {
    // These defaults equal the CrystallizeEffect property defaults that PropertiesAndTheirRules
    // reads back, so Crystal{} describes a fresh effect.
    int64_t type = 3;
    float size = 16, disorder = 0, edgeWidth = 0.4f;
    // With hideEdges set, borders take the midpoint of the two nearest cells' colours instead of
    // edgeColor.
    bool hideEdges = false;
    uint32_t edgeColor = 0;
    // The work record's fixed tail, which Apply always fills the same way.
    float aspect = 1, t1 = 1, t2 = 0, t3 = 0, t4 = 1, power = 2;
};

// TRIANGLE (1) and BIGANDSMALL (4), by the registered constants, place two points per cell; SQUARE
// and HEXAGON place one.
int ReferencePointsPerCell(int64_t type) { return type == 1 || type == 4 ? 2 : 1; }

void ReferencePlace(int64_t type, int32_t cx, int32_t cy, int i, float* x, float* y, float* weight) {
    // Positions are fractions of a unit cell. Type 1 alternates its x positions with the parity of
    // the cell row cy. Type 3 shifts y by half a cell on odd columns cx. Only the default case
    // sets weight, so the other types keep the caller's 1.0.
    switch (type) {
        case 1:
            *x = i == 0 ? ((cy & 1) ? 0.75f : 0.25f) : ((cy & 1) ? 0.25f : 0.75f);
            *y = i == 0 ? 0.35f : 0.65f;
            break;
        case 2:
            *x = *y = 0.5f;
            break;
        case 3:
            *x = 0.75f;
            *y = (cx & 1) ? 0.5f : 0.0f;
            break;
        // The second point's weight of 1.6 scales its distances up, so it wins a smaller region
        // than the first point.
        default:
            *x = *y = i == 0 ? 0.207f : 0.707f;
            *weight = i == 0 ? 1.0f : 1.6f;
    }
}

// x and y are absolute cell-space coordinates (cell index plus offset); d is the weighted distance
// to the pixel.
struct RefPoint {
    float x, y, d;
};

// fx and fy are the pixel's position relative to the origin of cell (cx, cy). Each of the cell's
// points is ranked into f, a list of the three nearest points kept sorted by d. The return value
// is the current third-nearest distance, which ReferenceCheck uses as its search radius.
float ReferenceCubeCheck(const Crystal& c, RefPoint* f, float fx, float fy, int32_t cx, int32_t cy) {
    const PerlinNoise noise;
    float weight = 1.0f;
    for (int i = 0; i < ReferencePointsPerCell(c.type); ++i) {
        float x, y;
        ReferencePlace(c.type, cx, cy, i, &x, &y, &weight);
        // The noise is sampled at 271 times the point's absolute position, so a point keeps the
        // same displacement whichever neighbour cell visits it.
        if (c.disorder != 0) {
            const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
            x = c.disorder * static_cast<float>(noise.Function2D((x + fcx) * 271.0f, (y + fcy) * 271.0f)) + x;
            // y's noise is sampled at the x that was already displaced, so the two assignments
            // cannot be swapped without changing every point.
            y = c.disorder *
                    static_cast<float>(noise.Function2D((x + fcx) * 271.0f + 89.0f, (y + fcy) * 271.0f + 137.0f)) +
                y;
        }
        const float dx = std::fabs(fx - x) * weight, dy = std::fabs(fy - y) * weight;
        const double power = c.power;
        // A power of 2 gives Euclidean distance and 1 gives the sum of the offsets. Any other
        // power uses the general p-norm through std::pow in double.
        const float d = c.power == 2 ? std::sqrt(dx * dx + dy * dy)
                        : c.power == 1
                            ? dx + dy
                            : static_cast<float>(std::pow(std::pow(dx, power) + std::pow(dy, power), 1 / power));
        const RefPoint p{x + static_cast<float>(cx), y + static_cast<float>(cy), d};
        // The comparisons are strict, so a NaN distance, or one that is not below the current
        // third entry, is never inserted. Ties keep the earlier point ahead of the later one.
        if (d < f[0].d) {
            f[2] = f[1];
            f[1] = f[0];
            f[0] = p;
        } else if (d < f[1].d) {
            f[2] = f[1];
            f[1] = p;
        } else if (d < f[2].d) {
            f[2] = p;
        }
    }
    return f[2].d;
}

// The search from fresh records at every pixel.
void ReferenceCheck(const Crystal& c, RefPoint* f, float px, float py) {
    // Starting every record at distance 1.0 means only points closer than one cell can enter the
    // list. If none do, f keeps three entries at (0, 0) with distance 1.
    f[0] = f[1] = f[2] = RefPoint{0, 0, 1.0f};
    // The callers add 1000 to both coordinates, so px and py stay positive here and truncation
    // acts as floor.
    const int32_t cx = static_cast<int32_t>(px), cy = static_cast<int32_t>(py);
    const float fx = px - cx, fy = py - cy;
    float r = ReferenceCubeCheck(c, f, fx, fy, cx, cy);
    // A neighbour is visited only when the current third-nearest distance exceeds the distance to
    // the shared border. For example, with fy = 0.9 and r = 0.5, the cell above (border 0.9 away)
    // is skipped, and the cell below (0.1 away) is checked with fy - 1 = -0.1.
    if (r > fy) r = ReferenceCubeCheck(c, f, fx, fy + 1, cx, cy - 1);
    if (r > 1 - fy) r = ReferenceCubeCheck(c, f, fx, fy - 1, cx, cy + 1);
    // The diagonal neighbours are checked only inside their column's branch, each against the
    // radius that the previous check returned.
    if (r > fx) {
        r = ReferenceCubeCheck(c, f, fx + 1, fy, cx - 1, cy);
        if (r > fy) r = ReferenceCubeCheck(c, f, fx + 1, fy + 1, cx - 1, cy - 1);
        if (r > 1 - fy) r = ReferenceCubeCheck(c, f, fx + 1, fy - 1, cx - 1, cy + 1);
    }
    if (r > 1 - fx) {
        r = ReferenceCubeCheck(c, f, fx - 1, fy, cx + 1, cy);
        if (r > fy) r = ReferenceCubeCheck(c, f, fx - 1, fy + 1, cx + 1, cy - 1);
        // No check follows this call, so its returned radius is not kept.
        if (r > 1 - fy) ReferenceCubeCheck(c, f, fx - 1, fy - 1, cx + 1, cy + 1);
    }
}

// Truncates toward zero and clamps to [0, limit]. When no point was found, the coordinate (0 -
// 1000) × size is negative and clamps to 0.
int ReferenceCellPixel(float v, int limit) {
    const int i = static_cast<int>(v);
    return i < 0 ? 0 : i > limit ? limit : i;
}

Image ReferenceCrystallize(const Crystal& c, const Image& src, const Image* mask, Image out) {
    // Written with !(size >= 1) so that NaN, like anything below 1, becomes 1. Values above 300
    // become 300.
    const float size = !(c.size >= 1) ? 1 : c.size > 300 ? 300 : c.size;
    RefPoint f[3];
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            uint8_t* d = out.at(x, y);
            const uint8_t* m = mask ? mask->at(x, y) : nullptr;
            // A mask pixel with red and green at 255 and a nonzero blue excludes that pixel, which
            // copies the source unchanged.
            if (m && m[2] == 255 && m[1] == 255 && m[0] != 0) {
                std::memcpy(d, src.at(x, y), 3);
                continue;
            }
            const float xf = static_cast<float>(x), yf = static_cast<float>(y);
            // The 2×2 transform maps pixels into cell space. y is divided by aspect × size, and
            // both coordinates are shifted by 1000 so they stay positive. The defaults (identity,
            // aspect 1) give x / size + 1000.
            ReferenceCheck(c, f, (c.t1 * xf + c.t2 * yf) / size + 1000,
                           (c.t3 * xf + c.t4 * yf) / (c.aspect * size) + 1000);
            // Converts the nearest point back to pixels. For size 16, a point at 1001.5 maps to
            // pixel 24.
            const uint8_t* P = src.at(ReferenceCellPixel((f[0].x - 1000) * size, src.w - 1),
                                      ReferenceCellPixel((f[0].y - 1000) * size, src.h - 1));
            // s blends from the border colour (s = 0) to the cell colour (s = 1) as the gap d1 -
            // d0 grows. With edgeWidth 0.4 and a gap of 0.08, u = 0.2 and v = 0.5, so s = (3 - 1)
            // × 0.25 = 0.5. A negative edgeWidth makes u negative for any positive gap, so s = 0.
            const float u = (f[1].d - f[0].d) / c.edgeWidth;
            float s;
            if (u < 0) {
                s = 0;
            } else if (u >= c.edgeWidth) {
                s = 1;
            } else {
                const float v = u / c.edgeWidth;
                s = (v * -2 + 3) * (v * v);
            }
            // NaN arises when the gap and the width are both 0 (0/0) or when the width is NaN, and
            // it then takes the cell colour. If no point was found, the gap is 1 - 1 = 0, so u = 0
            // and s = 0, giving the border colour.
            if (std::isnan(s)) s = 1;
            int B[3];
            const uint8_t* P2 = src.at(ReferenceCellPixel((f[1].x - 1000) * size, src.w - 1),
                                       ReferenceCellPixel((f[1].y - 1000) * size, src.h - 1));
            // When edges are hidden, the border is the midpoint of the two nearest cells' colours.
            // Otherwise it is the edge colour, taken byte by byte in blue, green, red order.
            for (int k = 0; k < 3; ++k)
                B[k] = c.hideEdges ? static_cast<int>(static_cast<float>(P[k] - P2[k]) * 0.5f + P2[k])
                                   : static_cast<int>((c.edgeColor >> (8 * k)) & 255);
            // e runs from the border colour B at s = 0 to the cell colour P at s = 1.
            for (int k = 0; k < 3; ++k) {
                const int e = static_cast<int>(static_cast<float>(P[k] - B[k]) * s + B[k]);
                const bool black = !m || (m[0] == 0 && m[1] == 0 && m[2] == 0);
                // Unlike the texture mix, the mask here weights the cell colour P rather than the
                // source pixel, again with a shift by 8 bits.
                d[k] = static_cast<uint8_t>(black ? e : (P[k] * m[k] + (255 - m[k]) * e) >> 8);
            }
        }
    return out;
}

// Sets only the six properties. The tail fields of Crystal (aspect, transform, power) are not
// properties, and Apply supplies them itself.
REALobject NewCrystallize(Host& h, const Crystal& c) {
    REALobject o = h.NewInstance("CrystallizeEffect");
    h.Set(o, "Type", c.type);
    h.Set(o, "Size", c.size);
    h.Set(o, "Disorder", c.disorder);
    h.Set(o, "EdgeWidth", c.edgeWidth);
    h.Set(o, "HideEdges", c.hideEdges);
    h.Set(o, "EdgeColor", c.edgeColor);
    return o;
}

// A work context over test-owned pixels, as the runner fills it.
MPFilterContext HeaderOver(Image& src, Image& dst, Image* mask) {
    // Rows are tightly packed at 4 bytes per pixel. The mask fields stay zero when there is no
    // mask, so mask rows use the mask's own width.
    MPFilterContext c{};
    c.width = src.w;
    c.height = src.h;
    c.bytesPerPixel = 4;
    c.srcPixels = src.px.data();
    c.srcRowBytes = 4 * src.w;
    c.dstPixels = dst.px.data();
    c.dstRowBytes = 4 * dst.w;
    if (mask) {
        c.maskPixels = mask->px.data();
        c.maskRowBytes = 4 * mask->w;
        c.maskBytesPerPixel = 4;
    }
    return c;
}

// Row splits a runner may choose: all at once, one row at a time from the
// bottom, and random blocks in random order.
std::vector<std::vector<std::pair<int, int>>> Splits(int height, uint32_t seed) {
    // Each of the three lists covers every row exactly once. The second list runs from the last
    // row to the first.
    std::vector<std::vector<std::pair<int, int>>> splits(3);
    splits[0].push_back({0, height});
    for (int r = height - 1; r >= 0; --r) splits[1].push_back({r, r + 1});
    std::mt19937 rng(seed);
    // The third list uses blocks of 1 to 7 rows, with the last block cut to fit. For a height of 5
    // it might give [0,3) and [3,5) before the shuffle.
    for (int r = 0; r < height;) {
        const int n = std::min(height - r, 1 + static_cast<int>(rng() % 7));
        splits[2].push_back({r, r + n});
        r += n;
    }
    std::shuffle(splits[2].begin(), splits[2].end(), rng);
    return splits;
}

// Runs each range on the calling thread in list order, each with its own parameter block over the
// same shared context.
void RunSplit(MPFilterWorker worker, MPFilterContext* context, const std::vector<std::pair<int, int>>& split) {
    for (auto [first, end] : split) {
        MPParamBlock block{first, end, context};
        worker(&block);
    }
}

}  // namespace

// Checks the two registered classes, their shared superclass, the interface that only
// CrystallizeEffect declares, and the size of the texture class's data.
TEST(KxRender, RegistersBothClassesBehindTheEffectGate) {
    auto h = RenderHost();
    EXPECT_EQ(h->Registrations("KxRender"),
              (std::vector<std::string>{"class TextureRenderer", "class CrystallizeEffect"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    const kxhost::ClassInfo* texture = h->FindClass("TextureRenderer");
    const kxhost::ClassInfo* crystal = h->FindClass("CrystallizeEffect");
    ASSERT_TRUE(texture && crystal);
    EXPECT_STREQ(texture->def->superName, "MPImageFilter");
    EXPECT_STREQ(crystal->def->superName, "MPImageFilter");
    EXPECT_STREQ(texture->def->interfaces, "");
    EXPECT_STREQ(crystal->def->interfaces, "IGraphicsEffect");
    EXPECT_EQ(texture->def->dataSize, 20u);
    EXPECT_EQ(texture->def->mFlags | crystal->def->mFlags, 0u);
    const char* constants[] = {"TRIANGLE", "SQUARE", "HEXAGON", "BIGANDSMALL"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->ConstantInteger("CrystallizeEffect", constants[i]), i + 1);
    for (const char* name : {"TextureRenderer", "CrystallizeEffect"}) {
        Ref o(*h, h->NewInstance(name));
        // Each class's own data must start directly after the MPImageFilterData block in the same
        // instance.
        EXPECT_EQ(static_cast<char*>(h->Data(o, "MPImageFilter")) + sizeof(MPImageFilterData), h->Data(o, name));
    }
    EXPECT_HOST_CLEAN(*h);
    // Versions 2010.5 and 100.5 register neither class, while 100.0 registers both.
    for (double version : {2010.5, 100.5}) EXPECT_TRUE(RenderHost(version)->Registrations("KxRender").empty());
    EXPECT_EQ(RenderHost(100.0)->Registrations("KxRender").size(), 2u);
}

TEST(PerlinNoise, LatticeValuesAndOctaveSums) {
    // For n = 0 the hash reduces to its last constant, about -0.2818, which the next line bounds.
    EXPECT_EQ(PerlinNoise::Noise(0), 1.0 - 1376312589.0 / 1073741824.0);
    EXPECT_LT(PerlinNoise::Noise(0), -0.28);
    // Noise(x, y) hashes x + 57y, so (0, 1) and (57, 0) both reach point 57.
    EXPECT_EQ(PerlinNoise::Noise(57, 0), PerlinNoise::Noise(57));
    EXPECT_EQ(PerlinNoise::Noise(0, 1), PerlinNoise::Noise(57));
    // Every step wraps at 32 bits, extremes included.
    std::mt19937 rng(3);
    // The extreme values and their neighbours exercise the 32-bit wrap at every step of the hash.
    std::vector<int32_t> points = {0, 1, -1, 57, INT32_MAX, INT32_MIN, INT32_MAX - 57};
    for (int i = 0; i < 2000; ++i) points.push_back(static_cast<int32_t>(rng()));
    for (int32_t n : points) {
        const double v = PerlinNoise::Noise(n);
        EXPECT_EQ(v, ReferenceLatticeValue(n)) << n;
        EXPECT_TRUE(v > -1.0 && v <= 1.0) << n;
    }
    const int32_t x = INT32_MAX - 3, y = INT32_MIN + 9;
    // The reference adds x + 57y in 64 bits and lets the cast to 32 bits wrap, which the
    // renderer's value must equal.
    EXPECT_EQ(PerlinNoise::Noise(x, y), ReferenceLatticeValue(int64_t{x} + 57 * int64_t{y}));

    // Lattice points give the lattice value; truncation is toward zero.
    EXPECT_EQ(PerlinNoise::SmoothedNoise(0, 0), PerlinNoise::Noise(0));
    EXPECT_EQ(PerlinNoise::SmoothedNoise(3, -2), PerlinNoise::Noise(3, -2));
    // Both coordinates truncate to cell 0, and the assertion shows that fractions of -0.25 and
    // 0.25 give the same result.
    EXPECT_EQ(PerlinNoise::SmoothedNoise(-0.25), PerlinNoise::SmoothedNoise(0.25));
    // -1.25 truncates toward zero to cell -1, blending Noise(-1) and Noise(0) with the weight for
    // a fraction of 0.25.
    EXPECT_EQ(PerlinNoise::SmoothedNoise(-1.25),
              PerlinNoise::CosineInterpolate(PerlinNoise::Noise(-1), PerlinNoise::Noise(0), 0.25));
    EXPECT_EQ(PerlinNoise::CosineInterpolate(0.3, 0.9, 0), 0.3);

    // Every octave of the default generator samples lattice point (0, 0).
    const PerlinNoise standard;
    // At (0, 0), scaling by any octave's frequency stays at lattice point 0, so the sum is
    // Noise(0) times 1 + 0.65 + 0.65² + 0.65³.
    double sum = 0, a = 1;
    for (int i = 0; i < 4; ++i, a *= 0.65) sum += PerlinNoise::Noise(0) * a;
    EXPECT_EQ(standard.Function2D(0, 0), sum);
    EXPECT_DOUBLE_EQ(standard.Function2D(0, 0), PerlinNoise::Noise(0) * (1 + 0.65 + 0.65 * 0.65 + 0.65 * 0.65 * 0.65));
    EXPECT_EQ(standard.Function(0), sum);
    // An octave count of zero or less runs no octaves and sums to 0.
    for (int32_t octaves : {0, -1, INT32_MIN}) {
        const PerlinNoise none(0.5, 1, 0.5, octaves);
        EXPECT_EQ(none.Function2D(3.7, 1.2), 0.0);
        EXPECT_EQ(none.Function(3.7), 0.0);
    }
}

// Beyond the 32-bit lattice the cell keeps its low 32 bits; a coordinate
// that is not finite gives a value that is not a number.
TEST(PerlinNoise, CoordinatesBeyondTheLatticeAreDefined) {
    using P = PerlinNoise;
    // 2^40 has zero low 32 bits, so the cell is 0 and the fraction is 0.25.
    EXPECT_EQ(P::SmoothedNoise(0x1p40 + 0.25), P::CosineInterpolate(P::Noise(0), P::Noise(1), 0.25));
    EXPECT_EQ(P::SmoothedNoise(-(0x1p33 + 5.5)), P::CosineInterpolate(P::Noise(-5), P::Noise(-4), -0.5));
    // 3e9 does not fit in int32; its low 32 bits reread as a signed value give a negative cell
    // index.
    EXPECT_EQ(P::SmoothedNoise(3e9, 0), P::Noise(static_cast<int32_t>(static_cast<uint32_t>(3000000000u))));
    // As a double, 1e300 is an integer multiple of 2^32, so both cells wrap to 0 and the fractions
    // are 0.
    EXPECT_EQ(P::SmoothedNoise(1e300, -1e300), P::Noise(0));
    // NaN and the infinities have no cell to wrap into, and each result must be NaN.
    for (double bad : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(P::SmoothedNoise(bad)));
        EXPECT_TRUE(std::isnan(P::SmoothedNoise(1.5, bad)));
        EXPECT_TRUE(std::isnan(PerlinNoise().Function2D(bad, 0)));
    }
}

// The row tables give Function2D to the bit, for every generator shape the
// tables accept and for those they leave to the plain sums.
TEST(PerlinNoise, RowTablesGiveFunction2DToTheBit) {
    // The generators cover the five texture shapes, the default, and shapes the tables refuse and
    // leave to Function2D.
    const PerlinNoise generators[] = {
        NoiseOf(Texture::Clouds),          NoiseOf(Texture::Labyrinth), NoiseOf(Texture::Marble),
        NoiseOf(Texture::Textile),         NoiseOf(Texture::Wood),      PerlinNoise(),
        PerlinNoise(8, 1, 0.5, 8),          // f up to 2^10
        PerlinNoise(0x1p-12, 0.7, 1.3, 5),  // 4096 weights
        PerlinNoise(0x1p-13, 1, 0.5, 2),    // too many weights: plain
        PerlinNoise(0.1, 1, 0.5, 3),        // not a power of two: plain
        PerlinNoise(0.5, 1, 0.5, 40),       // too many octaves: plain
        PerlinNoise(0.25, 1, 0.5, 0),
    };
    std::mt19937 rng(5);
    for (const PerlinNoise& g : generators) {
        // The tables are built once per generator and reused for every row.
        const NoiseRowTables tables = MakeNoiseRowTables(g);
        struct Row {
            int32_t x0, y, count;
        };
        // The rows include a run that ends exactly at INT32_MAX, a negative start, and a negative
        // y.
        std::vector<Row> rows = {
            {0, 0, 700}, {4998, 4998, 300}, {INT32_MAX - 40, INT32_MAX, 41}, {-37, 12, 90}, {5, -3, 20}};
        for (int i = 0; i < 20; ++i)
            rows.push_back({static_cast<int32_t>(rng() % 70000), static_cast<int32_t>(rng() % 70000),
                            1 + static_cast<int32_t>(rng() % 300)});
        for (const Row& r : rows) {
            std::vector<double> out(r.count);
            Function2DRow(g, tables, r.x0, r.y, r.count, out.data());
            int wrong = 0;
            // Expected coordinates are summed in 64 bits, so x0 + i cannot overflow before the
            // conversion to double. Bits are compared rather than values so that NaN and signed
            // zero count.
            for (int32_t i = 0; i < r.count; ++i)
                wrong += !SameBits(out[i], g.Function2D(static_cast<double>(int64_t{r.x0} + i), r.y));
            EXPECT_EQ(wrong, 0) << "frequency " << g.frequency << " octaves " << g.octaves << " row " << r.x0 << ","
                                << r.y;
        }
    }
}

TEST(TextureRenderer, LevelPropertiesClampAndKeepSinglePrecision) {
    auto h = RenderHost();
    Ref r(*h, h->NewInstance("TextureRenderer"));
    // The levels are kept as Single, so 0.7 reads back as the nearest float, 0.699999988079071.
    EXPECT_EQ(h->Get(r, "OriginalLevel").Real(), 0.699999988079071);
    EXPECT_EQ(h->Get(r, "TextureLevel").Real(), 0.30000001192092896);
    EXPECT_FALSE(h->Get(r, "UseTextureColor").Boolean());
    EXPECT_EQ(h->Get(r, "TextureColor").Integer(), 0xFFFFFF);
    EXPECT_FALSE(h->Get(r, "IgnoreAlpha").Boolean());
    struct Case {
        double set, want;
    };
    // A value that is not a number leaves the level as it was (0.25 here).
    const Case cases[] = {{1.5, 1},     {-0.2, 0}, {0.7, 0.699999988079071}, {kInf, 1}, {-kInf, 0}, {0.25, 0.25},
                          {kNaN, 0.25}, {1e300, 1}};
    // Both levels clamp to [0, 1], and values that overflow float clamp too. NaN leaves the level
    // at 0.25 because cases run in order on one renderer.
    for (const char* level : {"OriginalLevel", "TextureLevel"})
        for (const Case& c : cases) {
            h->Set(r, level, c.set);
            EXPECT_EQ(h->Get(r, level).Real(), c.want) << level << " " << c.set;
        }
    r.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// Every texture, plain and with the texture colour, with and without a mask,
// against the per-pixel reference; the seed offset comes from the clock.
TEST(TextureRenderer, EveryTextureMatchesThePlainReference) {
    // The mask is larger than the source. Pixel (x, y) of the source reads mask pixel (x, y), so
    // only the mask's top-left 61×37 area counts.
    auto h = RenderHost();
    const Image src = RandomImage(61, 37, 1), mask = RandomMask(64, 40, 2);
    Ref source(*h, MakePicture(*h, src)), maskPic(*h, MakePicture(*h, mask, 24));
    Ref r(*h, h->NewInstance("TextureRenderer"));
    struct Case {
        const char* decl;
        Texture kind;
        double rings;  // NaN: the method takes none
    };
    const Case cases[] = {{kClouds, Texture::Clouds, kNaN}, {kLabyrinth, Texture::Labyrinth, kNaN},
                          {kMarble, Texture::Marble, kNaN}, {kTextile, Texture::Textile, kNaN},
                          {kWood, Texture::Wood, kNaN},     {kWoodRings, Texture::Wood, 3.3},
                          {kWoodRings, Texture::Wood, -7}};
    // Each reference starts from a picture the host creates, so any byte the reference does not
    // write matches the renderer's new picture.
    const Image fresh = NewPictureBytes(*h, src.w, src.h);
    for (const Case& c : cases)
        for (bool useColor : {false, true})
            for (bool masked : {false, true}) {
                Mix mix;
                // The levels differ between the colour and plain cases, so a mix rule that swapped
                // them would show.
                mix.original = useColor ? 0.4f : 0.55f;
                mix.texture = 0.9f;
                mix.useColor = useColor;
                mix.color = 0x2080C0;
                h->Set(r, "OriginalLevel", static_cast<double>(mix.original));
                h->Set(r, "TextureLevel", static_cast<double>(mix.texture));
                h->Set(r, "UseTextureColor", useColor);
                // The property keeps the low 24 bits, so the reference uses 0x2080C0.
                h->Set(r, "TextureColor", 0xAB2080C0u);  // the top byte is ignored
                REALobject m = masked ? maskPic.get() : nullptr;
                int seed = 0;
                const Image got = RenderWithKnownSeed(
                    *h,
                    [&] {
                        return std::isnan(c.rings) ? h->Call(r, c.decl, source.get(), m).Object()
                                                   : h->Call(r, c.decl, source.get(), c.rings, m).Object();
                    },
                    &seed);
                // Wood called without rings renders as 12 rings.
                const float rings = std::isnan(c.rings) ? 12.0f : static_cast<float>(c.rings);
                const Image want = ReferenceTexture(c.kind, rings, seed, mix, src, masked ? &mask : nullptr, fresh);
                EXPECT_EQ(FirstDifference(got, want), "")
                    << c.decl << " rings " << c.rings << " colour " << useColor << " masked " << masked;
            }
    EXPECT_EQ(FirstDifference(ReadPicture(*h, source), src), "");
    EXPECT_EQ(FilterError(*h, r), 0);
    r.Reset();
    source.Reset();
    maskPic.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// The mix rules where the texture value is 0 or 1 and the mask is white or
// blue only.
TEST(TextureRenderer, MixRulesAtTheEdges) {
    struct Case {
        const char* name;
        Mix mix;
        float t;
        uint8_t mask[3];  // blue, green, red
        uint8_t source, want;
    };
    // red sets useColor with 0x00FF0000, whose red byte (bits 16 to 23) is 255 while green and
    // blue are 0.
    const Mix keep{1, 0}, none{0, 0}, both{1, 1}, red{0.7f, 0.3f, true, 0x00FF0000};
    const Case cases[] = {
        {"levels 1/0 keep the source", keep, 0.37f, {0, 0, 0}, 201, 201},
        {"levels 0/0 give 0", none, 0.8f, {0, 0, 0}, 201, 0},
        {"both levels at t 1: 127 doubles", both, 1, {0, 0, 0}, 127, 254},
        {"both levels at t 1: 128 saturates", both, 1, {0, 0, 0}, 128, 255},
        {"colour at t 0 is the source", red, 0, {0, 0, 0}, 77, 77},
        {"colour at t 1 is the colour", red, 1, {0, 0, 0}, 77, 255},
        {"white mask: one less than the source", both, 1, {255, 255, 255}, 200, 199},
        {"white mask on 0", both, 1, {255, 255, 255}, 0, 0},
        {"blue only is not black", both, 1, {9, 0, 0}, 100, 199},  // red: (255 x 200) >> 8
    };
    for (const Case& c : cases) {
        // The generator is not used here, because MixTexture receives t directly through its last
        // argument.
        const TexturerTables tables(c.mix.original, c.mix.texture, PerlinNoise());
        // All three channels hold the same source value. The fourth destination byte starts at 42
        // to show that it is never written.
        uint8_t src[4] = {c.source, c.source, c.source, 0}, dst[4] = {0, 0, 0, 42};
        const uint8_t mask[4] = {c.mask[0], c.mask[1], c.mask[2], 0};
        const bool masked = c.mask[0] | c.mask[1] | c.mask[2];
        // The colour is laid out as four bytes in pixel order, with red in byte 2.
        const uint8_t color[4] = {0, 0, 255, 0};  // red, as the renderer lays it out
        const TextureRow row{1, 0, src, dst, masked ? mask : nullptr, 4, 4, c.mix.useColor ? color : nullptr};
        // Mixes one pixel, from 0 up to 1, with the texture value taken from c.t.
        MixTexture(tables, row, 0, 1, &c.t);
        EXPECT_EQ(dst[RED_PIX], c.want) << c.name;
        EXPECT_EQ(dst[ALPHA_PIX], 42) << c.name;  // the fourth byte is left alone
        uint8_t ref[3];
        ReferenceMix(c.mix, c.t, src, masked ? mask : nullptr, ref);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), std::vector<uint8_t>(ref, ref + 3)) << c.name;
    }
}

// Wood without rings is wood with 12; no rings, or rings that are not a
// finite Single, give t = 0: the source scaled by OriginalLevel, or the
// source itself under the texture colour. Negative rings render as positive.
TEST(TextureRenderer, WoodRings) {
    auto h = RenderHost();
    const Image src = RandomImage(40, 23, 9);
    Ref source(*h, MakePicture(*h, src));
    Ref r(*h, h->NewInstance("TextureRenderer"));
    // Two renders within one second of the clock draw the same seed offset.
    auto pair = [&](const std::function<REALobject()>& a, const std::function<REALobject()>& b) {
        // Repeats both renders until no second boundary falls between them, so both draw the same
        // seed offset.
        for (;;) {
            const std::time_t before = std::time(nullptr);
            Ref ra(*h, a()), rb(*h, b());
            // A retry discards both results when the clock has moved.
            if (std::time(nullptr) != before) continue;
            return FirstDifference(ReadPicture(*h, ra), ReadPicture(*h, rb));
        }
    };
    // rings is captured by value because the returned lambda outlives this call.
    auto wood = [&](double rings) {
        return [&, rings] { return h->Call(r, kWoodRings, source.get(), rings, nullptr).Object(); };
    };
    // A fresh renderer has the default levels, and wood without rings must match wood with 12.
    EXPECT_EQ(pair([&] { return h->Call(r, kWood, source.get(), nullptr).Object(); }, wood(12)), "");
    // |sin(-z)| = |sin z|, so -5.5 rings render as 5.5.
    EXPECT_EQ(pair(wood(-5.5), wood(5.5)), "");

    const Image fresh = NewPictureBytes(*h, src.w, src.h);
    for (bool useColor : {false, true}) {
        h->Set(r, "UseTextureColor", useColor);
        // With t = 0, the colour rule leaves the source exactly, and the plain rule truncates 0.7f
        // × source because the texture term vanishes.
        Image want = fresh;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int k = 0; k < 3; ++k)
                    want.at(x, y)[k] =
                        useColor ? src.at(x, y)[k] : static_cast<uint8_t>(static_cast<int>(0.7f * src.at(x, y)[k]));
        // 1e300 and -1e39 overflow Single to infinity, which gives NaN and then t = 0, the same as
        // NaN. Zero of either sign gives sin(0) = 0.
        for (double rings : {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e39}) {
            Ref out(*h, h->Call(r, kWoodRings, source.get(), rings, nullptr));
            ASSERT_TRUE(out);
            EXPECT_EQ(FirstDifference(ReadPicture(*h, out), want), "") << rings << " colour " << useColor;
        }
    }
    r.Reset();
    source.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// One texturer shared by the row parts gives the same bytes for any split of
// the rows, and the bytes of the reference.
TEST(TextureRenderer, RowPartsGiveTheSameBytesForAnySplit) {
    // Source and mask are the same size, so the mask row bytes computed from the mask width equal
    // the source's.
    Image src = RandomImage(300, 41, 4), mask = RandomMask(300, 41, 5);
    CloudsTexturer clouds(0.6f, 0.5f);
    LabyrinthTexturer labyrinth(0.6f, 0.5f);
    MarbleTexturer marble(0.6f, 0.5f);
    TextileTexturer textile(0.6f, 0.5f);
    WoodTexturer wood(0.6f, 0.5f, 4.5f);
    struct Case {
        BaseTexturer* texturer;
        Texture kind;
        int seed;
    };
    // Each texturer fixes its own seed offset when built, and the reference reads it from there.
    const Case cases[] = {{&clouds, Texture::Clouds, clouds.fields.seedOffset},
                          {&labyrinth, Texture::Labyrinth, labyrinth.fields.seedOffset},
                          {&marble, Texture::Marble, marble.fields.seedOffset},
                          {&textile, Texture::Textile, textile.fields.seedOffset},
                          {&wood, Texture::Wood, wood.fields.seedOffset}};
    for (const Case& c : cases) {
        // SetSize runs once, before any rows, and the same texturer then serves every split and
        // every mix.
        c.texturer->SetSize(src.w, src.h);
        for (bool useColor : {false, true})
            for (bool masked : {false, true}) {
                const Mix mix{0.6f, 0.5f, useColor, 0x10E070};
                const Image want =
                    ReferenceTexture(c.kind, 4.5f, c.seed, mix, src, masked ? &mask : nullptr, Image(src.w, src.h));
                // The split seed is reused from the texture seed only to vary the random blocks
                // between textures.
                for (const auto& split : Splits(src.h, c.seed)) {
                    Image dst(src.w, src.h);
                    TextureContext context{};
                    context.header = HeaderOver(src, dst, masked ? &mask : nullptr);
                    context.texturer = c.texturer;
                    context.useTextureColor = useColor;
                    // StorePixel lays the colour out in the renderer's pixel order.
                    StorePixel(context.colorPixel, mix.color);
                    RunSplit(masked ? RenderTextureMaskPart : RenderTexturePart, &context.header, split);
                    // rowsDone must total the height after every split, so each part counts only
                    // its own rows.
                    EXPECT_EQ(context.header.rowsDone, src.h);
                    EXPECT_EQ(FirstDifference(dst, want), "")
                        << static_cast<int>(c.kind) << " colour " << useColor << " masked " << masked;
                }
            }
    }
}

TEST(TextureRenderer, UnusablePicturesSetTheErrorWordAndMasksFollowIgnoreAlpha) {
    auto h = RenderHost();
    Ref r(*h, h->NewInstance("TextureRenderer"));
    Ref src(*h, MakePicture(*h, RandomImage(12, 9, 3)));
    Ref shallow(*h, kxhost::NewPicture(*h, 12, 9, 16));
    // A nil source and a 16-bit source each return nil with kFilterErrorPicture.
    for (const char* decl : {kClouds, kLabyrinth}) {
        // The error word is reset before each call, so every failure has to set it again.
        for (REALobject bad : {static_cast<REALobject>(nullptr), shallow.get()}) {
            FilterError(*h, r) = 0;
            EXPECT_TRUE(h->Call(r, decl, bad, nullptr).IsNil());
            EXPECT_EQ(FilterError(*h, r), kFilterErrorPicture);
        }
    }
    // The word stays until something else changes it.
    Ref fine(*h, h->Call(r, kClouds, src.get(), nullptr));
    // A later call that succeeds leaves the earlier error word in place.
    EXPECT_TRUE(fine);
    EXPECT_EQ(FilterError(*h, r), kFilterErrorPicture);

    // A mask the effect cannot use: too small, 16 bits deep, not lockable.
    Ref narrow(*h, kxhost::NewPicture(*h, 11, 9)), mask16(*h, kxhost::NewPicture(*h, 12, 9, 16));
    // A depth of 7 makes the picture one whose pixels cannot be locked for the mask.
    Ref unlockable(
        *h, h->Construct("Picture", "Constructor(width as Integer, height as Integer, Depth as Integer)", 12, 9, 7));
    // A mask one column too narrow, one 16 bits deep, and one that cannot be locked each give
    // kFilterErrorMask.
    for (REALobject m : {narrow.get(), mask16.get(), unlockable.get()}) {
        FilterError(*h, r) = 0;
        EXPECT_TRUE(h->Call(r, kMarble, src.get(), m).IsNil());
        EXPECT_EQ(FilterError(*h, r), kFilterErrorMask);
    }

    // The result carries the source's mask unless IgnoreAlpha is set.
    Ref bare(*h, h->Call(r, kTextile, src.get(), nullptr));
    // The source has no mask yet, so this result has none either.
    EXPECT_TRUE(h->Call(bare, kGetMask, false).IsNil());
    // Passing true makes the source create its mask, which later results share.
    Ref srcMask(*h, h->Call(src, kGetMask, true));
    Ref withMask(*h, h->Call(r, kTextile, src.get(), nullptr));
    Ref outMask(*h, h->Call(withMask, kGetMask, false));
    // The output mask is the source's mask object itself, compared by reference.
    EXPECT_EQ(outMask.get(), srcMask.get());
    // With IgnoreAlpha set, the result gets no mask even though the source now has one.
    h->Set(r, "IgnoreAlpha", true);
    Ref ignoring(*h, h->Call(r, kTextile, src.get(), nullptr));
    EXPECT_TRUE(h->Call(ignoring, kGetMask, false).IsNil());
    for (Ref* o :
         {&r, &src, &shallow, &fine, &narrow, &mask16, &unlockable, &bare, &srcMask, &withMask, &outMask, &ignoring})
        o->Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(CrystallizeEffect, PropertiesAndTheirRules) {
    auto h = RenderHost();
    // A fresh effect reads back the same defaults that Crystal{} holds.
    Ref c(*h, h->NewInstance("CrystallizeEffect"));
    EXPECT_FALSE(h->Get(c, "IgnoreAlpha").Boolean());
    EXPECT_EQ(h->Get(c, "Size").Real(), 16);
    EXPECT_EQ(h->Get(c, "Disorder").Real(), 0);
    EXPECT_EQ(h->Get(c, "Type").Integer(), 3);
    EXPECT_EQ(h->Get(c, "EdgeWidth").Real(), static_cast<double>(0.4f));
    EXPECT_FALSE(h->Get(c, "HideEdges").Boolean());
    EXPECT_TRUE(h->Get(c, "Mask").IsNil());
    EXPECT_EQ(h->Get(c, "EdgeColor").Integer(), 0);
    // The instance data is read directly so the shape procedure and points-per-cell can be checked
    // as Type changes.
    const auto* data = h->DataAs<CrystallizeEffectData>(c, "CrystallizeEffect");
    EXPECT_TRUE(data->shapeProc);
    EXPECT_EQ(data->pointsPerCell, 1);

    // Values other than 1 to 4 change nothing.
    h->Set(c, "Type", 4);
    // The shape procedure is kept so that rejected Types can be shown to leave it alone.
    const ShapeProc octagon = data->shapeProc;
    // (1 << 32) + 2 has low 32 bits of 2 and is still rejected, so the whole 64-bit value is
    // range-checked.
    for (int64_t bad : {int64_t{0}, int64_t{5}, int64_t{-1}, (int64_t{1} << 32) + 2}) {
        h->Set(c, "Type", bad);
        EXPECT_EQ(h->Get(c, "Type").Integer(), 4);
        EXPECT_EQ(data->shapeProc, octagon);
        EXPECT_EQ(data->pointsPerCell, 2);
    }
    // Setting a valid Type updates pointsPerCell at once, without an Apply.
    h->Set(c, "Type", 2);
    EXPECT_EQ(data->pointsPerCell, 1);

    // EdgeColor keeps the low 24 bits.
    h->Set(c, "EdgeColor", 0xFF123456u);
    EXPECT_EQ(h->Get(c, "EdgeColor").Integer(), 0x123456);

    // Size is clamped to 1..300 at each Apply and written back, before the
    // nil-source check; a Size that is not a number becomes 1.
    Ref src(*h, MakePicture(*h, RandomImage(5, 4, 1)));
    // Size is set as Single, and each case runs with a real source and with nil, to show the
    // write-back happens even on the nil path.
    struct Case {
        float set, want;
    };
    // NaN and minus infinity both become 1, below 1 becomes 1, above 300 becomes 300, and 7.5
    // stays.
    for (Case k : {Case{0.5f, 1}, Case{1000, 300}, Case{7.5f, 7.5f}, Case{static_cast<float>(kNaN), 1},
                   Case{-static_cast<float>(kInf), 1}}) {
        for (REALobject s : {src.get(), static_cast<REALobject>(nullptr)}) {
            h->Set(c, "Size", k.set);
            Ref out(*h, h->Call(c, kApplyMask, s, nullptr));
            // The clamped Size is written back to the property even when the nil source fails.
            EXPECT_EQ(h->Get(c, "Size").Real(), k.want) << k.set;
        }
    }
    // The Mask property holds its own reference until the effect goes.
    Ref mask(*h, MakePicture(*h, Image(5, 4)));
    // The effect holds its own reference, so releasing the test's reference must leave the mask
    // alive until the effect goes. The clean host check at the end confirms that both were freed.
    h->Set(c, "Mask", mask.get());
    mask.Reset();
    src.Reset();
    c.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// SQUARE cells of 16 pixels: the centre pixel of every whole cell takes the
// source colour at that centre.
TEST(CrystallizeEffect, SquareCellCentresTakeTheColourUnderTheirPoint) {
    auto h = RenderHost();
    const Image src = RandomImage(64, 48, 6);
    Ref source(*h, MakePicture(*h, src));
    // SQUARE places one point at each cell's centre.
    Ref c(*h, NewCrystallize(*h, {.type = 2, .size = 16}));
    Ref out(*h, h->Call(c, kApplyMask, source.get(), nullptr));
    ASSERT_TRUE(out);
    const Image got = ReadPicture(*h, out);
    // Pixel 24 maps to 24 / 16 + 1000 = 1001.5, exactly the centre point, at distance 0. The
    // nearest neighbour points lie a full cell away, and a distance of 1 never enters the list, so
    // the second distance stays 1. That makes u = 1 / 0.4 = 2.5 and s = 1, the cell colour taken
    // from pixel 24.
    for (int y = 8; y < 48; y += 16)
        for (int x = 8; x < 64; x += 16)
            EXPECT_EQ(std::vector<uint8_t>(got.at(x, y), got.at(x, y) + 3),
                      std::vector<uint8_t>(src.at(x, y), src.at(x, y) + 3))
                << x << "," << y;
    out.Reset();
    c.Reset();
    source.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// Every shape, with and without disorder, hidden or coloured edges, narrow,
// wide, negative, zero and not-a-number edge widths, through a mask or not:
// the fast kernel against the plain per-pixel search.
TEST(CrystallizeEffect, MatchesThePlainReference) {
    auto h = RenderHost();
    const Image src = RandomImage(53, 37, 7), mask = RandomMask(60, 40, 8);
    Ref source(*h, MakePicture(*h, src)), maskPic(*h, MakePicture(*h, mask));
    // A NaN Single edge width, which takes the s = 1 path wherever the gap is finite.
    const float nan = static_cast<float>(kNaN);
    // The cases pair each shape with and without disorder, zero and negative edge widths of both
    // signs, and sizes at both clamp limits.
    const Crystal cases[] = {
        {.type = 1, .size = 9},
        {.type = 2, .size = 9, .edgeWidth = 2.5f, .edgeColor = 0x336699},
        {.type = 3, .size = 16},
        {.type = 4, .size = 7.5f, .edgeWidth = 1.1f, .hideEdges = true},
        {.type = 1, .size = 6, .disorder = 0.6f, .edgeWidth = 2.5f, .hideEdges = true},
        {.type = 2, .size = 5, .disorder = 0.35f, .edgeColor = 0xFF8000},
        {.type = 3, .size = 8, .disorder = 1.7f, .edgeWidth = 0.9f},
        {.type = 4, .size = 11, .disorder = -0.8f, .edgeWidth = 3, .hideEdges = true},
        {.type = 3, .size = 1, .disorder = 0.4f},
        {.type = 2, .size = 4, .edgeWidth = -0.3f, .edgeColor = 0x00FF00},
        {.type = 2, .size = 4, .edgeWidth = 0.0f, .edgeColor = 0x00FF00},
        {.type = 1, .size = 4, .edgeWidth = -0.0f, .hideEdges = true},
        {.type = 4, .size = 6, .edgeWidth = nan, .edgeColor = 0x0000FF},
        {.type = 3, .size = 300},
    };
    // The reference starts from a host-made picture, as in the texture test.
    const Image fresh = NewPictureBytes(*h, src.w, src.h);
    for (const Crystal& k : cases)
        for (bool masked : {false, true}) {
            Ref c(*h, NewCrystallize(*h, k));
            Ref out(*h, h->Call(c, kApplyMask, source.get(), masked ? maskPic.get() : nullptr));
            ASSERT_TRUE(out);
            // The reference builds its expected bytes directly from the property values, and the
            // comparison requires an exact match.
            const Image want = ReferenceCrystallize(k, src, masked ? &mask : nullptr, fresh);
            EXPECT_EQ(FirstDifference(ReadPicture(*h, out), want), "")
                << "type " << k.type << " size " << k.size << " disorder " << k.disorder << " edge width "
                << k.edgeWidth << " hide " << k.hideEdges << " masked " << masked;
        }
    EXPECT_EQ(FirstDifference(ReadPicture(*h, source), src), "");
    source.Reset();
    maskPic.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// A Disorder that is not a number, infinite or so large that the noise
// leaves the 32-bit lattice moves every point out of reach: no point is
// found, and every pixel takes the edge colour (with HideEdges, the colour of
// the source's first pixel).
TEST(CrystallizeEffect, DisorderBeyondReachLeavesNoPointNearAnyPixel) {
    auto h = RenderHost();
    const Image src = RandomImage(23, 17, 9);
    Ref source(*h, MakePicture(*h, src));
    // -3e8 displaces points so far that the noise coordinate, about 271 × 3e8, exceeds the 32-bit
    // range.
    for (float disorder : {static_cast<float>(kNaN), static_cast<float>(kInf), 1e30f, -3e8f})
        for (bool hide : {false, true}) {
            // No mask is given, so every pixel takes the found-no-point path that
            // ReferenceCrystallize traces: a gap of 0, s = 0, and the border colour.
            Ref c(*h, NewCrystallize(
                          *h, {.type = 4, .size = 5, .disorder = disorder, .hideEdges = hide, .edgeColor = 0x336699}));
            Ref out(*h, h->Call(c, kApply, source.get()));
            ASSERT_TRUE(out);
            const Image got = ReadPicture(*h, out);
            // When edges are hidden, both nearest records keep coordinate 0, which clamps to pixel
            // (0, 0), so their midpoint is that pixel.
            int wrong = 0;
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x) {
                    const uint8_t* want = hide ? src.at(0, 0) : reinterpret_cast<const uint8_t*>("\x99\x66\x33");
                    wrong += std::memcmp(got.at(x, y), want, 3) != 0;
                }
            EXPECT_EQ(wrong, 0) << disorder << " hide " << hide;
        }
    source.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// Fresh search records at every pixel: the same bytes for any split of the
// rows, wide edges, hidden edges, disorder and masks included; and through
// the host on one thread and many.
TEST(CrystallizeEffect, ResultIsTheSameForAnySplit) {
    Image src = RandomImage(97, 45, 10), mask = RandomMask(97, 45, 11);
    // The last two give the workers a tail Apply never makes: a skewed
    // transform, another aspect, and the other distances.
    const Crystal cases[] = {
        {.type = 4, .size = 7, .disorder = 0.9f, .edgeWidth = 3, .hideEdges = true},
        {.type = 2, .size = 6, .edgeWidth = 2.5f, .edgeColor = 0x123456},
        {.type = 1, .size = 3.5f, .disorder = 0.3f},
        {.type = 3,
         .size = 5,
         .edgeWidth = 1.2f,
         .aspect = 1.4f,
         .t1 = 1,
         .t2 = 0.3f,
         .t3 = -0.2f,
         .t4 = 0.9f,
         .power = 1},
        {.type = 4, .size = 6, .disorder = 0.4f, .hideEdges = true, .power = 3},
    };
    for (const Crystal& k : cases)
        for (bool masked : {false, true}) {
            // The effect data is filled by hand with what the properties would set, so the workers
            // run without a host.
            CrystallizeEffectData data{};
            data.Size = k.size;
            data.Disorder = k.disorder;
            data.Type = k.type;
            data.EdgeWidth = k.edgeWidth;
            data.HideEdges = k.hideEdges;
            StorePixel(data.edgePixel, k.edgeColor);
            // The table is ordered by the Type constants 1 to 4.
            static const ShapeProc procs[] = {TriangleProc, SquareProc, HexagonProc, OctagonProc};
            data.shapeProc = procs[k.type - 1];
            data.pointsPerCell = ReferencePointsPerCell(k.type);
            // One generator is shared by every part, which works only because each pixel starts
            // its search from fresh records.
            const PerlinNoise noise;
            const Image want = ReferenceCrystallize(k, src, masked ? &mask : nullptr, Image(src.w, src.h));
            // Every split must give the same bytes as the per-pixel reference.
            for (const auto& split : Splits(src.h, 12)) {
                Image dst(src.w, src.h);
                CrystallizeParams params{};
                params.header = HeaderOver(src, dst, masked ? &mask : nullptr);
                // The last two cases set tails that Apply never produces, reaching the skewed
                // transform, the other aspect, and powers 1 and 3.
                params.aspect = k.aspect, params.power = k.power;
                params.transform[0] = k.t1, params.transform[1] = k.t2;
                params.transform[2] = k.t3, params.transform[3] = k.t4;
                params.noise = &noise;
                params.effectData = &data;
                RunSplit(masked ? CrystallizeMaskPart : CrystallizePart, &params.header, split);
                // rowsDone must total the height for every split.
                EXPECT_EQ(params.header.rowsDone, src.h);
                EXPECT_EQ(FirstDifference(dst, want), "") << "type " << k.type << " masked " << masked;
            }
        }

    // Builds a fresh host under each thread count and compares only the resulting bytes.
    auto run = [&](const char* threads) {
        // scope keeps the thread count in force until the lambda returns.
        kxtest::ThreadCount scope(threads);
        auto h = RenderHost();
        const Image big = RandomImage(700, 400, 13);
        Ref source(*h, MakePicture(*h, big));
        Ref c(*h, NewCrystallize(*h, cases[0]));
        Ref out(*h, h->Call(c, kApply, source.get()));
        Image got = out ? ReadPicture(*h, out) : Image(0, 0);
        out.Reset(), c.Reset(), source.Reset();
        EXPECT_HOST_CLEAN(*h);
        return got;
    };
    // One thread and sixteen must give identical pictures.
    EXPECT_EQ(FirstDifference(run("1"), run("16")), "");
}

TEST(CrystallizeEffect, FailuresAndTheMaskProperty) {
    auto h = RenderHost();
    Ref c(*h, h->NewInstance("CrystallizeEffect"));
    const Image src = RandomImage(20, 14, 14), mask = RandomMask(20, 14, 15);
    Ref source(*h, MakePicture(*h, src)), maskPic(*h, MakePicture(*h, mask));
    // A nil source to Apply with a mask gives kFilterErrorArgument, whereas a nil source to
    // TextureRenderer gives kFilterErrorPicture.
    EXPECT_TRUE(h->Call(c, kApplyMask, nullptr, nullptr).IsNil());
    EXPECT_EQ(FilterError(*h, c), kFilterErrorArgument);
    FilterError(*h, c) = 0;
    // A 16-bit source gives kFilterErrorPicture.
    Ref shallow(*h, kxhost::NewPicture(*h, 20, 14, 16));
    EXPECT_TRUE(h->Call(c, kApply, shallow.get()).IsNil());
    EXPECT_EQ(FilterError(*h, c), kFilterErrorPicture);
    Ref narrow(*h, kxhost::NewPicture(*h, 19, 14)), mask16(*h, kxhost::NewPicture(*h, 20, 14, 16));
    for (REALobject m : {narrow.get(), mask16.get()}) {
        FilterError(*h, c) = 0;
        EXPECT_TRUE(h->Call(c, kApplyMask, source.get(), m).IsNil());
        EXPECT_EQ(FilterError(*h, c), kFilterErrorMask);
    }
    // The one-argument Apply uses the Mask property.
    h->Set(c, "Mask", maskPic.get());
    // With no mask argument, the one-argument Apply takes the Mask property, which must match
    // passing the same picture explicitly.
    Ref viaProperty(*h, h->Call(c, kApply, source.get()));
    Ref viaArgument(*h, h->Call(c, kApplyMask, source.get(), maskPic.get()));
    ASSERT_TRUE(viaProperty && viaArgument);
    EXPECT_EQ(FirstDifference(ReadPicture(*h, viaProperty), ReadPicture(*h, viaArgument)), "");
    // A fresh effect has Crystal{}'s values and Apply's identity tail, so the plain reference
    // predicts the masked result.
    EXPECT_EQ(FirstDifference(ReadPicture(*h, viaArgument),
                              ReferenceCrystallize(Crystal{}, src, &mask, NewPictureBytes(*h, 20, 14))),
              "");

    // IgnoreAlpha False gives the result the source's mask.
    Ref srcMask(*h, h->Call(source, kGetMask, true));
    // The source already has a mask from the line above, so the result must share that same mask
    // object.
    Ref withMask(*h, h->Call(c, kApplyMask, source.get(), nullptr));
    Ref outMask(*h, h->Call(withMask, kGetMask, false));
    // The comparison is of object references, not of pixels.
    EXPECT_EQ(outMask.get(), srcMask.get());
    h->Set(c, "IgnoreAlpha", true);
    Ref ignoring(*h, h->Call(c, kApplyMask, source.get(), nullptr));
    EXPECT_TRUE(h->Call(ignoring, kGetMask, false).IsNil());
    for (Ref* o : {&c, &source, &maskPic, &shallow, &narrow, &mask16, &viaProperty, &viaArgument, &srcMask, &withMask,
                   &outMask, &ignoring})
        o->Reset();
    EXPECT_HOST_CLEAN(*h);
}
