// TrimEffect and NTSCColorFilter through the stand-in host and the stand-in
// image-filter base class.
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/mp_image_filter.h"
#include "host/picture.h"
#include "test_support.h"
#include "types/rect_data.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::PixelWord;
using kxtest::SetPixelWord;

namespace {

// The calls below name methods by these full declaration strings; kTrimApply and kTrimBounds take
// the same three arguments, so one argument list serves both in a loop.
constexpr const char* kTrimApply = "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture";
constexpr const char* kTrimBounds =
    "GetTrimBounds(source as Picture,trimColor as Color,edgePixelCount as Integer) as Rect";
constexpr const char* kLastBounds = "GetLastTrimBounds() as Rect";
// The mask forms take the mask as an argument; kNTSCApply and kNTSCInPlace take only the source
// and read the mask from the filter's Mask property instead.
constexpr const char* kNTSCApplyMask = "Apply(source as Picture,mask as Picture) as Picture";
constexpr const char* kNTSCInPlaceMask = "ApplyInPlace(source as Picture,mask as Picture)";
constexpr const char* kNTSCApply = "Apply(source as Picture) as Picture";
constexpr const char* kNTSCInPlace = "ApplyInPlace(source as Picture)";

// Loads the four plugins the trim and NTSC classes are tested with; version defaults to 2019, and
// the registration test passes 2010 to show that host registers none of this plugin's classes.
std::unique_ptr<Host> TrimHost(double version = 2019.0) {
    return kxtest::MakeHost({"MPImageFilter", "KxLGInterfaces", "Brisca128", "KxTrimNTSC"}, version);
}

using kxtest::Filter;

// A picture of one colour (all four bytes given).
Ref Filled(Host& h, int w, int h_, uint32_t fill) { return Ref(h, kxtest::FilledPicture(h, w, h_, fill)); }

// Both corners are inclusive, so (4, 5) to (6, 6) paints a 3 x 2 block; the colour is written as
// one 32-bit word per pixel.
void FillRect(Host& h, REALobject pic, int x0, int y0, int x1, int y1, uint32_t bgra) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) SetPixelWord(h, pic, x, y, bgra);
}

// Random bytes in all four channels of every pixel.
Ref Noise(Host& h, int w, int h_, uint32_t seed) { return Ref(h, kxtest::NoisePicture(h, w, h_, seed)); }

// Copies only 4 * width bytes of each row and skips any stride padding, so two pictures compare
// equal when their visible pixels match, even if their row strides differ.
std::vector<uint8_t> Bytes(Host& h, REALobject pic) {
    int w = static_cast<int>(h.Get(pic, "Width").Integer()), ht = static_cast<int>(h.Get(pic, "Height").Integer());
    std::vector<uint8_t> out;
    for (int y = 0; y < ht; ++y) {
        const uint8_t* row = kxhost::PicturePixel(h, pic, 0, y);
        out.insert(out.end(), row, row + 4 * w);
    }
    return out;
}

// A nil rect gives an empty vector, which the tests read as no result; otherwise Left, Top, Right,
// Bottom in that order, with Right and Bottom exclusive, as the width sums below treat them.
std::vector<int64_t> RectOf(Host& h, const Ref& rect) {
    if (!rect) return {};
    const RectData* d = h.DataAs<RectData>(rect, "Rect");
    return {d->Left, d->Top, d->Right, d->Bottom};
}

MPFilterContext gHandedIn;  // the header fields a runner was handed, as they came

// Runs a worker one row at a time, last row first, on the calling thread: the
// opposite split from the pool's.
void RowByRowRunner(MPFilterContext* context, MPFilterWorker worker, int32_t) {
    // Copies the header fields before maskPixels, and does so before rowsDone is reset, so a test
    // can see the values the caller handed in, rowsDone included.
    std::memcpy(&gHandedIn, context, offsetof(MPFilterContext, maskPixels));
    // Each worker call adds to rowsDone, so after a full run it equals the height.
    context->rowsDone = 0;
    // Running single rows from the last upward matches the pool's bytes only if each row's output
    // depends on nothing but its own row range.
    for (int32_t r = context->height - 1; r >= 0; --r) {
        // Each block covers just row r, from start r to end r + 1.
        MPParamBlock block{r, r + 1, context};
        worker(&block);
    }
}

}  // namespace

TEST(KxTrimNTSC, RegistersBothClassesAsImageFilterSubclasses) {
    auto h = TrimHost();
    // The vector comparison also fixes the order: TrimEffect registers before NTSCColorFilter, and
    // only NTSCColorFilter has the in-place interface.
    EXPECT_EQ(h->Registrations("KxTrimNTSC"), (std::vector<std::string>{"class TrimEffect", "class NTSCColorFilter"}));
    EXPECT_EQ(std::string(h->FindClass("TrimEffect")->def->interfaces), "IGraphicsEffect");
    EXPECT_EQ(std::string(h->FindClass("NTSCColorFilter")->def->interfaces), "IGraphicsEffect,IGraphicsEffectInPlace");
    for (const char* name : {"TrimEffect", "NTSCColorFilter"}) {
        Ref o(*h, h->NewInstance(name));
        // The base's seven slots lie directly before the subclass's own data.
        EXPECT_EQ(static_cast<char*>(h->Data(o, "MPImageFilter")) + sizeof(MPImageFilterData), h->Data(o, name));
        // IgnoreAlpha starts False on both classes.
        EXPECT_FALSE(h->Get(o, "IgnoreAlpha").Boolean());
    }
    Ref trim(*h, h->NewInstance("TrimEffect"));
    // 0x80FF8040 has its top bit set; reading it back as the same positive Integer shows all four
    // bytes are kept and not sign-extended.
    h->Set(trim, "TrimColor", 0x80FF8040u);
    // A negative margin is stored as given; the trim tests show it shrinks the content block
    // instead of widening it.
    h->Set(trim, "EdgePixelCount", -3);
    EXPECT_EQ(h->Get(trim, "TrimColor").Integer(), 0x80FF8040);
    EXPECT_EQ(h->Get(trim, "EdgePixelCount").Integer(), -3);
    // Before any Apply, GetLastTrimBounds gives an all-zero rect rather than nil.
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), (std::vector<int64_t>{0, 0, 0, 0}));
    trim.Reset();
    EXPECT_HOST_CLEAN(*h);

    // With this older host version, the plugin registers no classes.
    auto old = TrimHost(2010.0);
    EXPECT_TRUE(old->Registrations("KxTrimNTSC").empty());

    // Loaded before "Rect" and "MPImageFilter" exist: both are fetched by
    // name on first use.
    auto early = kxtest::MakeHost({"KxTrimNTSC", "KxLGInterfaces", "Brisca128", "MPImageFilter"});
    Ref late(*early, early->NewInstance("TrimEffect"));
    Ref pic(*early, kxhost::NewPicture(*early, 4, 4));
    // Full-picture bounds show that every pixel of a new picture differs from trim colour 0 in its
    // low three bytes.
    EXPECT_EQ(RectOf(*early, Ref(*early, early->Call(late, kTrimBounds, pic.get(), 0u, 0))),
              (std::vector<int64_t>{0, 0, 4, 4}));  // white on black trim colour
    // GetTrimBounds leaves the last bounds alone; only Apply records them.
    EXPECT_EQ(RectOf(*early, Ref(*early, early->Call(late, kLastBounds))), (std::vector<int64_t>{0, 0, 0, 0}));
    late.Reset();
    pic.Reset();
    EXPECT_HOST_CLEAN(*early);
}

TEST(KxTrimNTSC, TrimCutsToTheBlockWidenedByTheMargin) {
    auto h = TrimHost();
    // Background and foreground differ in every byte; the foreground's fourth byte 0x7F checks
    // that Apply copies that byte unchanged.
    const uint32_t bg = 0xFF336699, fg = 0x7F102030;
    Ref src = Filled(*h, 10, 10, bg);
    // Columns 4..6 and rows 5..6, so margin 0 gives {4, 5, 7, 7} with exclusive ends.
    FillRect(*h, src, 4, 5, 6, 6, fg);
    const int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t margin;
        std::vector<int64_t> bounds;  // empty: no result
    };
    // The margin widens all four sides and is clamped to the picture: margin 1 turns {4, 5, 7, 7}
    // into {3, 4, 8, 8}, and margins of 10 or more reach the full {0, 0, 10, 10}.
    const Case cases[] = {
        {0, {4, 5, 7, 7}},
        {1, {3, 4, 8, 8}},
        {10, {0, 0, 10, 10}},
        {int64_t{1} << 31, {0, 0, 10, 10}},  // beyond 32-bit arithmetic
        {kMax, {0, 0, 10, 10}},
        {-1, {}},                            // 3 x 2 shrinks to 1 x 0
        {kMin, {}},
    };
    Ref trim(*h, h->NewInstance("TrimEffect"));
    std::vector<int64_t> last = {0, 0, 0, 0};
    for (const Case& c : cases) {
        // Trim colour 0x00336699 has a zero top byte against the background's 0xFF, yet still
        // matches it, so only the low three bytes are compared.
        Ref bounds(*h, h->Call(trim, kTrimBounds, src.get(), 0x00336699u, c.margin));
        EXPECT_EQ(RectOf(*h, bounds), c.bounds) << "margin " << c.margin;
        Ref out(*h, h->Call(trim, kTrimApply, src.get(), 0x00336699u, c.margin));
        if (!c.bounds.empty()) last = c.bounds;
        // The last bounds follow the latest Apply that found bounds; an Apply whose bounds come
        // out empty leaves the earlier ones in place.
        EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), last) << "margin " << c.margin;
        ASSERT_EQ(!out, c.bounds.empty()) << "margin " << c.margin;
        if (!out) continue;
        // Right and Bottom are exclusive, so width is Right - Left and height is Bottom - Top.
        int w = static_cast<int>(c.bounds[2] - c.bounds[0]), ht = static_cast<int>(c.bounds[3] - c.bounds[1]);
        ASSERT_EQ(h->Get(out, "Width").Integer(), w);
        ASSERT_EQ(h->Get(out, "Height").Integer(), ht);
        int wrong = 0;  // all four bytes of every pixel, the fourth included
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x)
                wrong += PixelWord(*h, out, x, y) != PixelWord(*h, src, x + static_cast<int>(c.bounds[0]),
                                                             y + static_cast<int>(c.bounds[1]));
        EXPECT_EQ(wrong, 0) << "margin " << c.margin;
    }
    // No case sets FilterError, not even the empty results.
    EXPECT_EQ(Filter(*h, trim)->FilterError, 0);

    // The one-argument Apply uses the properties.
    h->Set(trim, "TrimColor", 0xFF336699u);
    h->Set(trim, "EdgePixelCount", 0);
    // This overload takes colour and margin from the TrimColor and EdgePixelCount properties.
    Ref out(*h, h->Call(trim, "Apply(source as Picture) as Picture", src.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(h->Get(out, "Width").Integer(), 3);
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), (std::vector<int64_t>{4, 5, 7, 7}));
    out.Reset();
    src.Reset();
    trim.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxTrimNTSC, TrimFindsNoBoundsForThinContentOrTrimColourOnly) {
    auto h = TrimHost();
    const uint32_t bg = 0xFF000000;
    // A line one pixel wide: column 3, rows 1..6.
    Ref column = Filled(*h, 10, 8, bg);
    FillRect(*h, column, 3, 1, 3, 6, 0xFFFFFFFF);
    Ref row = Filled(*h, 10, 8, bg);
    // A line one pixel tall: row 4, columns 2..8.
    FillRect(*h, row, 2, 4, 8, 4, 0xFFFFFFFF);
    // Differs only in the fourth byte: still background.
    Ref plain = Filled(*h, 10, 8, bg);
    FillRect(*h, plain, 0, 0, 9, 3, 0x00000000);

    Ref trim(*h, h->NewInstance("TrimEffect"));
    Ref first(*h, h->Call(trim, kTrimApply, column.get(), 0u, 1));  // sets LastBounds
    ASSERT_TRUE(first);
    // Column 3 and rows 1..6 widened by 1 give columns 2..4 and rows 0..7, that is {2, 0, 5, 8}
    // with exclusive ends.
    const std::vector<int64_t> last = {2, 0, 5, 8};
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), last);
    // At margin 0, a one-pixel-thick line yields nil just as a picture of only the trim colour
    // does, and none of these calls changes the last bounds.
    for (REALobject pic : {column.get(), row.get(), plain.get()}) {
        EXPECT_TRUE(h->Call(trim, kTrimApply, pic, 0xAB000000u, 0).IsNil());  // colour's top byte ignored
        EXPECT_TRUE(h->Call(trim, kTrimBounds, pic, 0u, 0).IsNil());
    }
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), last);
    EXPECT_EQ(Filter(*h, trim)->FilterError, 0);

    // With no content, a margin past half the size still yields the centred
    // rectangle of the scan's start values.
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kTrimBounds, plain.get(), 0u, 6))),
              (std::vector<int64_t>{4, 2, 7, 7}));
    // Margin 6 above gave {4, 2, 7, 7}, which is 10 - 6, 8 - 6, and 0 + 6 + 1 twice; margin 10
    // pushes every side past the edges, so the result clamps to the full 10 x 8.
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kTrimBounds, plain.get(), 0u, 10))),
              (std::vector<int64_t>{0, 0, 10, 8}));
    first.Reset();
    column.Reset();
    row.Reset();
    plain.Reset();
    trim.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxTrimNTSC, TrimRefusesUnusablePicturesAndLeavesNothingBehind) {
    auto h = TrimHost();
    Ref trim(*h, h->NewInstance("TrimEffect"));
    // A 16-bit picture (the third argument), refused the same way as nil.
    Ref shallow(*h, kxhost::NewPicture(*h, 8, 8, 16));
    for (REALobject pic : {static_cast<REALobject>(nullptr), shallow.get()}) {
        for (const char* decl : {kTrimApply, kTrimBounds}) {
            // Cleared each round, so the error seen comes from this call alone.
            Filter(*h, trim)->FilterError = 0;
            EXPECT_TRUE(h->Call(trim, decl, pic, 0u, 0).IsNil());
            // Nil and 16-bit sources both give kFilterErrorPicture from both methods.
            EXPECT_EQ(Filter(*h, trim)->FilterError, kFilterErrorPicture) << decl;
        }
    }
    // A failure once the result exists releases the result and the source.
    Ref src = Filled(*h, 6, 6, 0);
    // Content covers 1..3 in both directions, so the bounds are {1, 1, 4, 4}.
    FillRect(*h, src, 1, 1, 3, 3, 0xFFFFFF);
    Filter(*h, trim)->FilterError = 0;
    // With no runner, the pixel copy cannot run, so Apply fails only after it has found the
    // bounds.
    Filter(*h, trim)->RunFilterParts = nullptr;
    EXPECT_TRUE(h->Call(trim, kTrimApply, src.get(), 0u, 0).IsNil());
    // The bounds were recorded before the failure.
    EXPECT_EQ(RectOf(*h, Ref(*h, h->Call(trim, kLastBounds))), (std::vector<int64_t>{1, 1, 4, 4}));
    // Only the test's own reference remains, so the failed call released every reference it took
    // on the source.
    EXPECT_EQ(h->RefCount(src), 1);
    src.Reset();
    shallow.Reset();
    trim.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxTrimNTSC, TrimGivesTheSameBytesWhateverTheRowSplit) {
    auto h = TrimHost();
    Ref src = Noise(*h, 700, 500, 7);
    // Rows 0..20 match trim colour 0 in their low three bytes, so content starts at row 21; margin
    // 3 puts the top at 18, and the height becomes 500 - 18.
    FillRect(*h, src, 0, 0, 699, 20, 0xFF000000);
    Ref trim(*h, h->NewInstance("TrimEffect"));
    Ref pooled(*h, h->Call(trim, kTrimApply, src.get(), 0u, 3));
    ASSERT_TRUE(pooled);
    // The second call uses the serial runner; passPointer and passValue are set on the filter to
    // see which of them reach the header.
    Filter(*h, trim)->RunFilterParts = RowByRowRunner;
    int anchor;
    Filter(*h, trim)->passPointer = &anchor;
    Filter(*h, trim)->passValue = 77;
    Ref serial(*h, h->Call(trim, kTrimApply, src.get(), 0u, 3));
    ASSERT_TRUE(serial);
    // The context is zeroed before use: the value Trim leaves unset is 0.
    EXPECT_EQ(gHandedIn.passValue, 0u);
    EXPECT_EQ(gHandedIn.rowsDone, 0);
    // passPointer is carried into the header unchanged, while passValue, set to 77 on the filter,
    // arrives as 0.
    EXPECT_EQ(gHandedIn.passPointer, &anchor);
    EXPECT_EQ(gHandedIn.width, 700);
    EXPECT_EQ(h->Get(pooled, "Height").Integer(), 500 - 18);
    // The pool's split and the serial last-row-first split must give identical bytes.
    EXPECT_TRUE(Bytes(*h, pooled) == Bytes(*h, serial));
    pooled.Reset();
    serial.Reset();
    src.Reset();
    trim.Reset();
    EXPECT_HOST_CLEAN(*h);
}

namespace {

// Expected NTSC result of one pixel: red, green and blue clamped to 16..235
// unless the mask pixel is black; the fourth byte is the destination's own.
uint32_t NTSCOracle(uint32_t src, uint32_t dstBefore, const uint32_t* mask) {
    // A mask pixel is black when its low three bytes are zero, whatever its fourth byte. Example:
    // source 0x00FF0505 keeps FF 05 05 under a black mask, but becomes EB 10 10 under any other
    // mask or with no mask.
    if (mask && (*mask & 0xFFFFFF) == 0) return (src & 0xFFFFFF) | (dstBefore & 0xFF000000);
    uint32_t out = dstBefore & 0xFF000000;
    // Each of the low three bytes is clamped on its own; the fourth byte always comes from
    // dstBefore.
    for (int shift : {0, 8, 16}) {
        uint32_t v = (src >> shift) & 255;
        out |= std::clamp<uint32_t>(v, 16, 235) << shift;
    }
    return out;
}

// Random mask with about half its pixels black (and some nearly black).
Ref HalfBlackMask(Host& h, int w, int h_, uint32_t seed) {
    // Three columns wider and two rows taller than the source, so masks longer than the source
    // rows are accepted and read at the source's size.
    Ref mask = Noise(h, w + 3, h_ + 2, seed);
    std::mt19937 rng(seed + 1);
    for (int y = 0; y < h_ + 2; ++y)
        for (int x = 0; x < w + 3; ++x) {
            // About half the pixels become black with a random fourth byte, a quarter get 1 in one
            // of the low three bytes (nearly black but not black), and the rest keep their noise.
            uint32_t r = rng() % 4;
            if (r < 2) SetPixelWord(h, mask, x, y, rng() & 0xFF000000);  // black, any fourth byte
            if (r == 2) SetPixelWord(h, mask, x, y, 0x00000001u << (8 * (rng() % 3)));
        }
    return mask;
}

// Checks every pixel of out against the oracle, using the source bytes saved before the call; when
// src is out (in place) the prior fourth byte is the source's own, otherwise dstFourthByte.
int CountNTSCMismatches(Host& h, REALobject src, const std::vector<uint8_t>& srcBefore, REALobject out,
                        uint32_t dstFourthByte, REALobject mask) {
    int w = static_cast<int>(h.Get(src, "Width").Integer()), ht = static_cast<int>(h.Get(src, "Height").Integer());
    int wrong = 0;
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t s;
            std::memcpy(&s, &srcBefore[4 * (static_cast<size_t>(y) * w + x)], 4);
            // With no mask, the oracle gets null and clamps every pixel.
            uint32_t m = mask ? PixelWord(h, mask, x, y) : 0;
            uint32_t before = src == out ? s : dstFourthByte;
            wrong += PixelWord(h, out, x, y) != NTSCOracle(s, before, mask ? &m : nullptr);
        }
    return wrong;
}

}  // namespace

TEST(KxTrimNTSC, NTSCClampsAllThreeChannelsWhereTheMaskIsNotBlack) {
    auto h = TrimHost();
    Ref filter(*h, h->NewInstance("NTSCColorFilter"));
    // Odd widths reach the per-pixel tail as well as the four-pixel steps.
    for (int width : {1, 3, 4, 67, 256}) {
        Ref src = Noise(*h, width, 9, width);
        // Every byte value in every channel.
        for (int x = 0; x < width; ++x) SetPixelWord(*h, src, x, 0, 0x01010101u * static_cast<uint32_t>(x & 255));
        Ref mask = HalfBlackMask(*h, width, 9, width + 100);
        const std::vector<uint8_t> before = Bytes(*h, src);
        // Apply's result keeps the fourth byte of a newly made picture, taken here from a fresh 1
        // x 1 one.
        const uint32_t blank = PixelWord(*h, Ref(*h, kxhost::NewPicture(*h, 1, 1)), 0, 0);
        for (REALobject m : {static_cast<REALobject>(nullptr), mask.get()}) {
            Ref out(*h, h->Call(filter, kNTSCApplyMask, src.get(), m));
            ASSERT_TRUE(out);
            EXPECT_EQ(CountNTSCMismatches(*h, src, before, out, blank, m), 0) << width << (m ? " masked" : "");
            // Apply leaves the source bytes untouched.
            EXPECT_TRUE(Bytes(*h, src) == before);
        }
        for (REALobject m : {static_cast<REALobject>(nullptr), mask.get()}) {
            Ref copy = Noise(*h, width, 9, width);
            // Only row 0 is copied, to get the swept values; the other rows come from the same
            // seed, so they already equal src's.
            std::memcpy(kxhost::PicturePixel(*h, copy, 0, 0), kxhost::PicturePixel(*h, src, 0, 0), 4 * width);
            const std::vector<uint8_t> copyBefore = Bytes(*h, copy);
            h->Call(filter, kNTSCInPlaceMask, copy.get(), m);
            // In place the fourth byte stays the copy's own, so the 0 passed as dstFourthByte is
            // never used.
            EXPECT_EQ(CountNTSCMismatches(*h, copy, copyBefore, copy, 0, m), 0) << width << (m ? " masked" : "");
        }
    }
    EXPECT_EQ(Filter(*h, filter)->FilterError, 0);
    filter.Reset();
    EXPECT_HOST_CLEAN(*h);
}

namespace {

// The real RunFilterNew, saved so the capturing wrapper can forward to it.
MPRunFilter gRealRunFilterNew;
MPFilterWorker gPlainWorker;
MPFilterWorker gMaskWorker;

// Records the plain and mask workers the filter hands in, then runs the real function, so the test
// can rerun those same workers through RowByRowRunner.
REALobject CapturingRunFilterNew(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                                 MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t hint) {
    gPlainWorker = worker;
    gMaskWorker = maskWorker;
    return gRealRunFilterNew(filter, context, worker, maskWorker, source, mask, hint);
}

// A header over pictures the test locks itself.
MPFilterContext ContextFor(Host& h, REALobject src, REALobject dst, REALobject mask) {
    // Row stride from the cairo surface can exceed 4 * width; the skip fields hold the difference.
    auto stride = [&](REALobject p) { return cairo_image_surface_get_stride(kxhost::PictureSurface(h, p)); };
    // Value-initialised, so every field not set below starts at zero, including rowsDone and, when
    // mask is nil, the mask fields.
    MPFilterContext c{};
    c.width = static_cast<int32_t>(h.Get(src, "Width").Integer());
    c.height = static_cast<int32_t>(h.Get(src, "Height").Integer());
    c.bytesPerPixel = 4;
    c.srcPixels = kxhost::PicturePixel(h, src, 0, 0);
    c.srcRowBytes = stride(src);
    c.srcRowSkip = c.srcRowBytes - 4 * c.width;
    c.dstPixels = kxhost::PicturePixel(h, dst, 0, 0);
    c.dstRowBytes = stride(dst);
    c.dstRowSkip = c.dstRowBytes - 4 * c.width;
    if (mask) {
        c.maskPixels = kxhost::PicturePixel(h, mask, 0, 0);
        c.maskBytesPerPixel = 4;
        c.maskRowBytes = stride(mask);
        c.maskRowSkip = c.maskRowBytes - 4 * c.width;
    }
    return c;
}

}  // namespace

TEST(KxTrimNTSC, NTSCGivesTheSameBytesWhateverTheRowSplit) {
    auto h = TrimHost();
    Host::ActiveScope scope(h.get());
    Ref filter(*h, h->NewInstance("NTSCColorFilter"));
    MPImageFilterData* data = Filter(*h, filter);
    gRealRunFilterNew = data->RunFilterNew;
    // Swapped in before the first Apply, so that Apply's workers are captured.
    data->RunFilterNew = CapturingRunFilterNew;
    Ref src = Noise(*h, 517, 300, 3);
    Ref mask = HalfBlackMask(*h, 517, 300, 4);
    for (REALobject m : {static_cast<REALobject>(nullptr), mask.get()}) {
        Ref pooled(*h, h->Call(filter, kNTSCApplyMask, src.get(), m));
        ASSERT_TRUE(pooled && gPlainWorker && gMaskWorker);
        Ref serial(*h, kxhost::NewPicture(*h, 517, 300));
        MPFilterContext c = ContextFor(*h, src, serial, m);
        // Reruns the worker matching whether a mask is present; RowByRowRunner ignores the last
        // argument.
        RowByRowRunner(&c, m ? gMaskWorker : gPlainWorker, 2);
        // Three hundred single-row blocks add up to the full height.
        EXPECT_EQ(c.rowsDone, 300);
        EXPECT_TRUE(Bytes(*h, pooled) == Bytes(*h, serial)) << (m ? "masked" : "plain");
    }
    src.Reset();
    mask.Reset();
    filter.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxTrimNTSC, NTSCMaskPropertyAndTheSourceMask) {
    auto h = TrimHost();
    Ref filter(*h, h->NewInstance("NTSCColorFilter"));
    Ref src = Filled(*h, 4, 2, 0xFF0000FF);  // blue 255 -> 235
    // Mask(True) creates the source's mask, so the output's mask can be compared with it.
    Ref srcMask(*h, h->Call(src, "Mask(Create as Boolean) as Picture", true));
    ASSERT_TRUE(srcMask);
    Ref black = Filled(*h, 4, 2, 0xFF000000);
    FillRect(*h, black, 0, 0, 0, 0, 0xFFFFFFFF);  // only pixel (0, 0) is clamped

    h->Set(filter, "Mask", black.get());
    EXPECT_EQ(h->RefCount(black), 2);  // the filter holds it
    Ref out(*h, h->Call(filter, kNTSCApply, src.get()));
    ASSERT_TRUE(out);
    // The white mask pixel (0, 0) is clamped, with blue 255 becoming 0xEB and red and green 0
    // becoming 0x10; pixel (1, 0) under black keeps 0x0000FF.
    EXPECT_EQ(PixelWord(*h, out, 0, 0) & 0xFFFFFF, 0x1010EBu);
    EXPECT_EQ(PixelWord(*h, out, 1, 0) & 0xFFFFFF, 0x0000FFu);
    Ref outMask(*h, h->Call(out, "Mask(Create as Boolean) as Picture", false));
    EXPECT_EQ(outMask.get(), srcMask.get());  // IgnoreAlpha False: the source's mask

    // With IgnoreAlpha True, the result has no mask.
    h->Set(filter, "IgnoreAlpha", true);
    Ref bare(*h, h->Call(filter, kNTSCApply, src.get()));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(h->Call(bare, "Mask(Create as Boolean) as Picture", false).IsNil());

    h->Set(filter, "IgnoreAlpha", false);
    Ref other = Filled(*h, 4, 2, 0xFF00FF00);
    // The in-place overload also reads the Mask property: only (0, 0) is clamped, to 0x10EB10.
    h->Call(filter, kNTSCInPlace, other.get());
    EXPECT_EQ(PixelWord(*h, other, 0, 0) & 0xFFFFFF, 0x10EB10u);
    EXPECT_EQ(PixelWord(*h, other, 3, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(h->Call(other, "Mask(Create as Boolean) as Picture", false).IsNil());  // in place: mask untouched

    out.Reset();
    outMask.Reset();
    bare.Reset();
    other.Reset();
    src.Reset();
    srcMask.Reset();
    filter.Reset();  // drops its reference on the mask
    EXPECT_EQ(h->RefCount(black), 1);
    black.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxTrimNTSC, NTSCErrorWordsAndNothingLeftBehind) {
    auto h = TrimHost();
    Ref filter(*h, h->NewInstance("NTSCColorFilter"));
    Ref good = Noise(*h, 8, 8, 1);
    Ref shallow(*h, kxhost::NewPicture(*h, 8, 8, 16));
    // One column narrower than good.
    Ref small(*h, kxhost::NewPicture(*h, 7, 8));
    struct Case {
        const char* what;
        REALobject source, mask;
        intptr_t error;
    };
    // A nil source is an argument error and a 16-bit source is a picture error; a mask that is
    // narrower or 16-bit is a mask error, and each of the four overloads gives the same error.
    const Case cases[] = {
        {"nil source", nullptr, nullptr, kFilterErrorArgument},
        {"16-bit source", shallow, nullptr, kFilterErrorPicture},
        {"mask narrower than the source", good, small, kFilterErrorMask},
        {"16-bit mask", good, shallow, kFilterErrorMask},
    };
    const std::vector<uint8_t> before = Bytes(*h, good);
    for (const Case& c : cases) {
        for (const char* decl : {kNTSCApplyMask, kNTSCInPlaceMask, kNTSCApply, kNTSCInPlace}) {
            bool viaProperty = decl == kNTSCApply || decl == kNTSCInPlace;
            // Property overloads get the mask through Mask; the others take it as an argument,
            // with the property cleared so it plays no part.
            h->Set(filter, "Mask", viaProperty ? c.mask : nullptr);
            Filter(*h, filter)->FilterError = 0;
            kxhost::Value out = viaProperty ? h->Call(filter, decl, c.source) : h->Call(filter, decl, c.source, c.mask);
            EXPECT_TRUE(out.IsNil()) << c.what << ": " << decl;
            EXPECT_EQ(Filter(*h, filter)->FilterError, c.error) << c.what << ": " << decl;
        }
    }
    // None of the failing calls wrote to the good source.
    EXPECT_TRUE(Bytes(*h, good) == before);
    // Clearing the property makes the filter drop its reference to the last mask set before the
    // clean check.
    h->Set(filter, "Mask", nullptr);
    good.Reset();
    shallow.Reset();
    small.Reset();
    filter.Reset();
    EXPECT_HOST_CLEAN(*h);
}
