// ImageComparer through the stand-in host and the stand-in image-filter base
// class, against a plain reference of the comparison.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "common/mp_image_filter.h"
#include "filters/KxImgCmp/image_comparer.h"
#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;

namespace {

constexpr const char* kComparePicture =
    "Compare(p1 as Picture, p2 as Picture, diffColor as Color, tolerance as Integer, ByRef changedPixelCount as "
    "Integer, ByRef difference as Integer) as Picture";
constexpr const char* kCompareBoolean = "Compare(p1 as Picture, p2 as Picture) as Boolean";

constexpr int64_t kUnwritten = -12345;       // what a ByRef argument holds before the call
constexpr uint32_t kDiffColor = 0x7F20C040;  // top byte ignored
constexpr uint32_t kRGB = 0x00FFFFFF;

std::unique_ptr<Host> CompareHost(double version = 2019.0) {
    return kxtest::MakeHost({"MPImageFilter", "KxImgCmp"}, version);
}

using kxtest::Filter;

// Pixel words, row by row: blue in the low byte, then green, red, fourth byte.
struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Image(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

REALobject MakePicture(Host& h, const Image& img, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, img.w, img.h, depth);
    for (int y = 0; y < img.h; ++y)
        std::memcpy(kxhost::PicturePixel(h, pic, 0, y), &img.px[size_t(y) * img.w], 4 * img.w);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
    return pic;
}

Image ReadPicture(Host& h, REALobject pic) {
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    Image img(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    for (int y = 0; y < img.h; ++y)
        std::memcpy(&img.px[size_t(y) * img.w], kxhost::PicturePixel(h, pic, 0, y), 4 * img.w);
    return img;
}

// ---- The comparison as it is defined, position by position ----

// The distance rule as written: the sum of squares through single and double
// precision, square-rooted, truncated.
int ReferenceDistance(int sum) { return static_cast<int>(std::sqrt(static_cast<double>(static_cast<float>(sum)))); }

int SquaredDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) {
        int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        sum += d * d;
    }
    return sum;
}

bool ReferenceDiffers(uint32_t a, uint32_t b, int64_t tolerance) {
    if (tolerance == 0) return ((a ^ b) & kRGB) != 0;
    return ReferenceDistance(SquaredDistance(a, b)) > tolerance;
}

bool ReferenceExcludes(uint32_t m) { return ((m >> 16) & 255) == 255 && ((m >> 8) & 255) == 255 && (m & 255) != 0; }

struct Expected {
    Image picture{0, 0};
    int64_t count = 0;
};

// `fourth` is the fourth byte of a new picture, which no part writes.
Expected ReferenceCompare(const Image& a, const Image& b, const Image* mask, int64_t tolerance, uint32_t fourth) {
    Expected e{Image(a.w, a.h), 0};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            bool differs =
                !(mask && ReferenceExcludes(mask->at(x, y))) && ReferenceDiffers(a.at(x, y), b.at(x, y), tolerance);
            e.count += differs;
            e.picture.at(x, y) = (fourth & ~kRGB) | (differs ? kDiffColor & kRGB : kRGB);
        }
    return e;
}

bool ReferenceAnyDiffers(const Image& a, const Image& b, const Image* mask) {
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (!(mask && ReferenceExcludes(mask->at(x, y))) && ReferenceDiffers(a.at(x, y), b.at(x, y), 0))
                return true;
    return false;
}

uint32_t NewPictureFourthByte(Host& h) {
    Ref pic(h, kxhost::NewPicture(h, 1, 1));
    return ReadPicture(h, pic).at(0, 0) & ~kRGB;
}

// One picture Compare through the host.
struct Outcome {
    Ref picture;
    int64_t count = kUnwritten;
    int64_t difference = kUnwritten;
};

Outcome Compare(Host& h, REALobject cmp, REALobject p1, REALobject p2, int64_t tolerance, uint32_t color = kDiffColor) {
    Outcome o;
    o.picture = Ref(h, h.Call(cmp, kComparePicture, p1, p2, color, tolerance, &o.count, &o.difference));
    return o;
}

MPFilterContext gHandedIn;  // the header a runner was handed

// Runs a part one row at a time, last row first, on the calling thread: the
// opposite split from the pool's.
void RowByRowRunner(MPFilterContext* context, MPFilterWorker worker, int32_t) {
    std::memcpy(&gHandedIn, context, offsetof(MPFilterContext, srcPixels));
    context->rowsDone = 0;
    for (int32_t r = context->height - 1; r >= 0; --r) {
        MPParamBlock block{r, r + 1, context};
        worker(&block);
    }
}

// One row at a time, first row first.
void InOrderRunner(MPFilterContext* context, MPFilterWorker worker, int32_t) {
    context->rowsDone = 0;
    for (int32_t r = 0; r < context->height; ++r) {
        MPParamBlock block{r, r + 1, context};
        worker(&block);
    }
}

}  // namespace

TEST(KxImgCmp, RegistersImageComparerWithItsConstantsAndMask) {
    auto h = CompareHost();
    EXPECT_EQ(h->Registrations("KxImgCmp"), (std::vector<std::string>{"class ImageComparer"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_EQ(std::string(h->FindClass("ImageComparer")->def->superName), "MPImageFilter");
    const std::map<std::string, int64_t> constants = {{"DIFFERENCE_ERROR", -1},
                                                      {"DIFFERENCE_NONE", 0},
                                                      {"DIFFERENCE_PIXELDEPTH", 1},
                                                      {"DIFFERENCE_SIZE", 2},
                                                      {"DIFFERENCE_PIXELS", 3}};
    for (const auto& [name, value] : constants) EXPECT_EQ(h->ConstantInteger("ImageComparer", name), value) << name;
    Ref cmp(*h, h->NewInstance("ImageComparer"));
    // The base's seven slots lie directly before the subclass's own data.
    EXPECT_EQ(static_cast<char*>(h->Data(cmp, "MPImageFilter")) + sizeof(MPImageFilterData),
              h->Data(cmp, "ImageComparer"));
    EXPECT_TRUE(h->Get(cmp, "Mask").IsNil());
    cmp.Reset();
    EXPECT_HOST_CLEAN(*h);

    auto old = CompareHost(2010.0);
    EXPECT_TRUE(old->Registrations("KxImgCmp").empty());
}

TEST(KxImgCmp, TheDistanceRuleMarksExactlyThePositionsBeyondTheTolerance) {
    // The reference rule itself, on the cases that pin it down.
    for (auto [sum, d] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {24, 4}, {25, 5}, {3 * 255 * 255, 441}})
        EXPECT_EQ(ReferenceDistance(sum), d) << sum;

    // One position for every sum of squares that three byte differences can
    // make, in both directions and in turns on each channel; the fourth bytes
    // are random and never compared.
    std::vector<uint32_t> offsets;
    std::vector<bool> seen(3 * 255 * 255 + 1);
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t g = 0; g <= r; ++g)
            for (uint32_t b = 0; b <= g; ++b)
                if (!seen[r * r + g * g + b * b])
                    seen[r * r + g * g + b * b] = true, offsets.push_back(r << 16 | g << 8 | b);
    const int w = 509, ht = static_cast<int>((offsets.size() + w - 1) / w);
    Image a(w, ht), b(w, ht);
    std::mt19937 rng(11);
    for (size_t i = 0; i < size_t(w) * ht; ++i) {
        uint32_t c = i < offsets.size() ? offsets[i] : 0;
        const int turn = static_cast<int>(i % 3) * 8;
        c = ((c << turn) | (c >> (24 - turn))) & kRGB;  // rotate the channels
        a.px[i] = rng() & ~kRGB;
        b.px[i] = (rng() & ~kRGB) | c;
        if (i % 2) std::swap(a.px[i], b.px[i]);
    }
    auto h = CompareHost();
    Ref p1(*h, MakePicture(*h, a)), p2(*h, MakePicture(*h, b));
    Ref cmp(*h, h->NewInstance("ImageComparer"));
    const uint32_t fourth = NewPictureFourthByte(*h);
    // The reference distance of every position, once: tolerance t marks
    // those beyond t (any difference at all for t = 0).
    std::vector<int> distance(a.px.size());
    for (size_t i = 0; i < a.px.size(); ++i) distance[i] = ReferenceDistance(SquaredDistance(a.px[i], b.px[i]));
    for (int64_t t = 0; t <= 442; ++t) {
        Expected want{Image(w, ht), 0};
        for (size_t i = 0; i < a.px.size(); ++i) {
            bool differs = t == 0 ? ReferenceDiffers(a.px[i], b.px[i], 0) : distance[i] > t;
            want.count += differs;
            want.picture.px[i] = fourth | (differs ? kDiffColor & kRGB : kRGB);
        }
        Outcome got = Compare(*h, cmp, p1, p2, t);
        ASSERT_TRUE(got.picture) << t;
        EXPECT_EQ(got.count, want.count) << "tolerance " << t;
        EXPECT_EQ(got.difference, want.count ? 3 : 0) << "tolerance " << t;
        EXPECT_TRUE(ReadPicture(*h, got.picture).px == want.picture.px) << "tolerance " << t;
        if (t >= 441) {
            EXPECT_EQ(got.count, 0);  // no position can differ
        }
    }
    EXPECT_EQ(Filter(*h, cmp)->FilterError, 0);

    // Outside 0 to 442, the whole Integer counts: nothing is narrowed first.
    for (int64_t t : {int64_t{-1}, int64_t{443}, (int64_t{1} << 32) + 5, int64_t{1} << 32,
                      std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
        Filter(*h, cmp)->FilterError = 0;
        Outcome got = Compare(*h, cmp, p1, p2, t);
        EXPECT_FALSE(got.picture) << t;
        EXPECT_EQ(got.difference, -1) << t;
        EXPECT_EQ(got.count, kUnwritten) << t;
        EXPECT_EQ(Filter(*h, cmp)->FilterError, kFilterErrorArgument) << t;
    }
    p1.Reset();
    p2.Reset();
    cmp.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxImgCmp, OnlyRedAndGreen255WithSomeBlueExcludeAPosition) {
    struct Case {
        uint32_t mask;  // one mask pixel word
        bool excludes;
    };
    const Case cases[] = {
        {0x00FFFF01, true},  {0xFFFFFFFF, true},  {0x12FFFF80, true},  {0x00FFFF00, false},
        {0xFFFEFFFF, false}, {0xFFFFFEFF, false}, {0xFF000000, false}, {0x00000000, false},
    };
    const int n = static_cast<int>(std::size(cases));
    // Every position differs, by a large distance; the mask is a column wider
    // and a row taller than the pictures.
    Image a(n, 2, 0xFF000000), b(n, 2, 0xFFFFFFFF), m(n + 1, 3, 0xFF000000);
    for (int x = 0; x < n; ++x) m.at(x, 0) = m.at(x, 1) = cases[x].mask;
    auto h = CompareHost();
    Ref p1(*h, MakePicture(*h, a)), p2(*h, MakePicture(*h, b));
    Ref cmp(*h, h->NewInstance("ImageComparer"));
    for (int depth : {32, 24}) {
        Ref mask(*h, MakePicture(*h, m, depth));
        h->Set(cmp, "Mask", mask.get());
        for (int64_t t : {0, 100}) {
            Outcome got = Compare(*h, cmp, p1, p2, t);
            ASSERT_TRUE(got.picture);
            Image out = ReadPicture(*h, got.picture);
            int64_t compared = 0;
            for (int x = 0; x < n; ++x) {
                compared += !cases[x].excludes;
                // Excluded positions are white although the pictures differ.
                EXPECT_EQ(out.at(x, 1) & kRGB, cases[x].excludes ? kRGB : kDiffColor & kRGB)
                    << std::hex << cases[x].mask << " tolerance " << std::dec << t;
            }
            EXPECT_EQ(got.count, 2 * compared);
            EXPECT_EQ(got.difference, 3);
        }
    }
    // The Boolean form: pictures that differ only where the mask excludes.
    Image c = a;
    for (int x = 0; x < n; ++x)
        if (cases[x].excludes) c.at(x, 1) = 0xFFFFFFFF;
    Ref p3(*h, MakePicture(*h, c));
    EXPECT_FALSE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean());
    c.at(n - 1, 0) = 0xFF000001;  // one compared position off by one in blue
    Ref p4(*h, MakePicture(*h, c));
    EXPECT_TRUE(h->Call(cmp, kCompareBoolean, p1.get(), p4.get()).Boolean());
    h->Set(cmp, "Mask", nullptr);
    EXPECT_TRUE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean());
    EXPECT_EQ(Filter(*h, cmp)->FilterError, 0);
    for (Ref* r : {&p1, &p2, &p3, &p4, &cmp}) r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

namespace {

// p2 is p1 with about half the positions moved by small random steps (so that
// distances lie on both sides of small tolerances); every fourth byte differs.
std::pair<Image, Image> NearPictures(int w, int ht, uint32_t seed) {
    std::mt19937 rng(seed);
    Image a(w, ht), b(w, ht);
    for (size_t i = 0; i < a.px.size(); ++i) {
        a.px[i] = rng();
        uint32_t v = (a.px[i] & kRGB) | (rng() & ~kRGB);
        if (rng() % 2)
            for (int shift : {0, 8, 16}) {
                int c = static_cast<int>((v >> shift) & 255) + static_cast<int>(rng() % 25) - 12;
                c = c < 0 ? 0 : c > 255 ? 255 : c;
                v = (v & ~(255u << shift)) | (static_cast<uint32_t>(c) << shift);
            }
        b.px[i] = v;
    }
    return {a, b};
}

// A mask larger than w x ht, excluding about a third of the positions, with
// near misses among the rest.
Image RandomMask(int w, int ht, uint32_t seed) {
    std::mt19937 rng(seed);
    Image m(w + 3, ht + 2);
    for (uint32_t& v : m.px) {
        uint32_t kind = rng() % 3;
        v = rng();
        if (kind == 0) v |= 0x00FFFF00;
        if (kind == 1) v = (v | 0x00FFFF00) & ~0xFFu;  // blue 0: compared
    }
    return m;
}

}  // namespace

TEST(KxImgCmp, CountAndPictureMatchTheReferenceForAnyThreadCountAndSplit) {
    const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {16, 3}, {257, 131}, {600, 400}};
    for (const char* threads : {"1", "8"}) {
        kxtest::ThreadCount scope(threads);
        auto h = CompareHost();
        Ref cmp(*h, h->NewInstance("ImageComparer"));
        MPImageFilterData* filter = Filter(*h, cmp);
        const MPRunFilterParts pool = filter->RunFilterParts;
        const uint32_t fourth = NewPictureFourthByte(*h);
        for (auto [w, ht] : sizes) {
            auto [a, b] = NearPictures(w, ht, w * 7 + ht);
            const Image m = RandomMask(w, ht, w + ht);
            Ref p1(*h, MakePicture(*h, a)), p2(*h, MakePicture(*h, b)), mask(*h, MakePicture(*h, m));
            for (bool rowByRow : {false, true}) {
                filter->RunFilterParts = rowByRow ? RowByRowRunner : pool;
                for (const Image* useMask : {static_cast<const Image*>(nullptr), &m}) {
                    h->Set(cmp, "Mask", useMask ? mask.get() : nullptr);
                    for (int64_t t : {0, 1, 5, 12, 20, 300}) {
                        const std::string what = std::to_string(w) + "x" + std::to_string(ht) + " threads " + threads +
                                                 (rowByRow ? " row by row" : "") + (useMask ? " masked" : "") +
                                                 " tolerance " + std::to_string(t);
                        Expected want = ReferenceCompare(a, b, useMask, t, fourth);
                        Outcome got = Compare(*h, cmp, p1, p2, t);
                        ASSERT_TRUE(got.picture) << what;
                        EXPECT_EQ(got.count, want.count) << what;
                        EXPECT_TRUE(ReadPicture(*h, got.picture).px == want.picture.px) << what;
                    }
                    EXPECT_EQ(h->Call(cmp, kCompareBoolean, p1.get(), p2.get()).Boolean(),
                              ReferenceAnyDiffers(a, b, useMask));
                }
                filter->RunFilterParts = pool;
            }
        }
        EXPECT_EQ(Filter(*h, cmp)->FilterError, 0);
        h->Set(cmp, "Mask", nullptr);
        cmp.Reset();
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(KxImgCmp, BooleanCompareFindsOneDifferenceAnywhereAndStopsThere) {
    const int w = 131, ht = 90;
    std::mt19937 rng(5);
    Image a(w, ht);
    for (uint32_t& v : a.px) v = rng();
    Image same = a;
    for (uint32_t& v : same.px) v ^= 0xFF000000;  // the fourth bytes are never compared
    // Positions in the sixteen-pixel steps, the four-pixel steps and the tail.
    const int spots[][2] = {{0, 0}, {w - 1, ht - 1}, {70, 3}, {129, 40}, {130, 89}, {64, 50}};
    for (const char* threads : {"1", "8"}) {
        kxtest::ThreadCount scope(threads);
        auto h = CompareHost();
        Ref cmp(*h, h->NewInstance("ImageComparer"));
        Ref p1(*h, MakePicture(*h, a)), p2(*h, MakePicture(*h, same));
        EXPECT_FALSE(h->Call(cmp, kCompareBoolean, p1.get(), p2.get()).Boolean());
        Outcome equal = Compare(*h, cmp, p1, p2, 0);
        EXPECT_EQ(equal.count, 0);
        EXPECT_EQ(equal.difference, 0);
        equal.picture.Reset();
        for (auto [x, y] : spots) {
            Image b = same;
            b.at(x, y) ^= 0x00010000;  // red off by one
            Ref p3(*h, MakePicture(*h, b));
            EXPECT_TRUE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean()) << x << "," << y;
            Image m(w, ht, 0xFF000000);
            m.at(x, y) = 0x00FFFF01;
            Ref mask(*h, MakePicture(*h, m));
            h->Set(cmp, "Mask", mask.get());
            EXPECT_FALSE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean()) << x << "," << y;
            h->Set(cmp, "Mask", nullptr);
        }
        // Run in row order, the part stops inside the differing row and the
        // later parts skip theirs.
        MPImageFilterData* filter = Filter(*h, cmp);
        filter->RunFilterParts = RowByRowRunner;
        int anchor;
        filter->passPointer = &anchor;
        filter->passValue = 77;
        Image b = same;
        b.at(5, 20) ^= 0x00000100;
        Ref p3(*h, MakePicture(*h, b));
        EXPECT_TRUE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean());
        EXPECT_EQ(gHandedIn.passPointer, &anchor);
        EXPECT_EQ(gHandedIn.passValue, 77u);
        EXPECT_EQ(gHandedIn.width, w);
        EXPECT_EQ(gHandedIn.height, ht);
        static int32_t rowsDone;
        rowsDone = -1;
        filter->RunFilterParts = [](MPFilterContext* c, MPFilterWorker worker, int32_t hint) {
            InOrderRunner(c, worker, hint);
            rowsDone = c->rowsDone;
        };
        EXPECT_TRUE(h->Call(cmp, kCompareBoolean, p1.get(), p3.get()).Boolean());
        EXPECT_EQ(rowsDone, 20);
        for (Ref* r : {&p1, &p2, &p3, &cmp}) r->Reset();
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(KxImgCmp, UnusablePicturesAndMasksGiveNilWithTheirErrorWord) {
    auto h = CompareHost();
    Ref cmp(*h, h->NewInstance("ImageComparer"));
    Ref good(*h, MakePicture(*h, Image(10, 10, 0xFF102030)));
    Ref other(*h, MakePicture(*h, Image(10, 10, 0xFF102031)));
    Ref taller(*h, MakePicture(*h, Image(10, 11, 0xFF102030)));
    Ref shallow(*h, kxhost::NewPicture(*h, 10, 10, 16));
    Ref unlockable(
        *h, h->Construct("Picture", "Constructor(width as Integer, height as Integer, Depth as Integer)", 10, 10, 7));
    Ref narrowMask(*h, MakePicture(*h, Image(9, 10)));
    Ref shortMask(*h, MakePicture(*h, Image(10, 9)));
    Ref shallowMask(*h, kxhost::NewPicture(*h, 10, 10, 16));
    ASSERT_TRUE(unlockable);
    struct Case {
        const char* what;
        REALobject p1, p2, mask;
        int64_t difference;  // of the picture form; -1 comes with the error word
        intptr_t error;      // 0: left as it was
        bool boolean;        // the Boolean form's answer
    };
    const Case cases[] = {
        {"nil first", nullptr, good, nullptr, -1, kFilterErrorArgument, false},
        {"nil second", good, nullptr, nullptr, -1, kFilterErrorArgument, false},
        {"unlockable first", unlockable, good, nullptr, -1, kFilterErrorPicture, false},
        {"unlockable second", good, unlockable, nullptr, -1, kFilterErrorPicture, false},
        {"16-bit first", shallow, good, nullptr, -1, kFilterErrorPicture, false},
        {"16-bit second", good, shallow, nullptr, -1, kFilterErrorPicture, false},
        {"sizes differ", good, taller, nullptr, 2, 0, true},
        {"mask one column short", good, other, narrowMask, -1, kFilterErrorMask, false},
        {"mask one row short", good, other, shortMask, -1, kFilterErrorMask, false},
        {"16-bit mask", good, other, shallowMask, -1, kFilterErrorMask, false},
        {"unlockable mask", good, other, unlockable, -1, kFilterErrorMask, false},
    };
    for (const Case& c : cases) {
        h->Set(cmp, "Mask", c.mask);
        Filter(*h, cmp)->FilterError = 0;
        Outcome got = Compare(*h, cmp, c.p1, c.p2, 0);
        EXPECT_FALSE(got.picture) << c.what;
        EXPECT_EQ(got.difference, c.difference) << c.what;
        EXPECT_EQ(got.count, kUnwritten) << c.what;
        EXPECT_EQ(Filter(*h, cmp)->FilterError, c.error) << c.what;
        Filter(*h, cmp)->FilterError = 0;
        EXPECT_EQ(h->Call(cmp, kCompareBoolean, c.p1, c.p2).Boolean(), c.boolean) << c.what;
        EXPECT_EQ(Filter(*h, cmp)->FilterError, c.error) << c.what;
        EXPECT_EQ(h->OpenPictureLocks(), 0) << c.what;
    }
    // A 24-bit picture compares with a 32-bit one; the error word keeps its
    // last failure across successful calls.
    h->Set(cmp, "Mask", nullptr);
    Filter(*h, cmp)->FilterError = kFilterErrorMask;
    Ref deep24(*h, MakePicture(*h, Image(10, 10, 0x00102030), 24));
    Outcome same = Compare(*h, cmp, good, deep24, 0);
    EXPECT_TRUE(same.picture);
    EXPECT_EQ(same.count, 0);
    EXPECT_EQ(same.difference, 0);
    Outcome off = Compare(*h, cmp, deep24, other, 0);
    EXPECT_EQ(off.count, 100);
    EXPECT_EQ(off.difference, 3);
    EXPECT_EQ(Filter(*h, cmp)->FilterError, kFilterErrorMask);
    for (REALobject p : {good.get(), other.get(), narrowMask.get(), unlockable.get()}) EXPECT_EQ(h->RefCount(p), 1);
    same.picture.Reset();
    off.picture.Reset();
    for (Ref* r : {&cmp, &good, &other, &taller, &shallow, &unlockable, &narrowMask, &shortMask, &shallowMask, &deep24})
        r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(KxImgCmp, MaskHoldsOneReferenceAndSurvivesBeingAssignedAgain) {
    auto h = CompareHost();
    Ref cmp(*h, h->NewInstance("ImageComparer"));
    REALobject first = kxhost::NewPicture(*h, 4, 4);
    Ref second(*h, kxhost::NewPicture(*h, 4, 4));
    h->Set(cmp, "Mask", first);
    EXPECT_EQ(h->RefCount(first), 2);
    h->Release(first);  // now only the comparer holds it
    // Assigning the picture it already holds, with no other reference on it.
    h->Set(cmp, "Mask", first);
    ASSERT_TRUE(h->IsLive(first));
    EXPECT_EQ(h->RefCount(first), 1);
    EXPECT_EQ(h->DataAs<ImageComparerData>(cmp, "ImageComparer")->Mask, first);
    h->Set(cmp, "Mask", second.get());  // the old one is dropped
    EXPECT_FALSE(h->IsLive(first));
    EXPECT_EQ(h->RefCount(second), 2);
    Ref read(*h, h->Get(cmp, "Mask"));
    EXPECT_EQ(read.get(), second.get());
    read.Reset();
    cmp.Reset();  // the destructor drops the mask
    EXPECT_EQ(h->RefCount(second), 1);
    second.Reset();
    EXPECT_HOST_CLEAN(*h);
}
