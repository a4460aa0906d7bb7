// KxEffects4: Diffuse, InterlaceEffect and PolarCoordinatesEffect through the
// host and the stand-in image-filter base class, each against a plain
// reference written step by step from the effect's rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "common/mp_image_filter.h"
#include "common/pixel_words.h"
#include "distortions/KxEffects4/diffuse_kernels.cpp"
#include "host/picture.h"
#include "pixel_image.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::FirstDifference;
using kxtest::Image;
using kxtest::MakePicture;
using kxtest::NewPictureBytes;
using kxtest::ProgressRecorder;
using kxtest::RandomImage;
using kxtest::RandomMask;
using kxtest::ReadPicture;

namespace {

// Found by exact declaration text, like the other module calls.
constexpr const char* kDiffuse =
    "Diffuse(src as Picture,radius as Integer,blur as Boolean,mask as Picture,progress as IProgressHandler) as Picture";
constexpr const char* kPolarApply =
    "Apply(src as Picture,rectangularToPolar as Boolean,flipMapping as Boolean,backColor as Color) as Picture";
constexpr const char* kEffectApply = "Apply(source as Picture) as Picture";
constexpr const char* kInterlaceApply =
    "Apply(source as Picture,horizontal as Integer,vertical as Integer,backColor as Color,mask as Picture) as Picture";
// Keeps the blank after the first comma, because the registered declaration has it (checked in the
// registration test).
constexpr const char* kInterlaceInPlace =
    "ApplyInPlace(source as Picture, horizontal as Integer,vertical as Integer,backColor as Color,mask as Picture)";

// MPImageFilter comes first, since the effects' own data sits right after its data block. The
// version defaults to 2019, which passes the gate.
std::unique_ptr<Host> Effects4Host(double version = 2019.0) {
    return kxtest::MakeHost({"MPImageFilter", "KxLGInterfaces", "KxStreamInterfaces", "KxEffects4"}, version);
}

using kxtest::Filter;

// Each pixel gets the word's four bytes in memory order; the tests only compare against words
// built the same way.
Image Filled(int w, int h, uint32_t word) {
    Image img(w, h);
    for (int i = 0; i < w * h; ++i) std::memcpy(&img.px[size_t(i) * 4], &word, 4);
    return img;
}

// Replaces the picture constructor that plug-ins bind by one that does
// nothing: new pictures exist but cannot be locked.
REALproc (*gHostLoad)(REALobject, const char*);
// Ignores its arguments, so the picture is never set up and locking it gives no pixels.
void UnbuiltConstructor(REALobject, RBInteger, RBInteger, RBInteger) {}
// Only the picture constructor is replaced; every other lookup goes to the host's loader saved in
// gHostLoad, which must be set before this is installed.
REALproc LoadWithUnbuiltPictures(REALobject o, const char* declaration) {
    if (std::string(declaration) == "Constructor(width as Integer, height as Integer, Depth as Integer)")
        return reinterpret_cast<REALproc>(&UnbuiltConstructor);
    return gHostLoad(o, declaration);
}

// ---- Diffuse ----

// The rules step by step, with the C library's srand and rand. The window and
// the targets are formed in 64 bits.
Image ReferenceDiffuse(const Image& src, Image out, int64_t radiusArgument, bool blur, const Image* mask,
                       unsigned seed) {
    // Only the low 32 bits of the radius count: 2^32 + 1 gives 1, while 2^31 - 1 stays as it is.
    const int64_t r = static_cast<int32_t>(radiusArgument);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) std::memcpy(out.at(x, y), src.at(x, y), 3);
    std::srand(seed);
    // The window 2r + 1 is formed in 64 bits, so r = 2^31 - 1 gives 2^32 - 1 instead of wrapping.
    const double d = static_cast<double>(2 * r + 1);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            // A pixel may move only where its mask pixel has its first three bytes at 0; the mask
            // is read at source coordinates.
            const bool eligible = !mask || (mask->at(x, y)[0] == 0 && mask->at(x, y)[1] == 0 && mask->at(x, y)[2] == 0);
            int a = 0, b = 0;
            // With blur, two numbers are drawn for every pixel, masked or not, which keeps the
            // random sequence in step. Without blur, only eligible pixels draw.
            if (blur || eligible) {
                a = std::rand();
                b = std::rand();
            }
            if (!eligible) continue;
            const int64_t ty =
                std::clamp<int64_t>(y + r - static_cast<int64_t>(a * std::pow(2.0, -31) * d), 0, src.h - 1);
            const int64_t tx =
                std::clamp<int64_t>(x + r - static_cast<int64_t>(b * std::pow(2.0, -31) * d), 0, src.w - 1);
            // A target equal to the pixel itself changes nothing.
            if (ty == y && tx == x) continue;
            uint8_t* p = out.at(x, y);
            // Targets are read from out, which already holds earlier moves, so the row-major order
            // here must match the effect's.
            uint8_t* t = out.at(static_cast<int>(tx), static_cast<int>(ty));
            for (int k = 0; k < 3; ++k) {
                // Blur sets both pixels to the floor of their mean; otherwise the two swap.
                if (blur)
                    p[k] = t[k] = static_cast<uint8_t>((p[k] + t[k]) >> 1);
                else
                    std::swap(p[k], t[k]);
            }
        }
    return out;
}

// Calls Diffuse and reads its result; `seeds` gets the seconds of the clock
// around the call, one of which seeded it.
struct DiffuseOutcome {
    // Stays true unless a result picture comes back.
    bool nil = true;
    Image img{0, 0};
    int64_t depth = 0;
    std::vector<unsigned> seeds;
};

DiffuseOutcome RunDiffuse(Host& h, REALobject src, int64_t radius, bool blur, REALobject mask,
                          REALobject progress = nullptr) {
    DiffuseOutcome o;
    const std::time_t before = std::time(nullptr);
    REALobject r = h.CallModule("DiffuseModule", kDiffuse, src, radius, blur, mask, progress).Object();
    const std::time_t after = std::time(nullptr);
    // Every whole second between the two clock reads is a possible seed, usually one or two of
    // them.
    for (std::time_t t = before; t <= after; ++t) o.seeds.push_back(static_cast<unsigned>(t));
    if (!r) return o;
    o.nil = false;
    o.img = ReadPicture(h, r);
    o.depth = kxhost::Picture(h, r)->depth;
    // The result is released once its pixels are copied out.
    h.Release(r);
    return o;
}

// "" when the result equals the reference for one of the seeds the call may
// have drawn from; else the difference from the first.
std::string DiffuseDifference(const DiffuseOutcome& o, const Image& src, const Image& fresh, int64_t radius, bool blur,
                              const Image* mask) {
    // "nil" can never equal "", so a nil result always fails.
    if (o.nil) return "nil";
    std::string first;
    for (unsigned seed : o.seeds) {
        std::string diff = FirstDifference(o.img, ReferenceDiffuse(src, fresh, radius, blur, mask, seed));
        // A match under any candidate seed is enough.
        if (diff.empty()) return "";
        if (first.empty()) first = diff;
    }
    return first;
}

// ---- Polar coordinates ----

constexpr double kPi = 3.141592653589793;

// The source position of result pixel (x, y), by the direction's table.
void ReferencePolarPosition(int W, int H, bool rectangularToPolar, bool flip, int x, int y, double& sx, double& sy) {
    // Rectangular to polar: the centre is ((W - 1)/2, (H - 1)/2), and theta is measured clockwise
    // from straight up, one branch for each quadrant and each half-axis.
    if (rectangularToPolar) {
        const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, dx = x - cx, dy = y - cy;
        double theta, rho;
        // The centre itself on odd sizes (x = cx, y = cy) takes the second branch, with theta π/2
        // and rho 0.
        if (x >= cx && y < cy) {
            theta = std::atan(dx / (cy - y)), rho = std::sqrt((cy - y) * (cy - y) + dx * dx);
        } else if (x >= cx && y == cy) {
            theta = kPi / 2, rho = dx;
        } else if (x >= cx) {
            theta = kPi - std::atan(dx / dy), rho = std::sqrt(dy * dy + dx * dx);
        } else if (y > cy) {
            theta = kPi + std::atan((cx - x) / dy), rho = std::sqrt(dy * dy + (cx - x) * (cx - x));
        } else if (y == cy) {
            theta = 3 * kPi / 2, rho = cx - x;
        } else {
            theta = 2 * kPi - std::atan((cx - x) / (cy - y));
            rho = std::sqrt((cy - y) * (cy - y) + (cx - x) * (cx - x));
        }
        // theta in [0, 2π) maps onto columns 0 ... W - 1, mirrored unless flipped. At the centre
        // of 9 x 9, π/2 gives 8/(2π) · π/2 = 2, or 8 - 2 = 6 unflipped.
        sx = ((W - 1) / (2 * kPi)) * std::fmod(theta, 2 * kPi);
        if (!flip) sx = (W - 1) - sx;
        // On one-pixel-wide or one-pixel-high pictures, min(cx, cy) is 0, so sy is infinite, or
        // NaN at rho 0, and the sample is the back colour.
        sy = rho * (H / std::min(cx, cy));
        return;
    }
    // Polar to rectangular: the column picks the angle, reversed unless flipped; the row picks the
    // radius as a share of the smaller half-size.
    const double xx = flip ? x : W - x;
    const double theta = std::fmod(xx * (2 * kPi) / W, 2 * kPi);
    // alpha folds theta into its quadrant, as the angle from the vertical axis.
    const double alpha = theta < kPi / 2       ? theta
                         : theta < kPi         ? kPi - theta
                         : theta < 3 * kPi / 2 ? theta - kPi
                                               : 2 * kPi - theta;
    // Row 0 has rho 0, so every column samples the centre (W/2, H/2).
    const double rho = std::min(W / 2.0, H / 2.0) * (static_cast<double>(y) / H);
    const double s = rho * std::sin(alpha), c = rho * std::cos(alpha);
    if (theta < kPi / 2)
        sx = W / 2.0 + s, sy = H / 2.0 - c;
    else if (theta < kPi)
        sx = W / 2.0 + s, sy = H / 2.0 + c;
    else if (theta < 3 * kPi / 2)
        sx = W / 2.0 - s, sy = H / 2.0 + c;
    else
        sx = W / 2.0 - s, sy = H / 2.0 - c;
}

// Bilinear sample; outside positions and missing neighbours are the back
// colour pixel (blue, green, red, 0).
void ReferenceSample(const Image& src, const uint8_t back[4], double sx, double sy, uint8_t* out) {
    // The position is rounded to the nearest pixel only for the bounds test; sampling uses the
    // truncated position.
    const double ix = std::trunc(sx + 0.5), iy = std::trunc(sy + 0.5);
    if (!std::isfinite(ix) || !std::isfinite(iy) || ix < 0 || ix > src.w - 1 || iy < 0 || iy > src.h - 1) {
        std::memcpy(out, back, 4);
        return;
    }
    // Positions down to -0.5 pass the test. For -0.3, c0 is 0 while fx becomes 0.7 after the
    // correction below.
    const int c0 = static_cast<int>(std::trunc(sx)), r0 = static_cast<int>(std::trunc(sy));
    double fx = std::fmod(sx, 1.0), fy = std::fmod(sy, 1.0);
    if (fx < 0) fx += 1;
    if (fy < 0) fy += 1;
    // Neighbours past the last column or row are the back colour; indexes below 0 cannot occur,
    // because c0 and r0 are at least 0.
    auto p = [&](int c, int r) { return c >= src.w || r >= src.h ? back : src.at(c, r); };
    for (int k = 0; k < 4; ++k) {
        const double p00 = p(c0, r0)[k], p10 = p(c0 + 1, r0)[k], p01 = p(c0, r0 + 1)[k], p11 = p(c0 + 1, r0 + 1)[k];
        const double top = p00 + (p10 - p00) * fx, bottom = p01 + (p11 - p01) * fx;
        out[k] = static_cast<uint8_t>(std::trunc(top + (bottom - top) * fy));
    }
}

Image ReferencePolar(const Image& src, bool rectangularToPolar, bool flip, uint32_t backColor) {
    // The back pixel is blue, green and red from the low bytes of backColor and 0 in the fourth;
    // backColor's top byte is dropped.
    const uint8_t back[4] = {static_cast<uint8_t>(backColor), static_cast<uint8_t>(backColor >> 8),
                             static_cast<uint8_t>(backColor >> 16), 0};
    Image out(src.w, src.h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            double sx, sy;
            ReferencePolarPosition(src.w, src.h, rectangularToPolar, flip, x, y, sx, sy);
            ReferenceSample(src, back, sx, sy, out.at(x, y));
        }
    return out;
}

// ---- Interlace ----

// One walk over all rows, as a single worker runs: the row phase starts at
// the horizontal code, the column phase at the vertical code and runs on
// across the unpainted rows. `out` holds the destination's bytes before.
Image ReferenceInterlace(const Image& src, Image out, int h, int v, uint32_t backColor, const Image* mask) {
    // Only three bytes are written, so a painted pixel keeps out's fourth byte; with a mask, the
    // back colour is mixed with the source pixel through the mask word.
    auto paint = [&](int x, int y) {
        const uint32_t colour =
            mask ? kxtest::MaskMix(backColor, LoadPixel(src.at(x, y)), LoadPixel(mask->at(x, y))) : backColor;
        std::memcpy(out.at(x, y), &colour, 3);
    };
    // Code 0 counts down past 1 and never paints; code 1 paints the first line; code 2 skips one
    // line first. After painting the phase is 2, so lines alternate: h = 1 paints rows 0 and 2.
    int rowPhase = h, colPhase = v;
    for (int y = 0; y < src.h; ++y) {
        // A painted row leaves colPhase untouched, so the column pattern runs on across the rows
        // that are not painted.
        if (rowPhase == 1) {
            for (int x = 0; x < src.w; ++x) paint(x, y);
            rowPhase = 2;
            continue;
        }
        for (int x = 0; x < src.w; ++x) {
            if (colPhase == 1) {
                paint(x, y);
                colPhase = 2;
            } else {
                // Unpainted pixels take the source's three colour bytes.
                std::memcpy(out.at(x, y), src.at(x, y), 3);
                colPhase -= 1;
            }
        }
        rowPhase -= 1;
    }
    return out;
}

// A runner that hands every row to a worker of its own, last row first: each
// worker starts on a row of its own parity and phase.
MPRunFilter gRunFilterNew, gRunFilterInPlace;
// The wrappers below store the effect's workers here, because the per-row workers receive only a
// parameter block.
MPFilterWorker gWorker, gMaskWorker;
// Each row runs as a separate call with a fresh block that keeps the context, last row first, so a
// worker cannot carry a phase from one row into the next and must derive it from the row number.
void EachRowAlone(MPFilterWorker worker, MPParamBlock* block) {
    for (int32_t r = block->endRow - 1; r >= block->firstRow; --r) {
        MPParamBlock one{r, r + 1, block->context};
        worker(&one);
    }
}
// The comma operator runs the rows, then returns 0.
int32_t EachRowWorker(MPParamBlock* block) { return EachRowAlone(gWorker, block), 0; }
int32_t EachRowMaskWorker(MPParamBlock* block) { return EachRowAlone(gMaskWorker, block), 0; }
// Put in place of RunFilterNew: the saved runner gets the per-row worker, and a mask worker only
// when the effect supplied one.
REALobject RowByRowNew(MPImageFilterData* f, MPFilterContext* c, MPFilterWorker w, MPFilterWorker m, REALobject s,
                       REALobject mask, int32_t hint) {
    gWorker = w, gMaskWorker = m;
    return gRunFilterNew(f, c, EachRowWorker, m ? EachRowMaskWorker : nullptr, s, mask, hint);
}
// The same for the in-place runner.
REALobject RowByRowInPlace(MPImageFilterData* f, MPFilterContext* c, MPFilterWorker w, MPFilterWorker m, REALobject s,
                           REALobject mask, int32_t hint) {
    gWorker = w, gMaskWorker = m;
    return gRunFilterInPlace(f, c, EachRowWorker, m ? EachRowMaskWorker : nullptr, s, mask, hint);
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(KxEffects4, RegistersTheModuleAndTwoFilterClassesBehindTheGate) {
    auto h = Effects4Host();
    EXPECT_EQ(h->Registrations("KxEffects4"), (std::vector<std::string>{"module DiffuseModule", "class InterlaceEffect",
                                                                        "class PolarCoordinatesEffect"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_EQ(h->FindModule("DiffuseModule")->def->methods[0].mFlags, 0x10u);
    const REALclassDefinition* interlace = h->FindClass("InterlaceEffect")->def;
    const REALclassDefinition* polar = h->FindClass("PolarCoordinatesEffect")->def;
    // InterlaceEffect declares no interface; PolarCoordinatesEffect declares IGraphicsEffect.
    EXPECT_EQ(std::string(interlace->interfaces), "");
    EXPECT_EQ(std::string(polar->interfaces), "IGraphicsEffect");
    EXPECT_EQ(std::string(interlace->methods[1].declaration), kInterlaceInPlace);  // the blank after the first comma
    EXPECT_EQ(h->ConstantInteger("InterlaceEffect", "INTERLACE_NONE"), 0);
    EXPECT_EQ(h->ConstantInteger("InterlaceEffect", "INTERLACE_ODD"), 1);
    EXPECT_EQ(h->ConstantInteger("InterlaceEffect", "INTERLACE_EVEN"), 2);
    // Defaults, and the fields behind the properties: own data right after the
    // base's seven slots.
    Ref p(*h, h->NewInstance("PolarCoordinatesEffect"));
    Ref i(*h, h->NewInstance("InterlaceEffect"));
    EXPECT_TRUE(h->Get(p, "RectangularToPolar").Boolean());
    EXPECT_TRUE(h->Get(p, "FlipMapping").Boolean());
    EXPECT_EQ(h->Get(p, "BackColor").Integer(), 0xFFFFFFFF);
    EXPECT_FALSE(h->Get(i, "IgnoreAlpha").Boolean());
    h->Set(p, "FlipMapping", false);
    h->Set(p, "BackColor", 0x12345678u);
    // The effect's own data starts right after the base's MPImageFilterData.
    auto* own = static_cast<uint8_t*>(h->Data(p, "PolarCoordinatesEffect"));
    EXPECT_EQ(own, static_cast<uint8_t*>(h->Data(p, "MPImageFilter")) + sizeof(MPImageFilterData));
    // Byte 0 is RectangularToPolar (1), byte 1 is FlipMapping (now 0), and BackColor is the 32-bit
    // word at offset 4.
    EXPECT_EQ(own[0], 1);
    EXPECT_EQ(own[1], 0);
    uint32_t color;
    std::memcpy(&color, own + 4, 4);
    EXPECT_EQ(color, 0x12345678u);
    h->Set(i, "IgnoreAlpha", true);
    EXPECT_EQ(*static_cast<uint8_t*>(h->Data(i, "InterlaceEffect")), 1);
    // The instances are released before the host is checked, so they do not count as left behind.
    p.Reset();
    i.Reset();
    EXPECT_HOST_CLEAN(*h);

    // The gate refuses 2010.99 and 100.5 yet accepts 100.0 and 2019, so no single lower bound
    // describes it.
    for (double version : {2010.99, 100.5}) EXPECT_TRUE(Effects4Host(version)->Registrations("KxEffects4").empty());
    EXPECT_EQ(Effects4Host(100.0)->Registrations("KxEffects4").size(), 3u);
}

TEST(KxEffects4, DiffuseDrawsTheSequenceOfRandAfterSrand) {
    // DiffuseRandom comes from the included kernel source; it must give exactly what rand gives
    // after srand with the same seed.
    auto check = [](unsigned seed, int draws) {
        DiffuseRandom random(seed);
        std::srand(seed);
        for (int i = 0; i < draws; ++i)
            if (random.Next() != std::rand()) return false;
        return true;
    };
    std::mt19937 rng(4);
    for (int i = 0; i < 2000; ++i) {
        // Seeds 0 ... 999, then 1000 seeds drawn from a fixed generator, with 200 draws each.
        const unsigned seed = i < 1000 ? static_cast<unsigned>(i) : static_cast<unsigned>(rng());
        ASSERT_TRUE(check(seed, 200)) << seed;
    }
    // Long runs of 2^20 draws for the extreme seeds and for the current clock second, the kind of
    // seed the effect uses.
    for (unsigned seed : {0u, 0xFFFFFFFFu, static_cast<unsigned>(std::time(nullptr))})
        EXPECT_TRUE(check(seed, 1 << 20)) << seed;
}

TEST(KxEffects4, DiffuseMatchesTheReferenceFedTheSameSeed) {
    auto h = Effects4Host();
    {
        const Image src = RandomImage(37, 45, 1);
        Ref pic(*h, MakePicture(*h, src));
        const Image fresh = NewPictureBytes(*h, src.w, src.h);
        const Image mask = RandomMask(40, 47, 2);  // larger than the source: read where the source is
        Ref maskPic(*h, MakePicture(*h, mask));
        // Radii as 32-bit values: 2^32 + 1 is 1; from 2^30 up the window no
        // longer fits in 32 bits.
        for (int64_t radius : {int64_t{1}, int64_t{2}, int64_t{9}, int64_t{200}, int64_t{1} << 30,
                               (int64_t{1} << 31) - 1, (int64_t{1} << 32) + 1})
            for (bool blur : {false, true})
                for (bool masked : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "radius " << radius << " blur " << blur << " mask " << masked);
                    // The mask is 40 x 47 against a 37 x 45 source.
                    DiffuseOutcome o = RunDiffuse(*h, pic, radius, blur, masked ? maskPic.get() : nullptr);
                    EXPECT_EQ(DiffuseDifference(o, src, fresh, radius, blur, masked ? &mask : nullptr), "");
                    // The result is 32-bit whatever the radius, blur and mask.
                    EXPECT_EQ(o.depth, 32);
                }
        // A 24-bit source gives a 32-bit result; odd shapes.
        for (auto [w, ht, depth] :
             {std::tuple{1, 1, 32}, std::tuple{1, 9, 32}, std::tuple{9, 1, 24}, std::tuple{64, 3, 24}}) {
            const Image s = RandomImage(w, ht, 3);
            Ref p(*h, MakePicture(*h, s, depth));
            const Image f = NewPictureBytes(*h, w, ht);
            for (bool blur : {false, true}) {
                DiffuseOutcome o = RunDiffuse(*h, p, 3, blur, nullptr);
                // The reference starts from the source picture as read back from the host, not
                // from s.
                EXPECT_EQ(DiffuseDifference(o, ReadPicture(*h, p), f, 3, blur, nullptr), "") << w << "x" << ht;
                EXPECT_EQ(o.depth, 32);
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, DiffuseEdgeCases) {
    auto h = Effects4Host();
    {
        // 1 x 1: every target is the pixel itself.
        const Image one = Filled(1, 1, 0x80102030);
        // A 1 x 1 source of 0x80102030.
        Ref onePic(*h, MakePicture(*h, one));
        for (bool blur : {false, true}) {
            DiffuseOutcome o = RunDiffuse(*h, onePic, 5, blur, nullptr);
            ASSERT_FALSE(o.nil);
            // Alpha 0x80 becomes FF, taken from the new picture rather than the source.
            EXPECT_EQ(FirstDifference(o.img, Filled(1, 1, 0xFF102030)), "");  // the new picture's fourth byte
        }
        // One colour stays one colour under blur; swapping keeps every colour,
        // only their places change.
        Ref flat(*h, MakePicture(*h, Filled(30, 20, 0xFF5A6B7C)));
        // Averaging two equal colours gives the same colour, so blur leaves a flat picture
        // unchanged.
        EXPECT_EQ(FirstDifference(RunDiffuse(*h, flat, 4, true, nullptr).img, Filled(30, 20, 0xFF5A6B7C)), "");
        const Image noise = RandomImage(25, 19, 4);
        Ref noisePic(*h, MakePicture(*h, noise));
        auto colours = [](const Image& img) {
            std::vector<uint32_t> v;
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x)
                    v.push_back(img.at(x, y)[0] | img.at(x, y)[1] << 8 | img.at(x, y)[2] << 16);
            std::sort(v.begin(), v.end());
            return v;
        };
        const Image swapped = RunDiffuse(*h, noisePic, 6, false, nullptr).img;
        // The sorted colour lists match: swaps only move colours around.
        EXPECT_EQ(colours(swapped), colours(noise));
        // At radius 6 on 25 x 19, at least one pixel must actually move.
        EXPECT_NE(swapped, noise);

        // An all-white mask: nothing moves in either mode.
        const Image src = RandomImage(16, 12, 5);
        Ref pic(*h, MakePicture(*h, src));
        // White fails the all-zero test, so no pixel is eligible. Blur still draws numbers, but
        // nothing moves.
        Ref whiteMask(*h, MakePicture(*h, Filled(16, 12, 0xFFFFFFFF)));
        // Expected result: the fresh picture's bytes with the source's three colour bytes.
        Image copy = NewPictureBytes(*h, 16, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) std::memcpy(copy.at(x, y), src.at(x, y), 3);
        for (bool blur : {false, true})
            EXPECT_EQ(FirstDifference(RunDiffuse(*h, pic, 3, blur, whiteMask).img, copy), "") << blur;
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, DiffuseReportsEveryTwentiethRowThenTheTotal) {
    auto h = Effects4Host();
    {
        ProgressRecorder progress(*h);
        using Calls = std::vector<ProgressRecorder::Call>;
        struct Case {
            int height;
            Calls calls;
        };
        // Height 20 reports only row 0 and then the total, since row 20 does not exist; height 21
        // adds row 20.
        for (const Case& c : {Case{45, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}}, Case{1, {{0, 1}, {1, 1}}},
                              Case{21, {{0, 21}, {20, 21}, {21, 21}}}, Case{20, {{0, 20}, {20, 20}}}}) {
            progress.clear();
            Ref pic(*h, MakePicture(*h, RandomImage(7, c.height, 6)));
            EXPECT_FALSE(RunDiffuse(*h, pic, 2, false, nullptr, progress.object()).nil);
            EXPECT_EQ(progress.calls(), c.calls) << c.height;
            EXPECT_TRUE(progress.allOnCallingThread());
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, DiffuseRefusesUnusableArgumentsAndLeavesNothingBehind) {
    auto h = Effects4Host();
    {
        ProgressRecorder progress(*h);
        Ref src(*h, MakePicture(*h, RandomImage(16, 16, 7)));
        Ref unbuilt(*h, h->NewInstance("Picture"));  // never constructed: its lock gives nothing
        Ref shallow(*h, kxhost::NewPicture(*h, 16, 16, 16));
        Ref narrow(*h, MakePicture(*h, Filled(15, 16, 0xFF000000)));
        Ref low(*h, MakePicture(*h, Filled(16, 15, 0xFF000000)));
        // Radii whose low 32 bits are not positive.
        for (int64_t radius : {int64_t{0}, int64_t{-1}, int64_t{1} << 32, int64_t{1} << 31, INT64_MIN})
            EXPECT_TRUE(RunDiffuse(*h, src, radius, false, nullptr, progress.object()).nil) << radius;
        for (REALobject s : {static_cast<REALobject>(nullptr), unbuilt.get(), shallow.get()})
            EXPECT_TRUE(RunDiffuse(*h, s, 2, false, nullptr, progress.object()).nil);
        // A mask the effect cannot use: nil, not the plain copy.
        for (REALobject m : {unbuilt.get(), shallow.get(), narrow.get(), low.get()})
            for (bool blur : {false, true}) EXPECT_TRUE(RunDiffuse(*h, src, 2, blur, m, progress.object()).nil);
        // No refused call reports any progress.
        EXPECT_TRUE(progress.calls().empty());
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, ResultsThatCannotBeLockedAreDropped) {
    Host h;
    // The original loader is saved first, because LoadWithUnbuiltPictures forwards every other
    // lookup to it.
    gHostLoad = reinterpret_cast<REALproc (*)(REALobject, const char*)>(h.Entry("REALLoadObjectMethod"));
    // Installed before any Load, so each plug-in loaded below gets the replacement when it looks
    // up the picture constructor.
    h.SetEntry("REALLoadObjectMethod", reinterpret_cast<void*>(&LoadWithUnbuiltPictures));
    for (const char* p : {"MPImageFilter", "KxLGInterfaces", "KxStreamInterfaces", "KxEffects4"})
        ASSERT_TRUE(h.Load(p));
    {
        Ref src(h, MakePicture(h, RandomImage(8, 8, 8)));
        Ref mask(h, MakePicture(h, Filled(8, 8, 0xFF000000)));
        EXPECT_TRUE(h.CallModule("DiffuseModule", kDiffuse, src.get(), 2, false, mask.get(), nullptr).IsNil());
        Ref polar(h, h.NewInstance("PolarCoordinatesEffect"));
        Ref interlace(h, h.NewInstance("InterlaceEffect"));
        EXPECT_TRUE(h.Call(polar, kEffectApply, src.get()).IsNil());
        EXPECT_TRUE(h.Call(interlace, kInterlaceApply, src.get(), 1, 1, 0u, mask.get()).IsNil());
        // Both filter classes record the unlockable result as a picture error.
        EXPECT_EQ(Filter(h, polar)->FilterError, kFilterErrorPicture);
        EXPECT_EQ(Filter(h, interlace)->FilterError, kFilterErrorPicture);
    }
    EXPECT_HOST_CLEAN(h);
}

TEST(KxEffects4, PolarMatchesTheReferenceOnOneThreadAndMany) {
    struct Size {
        int w, h;
    };
    // One pixel wide or high, odd and even, and large enough to be split.
    const Size sizes[] = {{1, 1}, {1, 7}, {6, 1}, {2, 2}, {9, 9}, {8, 8}, {33, 20}, {300, 257}};
    for (const char* threads : {"1", "8"}) {
        // The count is set before the host is made, and the host is destroyed while the count is
        // still in force.
        kxtest::ThreadCount count(threads);
        auto h = Effects4Host();
        {
            Ref effect(*h, h->NewInstance("PolarCoordinatesEffect"));
            for (Size sz : sizes) {
                // The seed comes from the size, so each size gets its own pattern.
                const Image src = RandomImage(sz.w, sz.h, static_cast<uint32_t>(sz.w * 1000 + sz.h));
                Ref pic(*h, MakePicture(*h, src));
                for (bool toPolar : {true, false})
                    for (bool flip : {true, false}) {
                        SCOPED_TRACE(testing::Message() << threads << " threads, " << sz.w << "x" << sz.h << " toPolar "
                                                        << toPolar << " flip " << flip);
                        const uint32_t back = 0xC0A1B2C3;  // the top byte is ignored
                        Ref out(*h, h->Call(effect, kPolarApply, pic.get(), toPolar, flip, back));
                        ASSERT_TRUE(out);
                        EXPECT_EQ(FirstDifference(ReadPicture(*h, out), ReferencePolar(src, toPolar, flip, back)), "");
                    }
            }
            // A run of successful calls leaves FilterError at 0.
            EXPECT_EQ(Filter(*h, effect)->FilterError, 0);
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(KxEffects4, PolarLandmarks) {
    auto h = Effects4Host();
    {
        Ref effect(*h, h->NewInstance("PolarCoordinatesEffect"));
        auto apply = [&](const Image& src, bool toPolar, bool flip, uint32_t back) {
            Ref pic(*h, MakePicture(*h, src));
            Ref out(*h, h->Call(effect, kPolarApply, pic.get(), toPolar, flip, back));
            return out ? ReadPicture(*h, out) : Image(0, 0);
        };
        // One pixel wide or high: all back colour, its fourth byte 0.
        for (auto [w, ht] : {std::pair{1, 5}, std::pair{5, 1}})
            EXPECT_EQ(
                FirstDifference(apply(Filled(w, ht, 0xFF808080), true, true, 0xFF123456), Filled(w, ht, 0x123456)), "");
        // The centre of a 9 x 9 picture samples row 0 at column (W - 1) / 4 = 2
        // when flipped, 3 (W - 1) / 4 = 6 when not; columns around each hold
        // one colour, so the sample is that colour whatever its fraction.
        Image columns = Filled(9, 9, 0xFF000000);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                // Columns 1-3 and 5-7 each hold one colour, while columns 0, 4 and 8 hold distinct
                // values, so a sample landing there would show.
                const uint32_t v = x >= 1 && x <= 3 ? 0xFF00FF00 : x >= 5 && x <= 7 ? 0xFF0000FF : 0xFF000000 + x;
                std::memcpy(columns.at(x, y), &v, 4);
            }
        uint32_t centre;
        std::memcpy(&centre, apply(columns, true, true, 0).at(4, 4), 4);
        EXPECT_EQ(centre, 0xFF00FF00);
        std::memcpy(&centre, apply(columns, true, false, 0).at(4, 4), 4);
        EXPECT_EQ(centre, 0xFF0000FF);
        // Polar to rectangular: row 0 samples the centre (W/2, H/2) itself;
        // column 0 looks straight up from it, (W/2, H/2 - y/2) on 8 x 8.
        const Image src = RandomImage(8, 8, 9);
        // Polar to rectangular on 8 x 8, flipped.
        const Image out = apply(src, false, true, 0);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(std::memcmp(out.at(x, 0), src.at(4, 4), 4), 0) << x;
        // Only even rows, so y / 2 is a whole source row.
        for (int y = 0; y < 8; y += 2) EXPECT_EQ(std::memcmp(out.at(0, y), src.at(4, 4 - y / 2), 4), 0) << y;
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, PolarArgumentsAndProperties) {
    auto h = Effects4Host();
    {
        Ref effect(*h, h->NewInstance("PolarCoordinatesEffect"));
        // A nil source is an argument error.
        EXPECT_TRUE(h->Call(effect, kPolarApply, nullptr, true, true, 0u).IsNil());
        EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorArgument);
        Ref shallow(*h, kxhost::NewPicture(*h, 8, 8, 16));
        // A 16-bit source is a picture error.
        EXPECT_TRUE(h->Call(effect, kEffectApply, shallow.get()).IsNil());
        EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorPicture);

        // The one-argument Apply uses the properties; no mask is copied.
        const Image src = RandomImage(20, 14, 10);
        Ref pic(*h, MakePicture(*h, src));
        Ref sourceMask(*h, MakePicture(*h, Filled(20, 14, 0xFF000000)));
        // The source gets a mask of its own, which the result must not inherit.
        h->Assign(pic, "Mask(assigns newMask as Picture)", sourceMask.get());
        for (bool toPolar : {true, false}) {
            h->Set(effect, "RectangularToPolar", toPolar);
            h->Set(effect, "FlipMapping", !toPolar);
            // The top byte of BackColor is ignored, so the reference is given 0xABCDEF.
            h->Set(effect, "BackColor", 0x00ABCDEFu);
            Ref out(*h, h->Call(effect, kEffectApply, pic.get()));
            ASSERT_TRUE(out);
            EXPECT_EQ(FirstDifference(ReadPicture(*h, out), ReferencePolar(src, toPolar, !toPolar, 0xABCDEF)), "");
            // Mask(false) gives nil: the result has no mask.
            EXPECT_TRUE(h->Call(out, "Mask(Create as Boolean) as Picture", false).IsNil());
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, InterlacePaintsRowsAndColumnsAsOneWalkWould) {
    // '#' painted, '.' copied; columns count on across the unpainted rows.
    struct Case {
        int h, v, w;
        std::vector<std::string> rows;
    };
    // With width 3, v = 1 paints columns 0 and 2 of row 0, then continues with column 1 of row 1,
    // as the reference's column phase does.
    const Case cases[] = {
        {1, 0, 3, {"###", "...", "###", "..."}},     {2, 0, 3, {"...", "###", "...", "###"}},
        {0, 1, 4, {"#.#.", "#.#.", "#.#.", "#.#."}}, {0, 1, 3, {"#.#", ".#.", "#.#", ".#."}},
        {0, 2, 3, {".#.", "#.#", ".#.", "#.#"}},     {1, 1, 3, {"###", "#.#", "###", ".#."}},
        {2, 2, 3, {".#.", "###", "#.#", "###"}},
    };
    auto h = Effects4Host();
    {
        Ref effect(*h, h->NewInstance("InterlaceEffect"));
        for (const Case& c : cases) {
            // A white source and a black back colour: a 0 in the first byte marks a painted pixel.
            Ref src(*h, MakePicture(*h, Filled(c.w, 4, 0xFFFFFFFF)));
            Ref out(*h, h->Call(effect, kInterlaceApply, src.get(), c.h, c.v, 0u, nullptr));
            ASSERT_TRUE(out);
            const Image img = ReadPicture(*h, out);
            std::vector<std::string> rows;
            for (int y = 0; y < 4; ++y) {
                rows.emplace_back();
                for (int x = 0; x < c.w; ++x) rows.back() += img.at(x, y)[0] == 0 ? '#' : '.';
            }
            EXPECT_EQ(rows, c.rows) << c.h << " " << c.v << " width " << c.w;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxEffects4, InterlaceMatchesTheOneWorkerReferenceForAnySplit) {
    // Odd and even widths; 801 x 180 is split over threads by the runner, and
    // the row-by-row runner starts a worker on every row.
    struct Size {
        int w, h;
    };
    for (const char* threads : {"1", "8"}) {
        kxtest::ThreadCount count(threads);
        auto h = Effects4Host();
        {
            Ref effect(*h, h->NewInstance("InterlaceEffect"));
            h->Set(effect, "IgnoreAlpha", true);
            for (Size sz : {Size{7, 9}, Size{8, 5}, Size{801, 180}}) {
                const Image src = RandomImage(sz.w, sz.h, 11);
                // The mask is two columns wider and one row taller than the source.
                const Image mask = RandomMask(sz.w + 2, sz.h + 1, 12);
                Ref maskPic(*h, MakePicture(*h, mask));
                const Image fresh = NewPictureBytes(*h, sz.w, sz.h);
                for (bool rowByRow : {false, true})
                    for (int hc = 0; hc <= 2; ++hc)
                        for (int vc = 0; vc <= 2; ++vc)
                            for (bool masked : {false, true})
                                for (bool inPlace : {false, true}) {
                                    // None and none is skipped here; it returns the source itself
                                    // and is checked separately.
                                    if (hc == 0 && vc == 0) continue;
                                    SCOPED_TRACE(testing::Message()
                                                 << threads << " threads " << sz.w << "x" << sz.h << " h " << hc
                                                 << " v " << vc << " mask " << masked << " inPlace " << inPlace
                                                 << " rowByRow " << rowByRow);
                                    MPImageFilterData* f = Filter(*h, effect);
                                    // The row-by-row runners replace the real ones for this one
                                    // call; the globals keep the originals for the wrappers and
                                    // for restoring.
                                    if (rowByRow) {
                                        gRunFilterNew = f->RunFilterNew, gRunFilterInPlace = f->RunFilterInPlace;
                                        f->RunFilterNew = RowByRowNew, f->RunFilterInPlace = RowByRowInPlace;
                                    }
                                    const uint32_t back = 0x5F102030;
                                    const Image* m = masked ? &mask : nullptr;
                                    Ref pic(*h, MakePicture(*h, src));
                                    Image got(0, 0), want(0, 0);
                                    if (inPlace) {
                                        h->Call(effect, kInterlaceInPlace, pic.get(), hc, vc, back,
                                                masked ? maskPic.get() : nullptr);
                                        got = ReadPicture(*h, pic);
                                        // The in-place reference starts from the source's bytes; a
                                        // new result starts from a fresh picture's bytes.
                                        want = ReferenceInterlace(src, src, hc, vc, back, m);
                                    } else {
                                        Ref out(*h, h->Call(effect, kInterlaceApply, pic.get(), hc, vc, back,
                                                            masked ? maskPic.get() : nullptr));
                                        ASSERT_TRUE(out);
                                        got = ReadPicture(*h, out);
                                        want = ReferenceInterlace(src, fresh, hc, vc, back, m);
                                    }
                                    // The real runners come back before the next combination.
                                    if (rowByRow)
                                        f->RunFilterNew = gRunFilterNew, f->RunFilterInPlace = gRunFilterInPlace;
                                    // Equality with the single walk shows that any split into
                                    // workers keeps the row and column phases.
                                    EXPECT_EQ(FirstDifference(got, want), "");
                                }
            }
            EXPECT_EQ(Filter(*h, effect)->FilterError, 0);
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(KxEffects4, InterlaceNoneNoneCodesOutOfRangeAndTheSourceMask) {
    auto h = Effects4Host();
    {
        Ref effect(*h, h->NewInstance("InterlaceEffect"));
        const Image src = RandomImage(10, 6, 13);
        Ref pic(*h, MakePicture(*h, src));
        // None and none: the very picture, with a reference for the caller; in
        // place, nothing happens.
        REALobject same = h->Call(effect, kInterlaceApply, pic.get(), 0, 0, 0u, nullptr).Object();
        // The very same object comes back, so it now has two references: the Ref and the returned
        // one.
        EXPECT_EQ(same, pic.get());
        EXPECT_EQ(h->RefCount(pic), 2);
        // Drops the extra reference the call handed back.
        h->Release(same);
        h->Call(effect, kInterlaceInPlace, pic.get(), 0, 0, 0u, nullptr);
        EXPECT_EQ(ReadPicture(*h, pic), src);

        // Codes outside 0 ... 2 as whole Integers, also those whose low 32
        // bits would pass; a nil source.
        for (int64_t code : {int64_t{3}, int64_t{-1}, int64_t{1} << 32, (int64_t{1} << 32) + 1, INT64_MIN}) {
            for (bool rows : {false, true}) {
                const int64_t hc = rows ? code : 1, vc = rows ? 1 : code;
                // The error is reset, so each check sees only this call's value.
                Filter(*h, effect)->FilterError = 0;
                EXPECT_TRUE(h->Call(effect, kInterlaceApply, pic.get(), hc, vc, 0u, nullptr).IsNil()) << code;
                EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorArgument);
                Filter(*h, effect)->FilterError = 0;
                h->Call(effect, kInterlaceInPlace, pic.get(), hc, vc, 0u, nullptr);
                EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorArgument);
            }
        }
        // The refused in-place calls left the picture untouched.
        EXPECT_EQ(ReadPicture(*h, pic), src);
        for (int64_t code : {int64_t{0}, int64_t{1}}) {
            Filter(*h, effect)->FilterError = 0;
            // Code 0 with vertical 0 is none and none, yet a nil source is still an argument
            // error: the nil check comes before the shortcut.
            EXPECT_TRUE(h->Call(effect, kInterlaceApply, nullptr, code, 0, 0u, nullptr).IsNil());
            EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorArgument);
        }
        // A mask smaller than the source is the runner's "unusable mask".
        Ref small(*h, MakePicture(*h, Filled(9, 6, 0)));
        // 9 columns against a 10-wide source.
        EXPECT_TRUE(h->Call(effect, kInterlaceApply, pic.get(), 1, 0, 0u, small.get()).IsNil());
        EXPECT_EQ(Filter(*h, effect)->FilterError, kFilterErrorMask);

        // The result takes the source's mask unless IgnoreAlpha is set.
        Ref sourceMask(*h, MakePicture(*h, Filled(10, 6, 0xFF000000)));
        h->Assign(pic, "Mask(assigns newMask as Picture)", sourceMask.get());
        for (bool ignore : {false, true}) {
            h->Set(effect, "IgnoreAlpha", ignore);
            Ref out(*h, h->Call(effect, kInterlaceApply, pic.get(), 1, 0, 0u, nullptr));
            ASSERT_TRUE(out);
            Ref resultMask(*h, h->Call(out, "Mask(Create as Boolean) as Picture", false));
            // The result holds the source's mask object itself, not a copy of it.
            EXPECT_EQ(resultMask.get(), ignore ? nullptr : sourceMask.get());
        }
    }
    EXPECT_HOST_CLEAN(*h);
}
