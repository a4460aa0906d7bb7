// ShapeDistortEffect: a picture mapped bilinearly into a four-corner PolygonF,
// painted cell by cell through the polygon's own fill routine.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/mp_image_filter.h"
#include "host/picture.h"
#include "test_support.h"
#include "types/polygonf_data.h"

namespace {

using kxhost::Host;
using kxhost::Ref;
using kxtest::PixelWord;
using kxtest::SetPixelWord;
using kxtest::ThreadCount;

constexpr const char* kApply = "Apply(source as Picture,polygon as PolygonF) as Picture";

struct Corner {
    float x;
    float y;
};

std::unique_ptr<Host> MakePolyHost() {
    return kxtest::MakeHost({"MPImageFilter", "KxPointRectF", "KxLinePolygonF", "KxPolyD"});
}

REALobject MakePolygon(Host& h, const std::vector<Corner>& corners) {
    REALobject p = h.NewInstance("PolygonF");
    for (Corner c : corners) h.Call(p, "Add(x as Single,y as Single)", c.x, c.y);
    return p;
}

// Every source word is distinct and names its pixel: column in bits 0-11, row
// in bits 12-23, and a check byte on top (0 at the origin, so a fourth byte of
// 0 must come through unchanged too).
uint32_t CheckByte(int x, int y) { return static_cast<uint32_t>(x * 7 + y * 13) & 0xFF; }
uint32_t CodeFor(int x, int y) {
    return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 12 | CheckByte(x, y) << 24;
}
bool Decode(uint32_t w, int* x, int* y) {
    *x = static_cast<int>(w & 0xFFF);
    *y = static_cast<int>((w >> 12) & 0xFFF);
    return (w >> 24) == CheckByte(*x, *y);
}

REALobject NumberedSource(Host& h, int width, int height) {
    REALobject pic = kxhost::NewPicture(h, width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixelWord(h, pic, x, y, CodeFor(x, y));
    return pic;
}

uint32_t BlankWord(Host& h) {
    Ref blank(h, kxhost::NewPicture(h, 1, 1, 32));
    return PixelWord(h, blank, 0, 0);
}

intptr_t& FilterError(Host& h, REALobject effect) {
    return h.DataAs<MPImageFilterData>(effect, "MPImageFilter")->FilterError;
}

// Apply on a new effect; the result's size into *w and *ht.
Ref ApplyWithNewEffect(Host& h, REALobject src, REALobject poly, int* w, int* ht) {
    Ref effect(h, h.NewInstance("ShapeDistortEffect"));
    Ref out(h, h.Call(effect, kApply, src, poly));
    if (out) {
        *w = static_cast<int>(h.Get(out, "Width").Integer());
        *ht = static_cast<int>(h.Get(out, "Height").Integer());
    }
    return out;
}

// The source corner (X, Y) of a W x H rectangle mapped onto corners c[0..3],
// operation by operation as the effect fixes them: Single throughout, except
// the top edge's y, whose (1 - u) and product are formed in Double.
PointFData MapCorner(const PointFData* c, float X, float Y, float W, float H) {
    float u = X / W, v = Y / H;
    float tx = c[0].x + u * (c[1].x - c[0].x);
    float ty = c[1].y + static_cast<float>((1.0 - static_cast<double>(u)) * static_cast<double>(c[0].y - c[1].y));
    float bx = c[3].x + u * (c[2].x - c[3].x);
    float by = c[3].y + u * (c[2].y - c[3].y);
    return {tx + v * (bx - tx), ty + v * (by - ty)};
}

}  // namespace

// The effect gate holds, and the one class registers under its superclass
// with its one method, not console-safe.
TEST(ShapeDistort, RegistersBehindTheEffectGate) {
    for (double version : {2010.5, 100.5}) {
        auto h = kxtest::MakeHost({"MPImageFilter", "KxPolyD"}, version);
        EXPECT_TRUE(h->Registrations("KxPolyD").empty()) << version;
    }
    auto h = kxtest::MakeHost({"MPImageFilter", "KxPointRectF", "KxLinePolygonF", "KxPolyD"}, 100.0);
    EXPECT_EQ(h->Registrations("KxPolyD"), std::vector<std::string>{"class ShapeDistortEffect"});
    kxhost::ClassInfo* cls = h->FindClass("ShapeDistortEffect");
    ASSERT_TRUE(cls);
    EXPECT_STREQ(cls->def->superName, "MPImageFilter");
    EXPECT_EQ(cls->def->mFlags, 0u);
    ASSERT_EQ(cls->methods.size(), 1u);
    EXPECT_STREQ(cls->methods[0].def->declaration, kApply);
    EXPECT_TRUE(h->DeclarationProblems().empty());
}

// The source's cells land where the mapping puts them: shifted one row
// down, the last source row and column unpainted, the result's last column
// never written, words copied unchanged (fourth byte included).
TEST(ShapeDistort, MapsCellsWhereTheBoundsPutThem) {
    struct Case {
        const char* name;
        int srcW, srcH;
        std::vector<Corner> corners;
        int dstW, dstH;
        // Source pixel expected at result (X, Y), or false for unpainted.
        std::function<bool(int X, int Y, int* x, int* y)> from;
    };
    const Case cases[] = {
        {"same size", 11, 11, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, 10,
         [](int X, int Y, int* x, int* y) {
             *x = X, *y = Y - 1;
             return Y >= 1 && X <= 8;
         }},
        {"twice the size", 11, 11, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 20, 20,
         [](int X, int Y, int* x, int* y) {
             *x = X / 2, *y = (Y - 1) / 2;
             return Y >= 1 && X <= 18;
         }},
        {"corners left of and above the origin", 17, 17, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, 8, 8,
         [](int X, int Y, int* x, int* y) {
             // Source row 7 reaches from -1 to 0.1: it paints result row 0.
             *x = X + 8, *y = Y + 7;
             return X <= 6;
         }},
        {"one pixel wide", 1, 11, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, 10,
         [](int, int, int*, int*) { return false; }},
        {"one pixel tall", 11, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, 10,
         [](int, int, int*, int*) { return false; }},
    };
    auto h = MakePolyHost();
    const uint32_t blank = BlankWord(*h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref effect(*h, h->NewInstance("ShapeDistortEffect"));
        Ref src(*h, NumberedSource(*h, c.srcW, c.srcH));
        Ref poly(*h, MakePolygon(*h, c.corners));
        Ref out(*h, h->Call(effect, kApply, src.get(), poly.get()));
        ASSERT_TRUE(out);
        EXPECT_EQ(h->Get(out, "Width").Integer(), c.dstW);
        EXPECT_EQ(h->Get(out, "Height").Integer(), c.dstH);
        int mismatches = 0;
        for (int Y = 0; Y < c.dstH; ++Y)
            for (int X = 0; X < c.dstW; ++X) {
                int x, y;
                uint32_t want = c.from(X, Y, &x, &y) ? CodeFor(x, y) : blank;
                uint32_t got = PixelWord(*h, out, X, Y);
                if (got != want && ++mismatches <= 5)
                    ADD_FAILURE() << "result (" << X << ", " << Y << "): " << std::hex << got << " want " << want;
            }
        EXPECT_EQ(FilterError(*h, effect), 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

// Every failure returns nil with its error word (or the earlier word
// where the failure leaves it alone), and leaves no lock, bounds rectangle or
// result picture behind.
TEST(ShapeDistort, FailuresSetTheErrorWordAndReleaseEverything) {
    constexpr intptr_t kEarlier = 99;
    const std::vector<Corner> quad = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        int srcDepth;  // 0: nil source; -1: a picture never constructed, which cannot be locked
        bool nilPolygon;
        std::vector<Corner> corners;
        intptr_t error;
        bool result;
    };
    const Case cases[] = {
        {"nil polygon", 32, true, {}, kEarlier, false},
        {"nil source", 0, false, quad, 4, false},
        {"source that cannot be locked", -1, false, quad, kEarlier, false},
        {"three corners", 32, false, {{0, 0}, {10, 0}, {10, 10}}, 4, false},
        {"five corners", 32, false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, 4, false},
        {"source of 24 bits", 24, false, quad, 2, false},
        {"bounds narrower than a pixel", 32, false, {{0, 0}, {0.5f, 0}, {0.5f, 10}, {0, 10}}, 4, false},
        {"bounds above the origin", 32, false, {{0, -10}, {10, -10}, {10, -2}, {0, -2}}, 4, false},
        {"bounds too large for a picture", 32, false, {{0, 0}, {40000, 0}, {40000, 10}, {0, 10}}, 2, false},
        {"success keeps the earlier word", 32, false, quad, kEarlier, true},
    };
    auto h = MakePolyHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref effect(*h, h->NewInstance("ShapeDistortEffect"));
        FilterError(*h, effect) = kEarlier;
        Ref src(*h, c.srcDepth > 0    ? kxhost::NewPicture(*h, 11, 11, c.srcDepth)
                    : c.srcDepth < 0 ? h->NewInstance("Picture")
                                     : nullptr);
        Ref poly(*h, c.nilPolygon ? nullptr : MakePolygon(*h, c.corners));
        Ref out(*h, h->Call(effect, kApply, src.get(), poly.get()));
        EXPECT_EQ(static_cast<bool>(out), c.result);
        EXPECT_EQ(FilterError(*h, effect), c.error);
        EXPECT_EQ(h->OpenPictureLocks(), 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

// Where no two cells select one result pixel (an exact two-fold enlargement)
// the result is the same on one thread as on many.
TEST(ShapeDistort, OneThreadAndManyGiveTheSameResult) {
    auto run = [](const char* threads) {
        ThreadCount scope(threads);
        auto h = MakePolyHost();
        Ref effect(*h, h->NewInstance("ShapeDistortEffect"));
        Ref src(*h, NumberedSource(*h, 257, 257));
        Ref poly(*h, MakePolygon(*h, {{0, 0}, {512, 0}, {512, 512}, {0, 512}}));
        Ref out(*h, h->Call(effect, kApply, src.get(), poly.get()));
        std::vector<uint32_t> words;
        if (out)
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) words.push_back(PixelWord(*h, out, x, y));
        out.Reset();
        effect.Reset();
        src.Reset();
        poly.Reset();
        EXPECT_HOST_CLEAN(*h);
        return words;
    };
    std::vector<uint32_t> one = run("1");
    std::vector<uint32_t> many = run("16");
    ASSERT_EQ(one.size(), 512u * 512u);
    EXPECT_TRUE(one == many);
    int x, y;
    ASSERT_TRUE(Decode(one[5 * 512 + 6], &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
}

// On one thread the cells are painted in row order, so every result word is
// defined, overlaps included: the result must be the one that painting each
// cell in turn through the polygon's own fill routine gives, to the bit.
TEST(ShapeDistort, OneThreadPaintsEveryCellAsMapped) {
    ThreadCount scope("1");
    auto h = MakePolyHost();
    {
        const uint32_t blank = BlankWord(*h);
        const int sw = 97, sh = 61;
        Ref src(*h, NumberedSource(*h, sw, sh));
        const std::vector<Corner> quads[] = {
            {{3.3f, 7.9f}, {141.7f, 1.2f}, {120.4f, 88.6f}, {0.6f, 70.1f}},  // enlarging, no side parallel
            {{5.1f, 2.7f}, {40.3f, 19.9f}, {37.2f, 45.5f}, {2.2f, 30.8f}},   // shrinking: cells overlap
            {{10, 10}, {60, 60}, {60, 10}, {10, 60}},                        // twisted
        };
        for (const auto& q : quads) {
            Ref poly(*h, MakePolygon(*h, q));
            int w = 0, ht = 0;
            Ref out = ApplyWithNewEffect(*h, src, poly, &w, &ht);
            ASSERT_TRUE(out);
            const PolygonFData* record = h->DataAs<PolygonFData>(poly, "PolygonF");
            std::vector<uint32_t> want(static_cast<size_t>(w) * ht, blank);
            PointFData cell[4];
            PolygonFData cellPolygon{4, 4, cell, nullptr};
            const float W = static_cast<float>(sw - 1), H = static_cast<float>(sh - 1), size = 1.1f;
            for (int y = 0; y < sh - 1; ++y)
                for (int x = 0; x < sw - 1; ++x) {
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    cell[0] = MapCorner(record->points, fx, fy, W, H);
                    cell[1] = MapCorner(record->points, fx + size, fy, W, H);
                    cell[2] = MapCorner(record->points, fx + size, fy + size, W, H);
                    cell[3] = MapCorner(record->points, fx, fy + size, W, H);
                    record->fillProc(&cellPolygon, reinterpret_cast<uint8_t*>(want.data()), w, ht, 4 * w,
                                     CodeFor(x, y));
                }
            int mismatches = 0;
            for (int Y = 0; Y < ht; ++Y)
                for (int X = 0; X < w; ++X) {
                    uint32_t got = PixelWord(*h, out, X, Y), expected = want[static_cast<size_t>(Y) * w + X];
                    if (got != expected && ++mismatches <= 5)
                        ADD_FAILURE() << "result (" << X << ", " << Y << "): " << std::hex << got << " want "
                                      << expected;
                }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// Shrinking a large picture into a small or twisted quadrilateral makes many
// cells of rows that different workers paint select the same pixels; each such
// pixel ends with one whole source word whose cell covers it.
TEST(ShapeDistort, OverlappingCellsLeaveOneWholeSourceWord) {
    ThreadCount scope("16");
    auto h = MakePolyHost();
    const uint32_t blank = BlankWord(*h);
    const int n = 513;
    Ref src(*h, NumberedSource(*h, n, n));
    const std::vector<Corner> quads[] = {
        {{10, 10}, {90, 30}, {60, 95}, {5, 70}},  // convex, no side parallel
        {{10, 10}, {90, 90}, {90, 10}, {10, 90}},  // twisted: the sides cross
    };
    for (const auto& q : quads) {
        Ref poly(*h, MakePolygon(*h, q));
        int w = 0, ht = 0;
        Ref out = ApplyWithNewEffect(*h, src, poly, &w, &ht);
        ASSERT_TRUE(out);
        // Where the cell of source (x, y) lands, in Double: the bilinear map
        // of its centre; a cell spans well under two result pixels here.
        auto centre = [&](double sx, double sy, double* X, double* Y) {
            double u = sx / (n - 1), v = sy / (n - 1);
            double tx = q[0].x + u * (q[1].x - q[0].x), ty = q[0].y + u * (q[1].y - q[0].y);
            double bx = q[3].x + u * (q[2].x - q[3].x), by = q[3].y + u * (q[2].y - q[3].y);
            *X = tx + v * (bx - tx);
            *Y = ty + v * (by - ty);
        };
        int painted = 0, bad = 0;
        for (int Y = 0; Y < ht; ++Y)
            for (int X = 0; X < w; ++X) {
                uint32_t word = PixelWord(*h, out, X, Y);
                if (word == blank) continue;
                ++painted;
                int x, y;
                double cx, cy;
                bool ok = Decode(word, &x, &y) && x < n - 1 && y < n - 1;
                if (ok) centre(x + 0.55, y + 0.55, &cx, &cy);
                ok = ok && std::fabs(cx - (X + 0.5)) < 2.0 && std::fabs(cy - (Y + 0.5)) < 2.0;
                if (!ok && ++bad <= 5)
                    ADD_FAILURE() << "result (" << X << ", " << Y << ") holds " << std::hex << word;
            }
        EXPECT_GT(painted, w * ht / 3);
    }
    src.Reset();
    EXPECT_HOST_CLEAN(*h);
}
