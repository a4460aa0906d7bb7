// ShapeDistortEffect: a picture mapped bilinearly into a four-corner PolygonF,
// painted cell by cell through the polygon's own fill routine.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/mp_image_filter.h"
#include "common/row_runner.h"
#include "distortions/KxPolyD/shape_distort_kernels.cpp"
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

intptr_t& FilterError(Host& h, REALobject effect) { return kxtest::Filter(h, effect)->FilterError; }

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

namespace {

// Painting every cell in turn through the polygon's own fill routine, as one
// thread does: where cells overlap, the last in source order wins.
std::vector<uint32_t> PaintedInSourceOrder(const PolygonFData* polygon, int sw, int sh, int w, int ht,
                                           uint32_t blank) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * ht, blank);
    PointFData cell[4];
    PolygonFData cellPolygon{4, 4, cell, nullptr};
    const float W = static_cast<float>(sw - 1), H = static_cast<float>(sh - 1), size = 1.1f;
    for (int y = 0; y < sh - 1; ++y)
        for (int x = 0; x < sw - 1; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            cell[0] = MapCorner(polygon->points, fx, fy, W, H);
            cell[1] = MapCorner(polygon->points, fx + size, fy, W, H);
            cell[2] = MapCorner(polygon->points, fx + size, fy + size, W, H);
            cell[3] = MapCorner(polygon->points, fx, fy + size, W, H);
            polygon->fillProc(&cellPolygon, reinterpret_cast<uint8_t*>(out.data()), w, ht, 4 * w, CodeFor(x, y));
        }
    return out;
}

// Reports the first few result words that differ.
void ExpectSameWords(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
    ASSERT_EQ(got.size(), want.size());
    int mismatches = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && ++mismatches <= 5)
            ADD_FAILURE() << "result (" << i % w << ", " << i / w << "): " << std::hex << got[i] << " want "
                          << want[i];
}

}  // namespace

// Cells overlap (shrinking, twisted, or merely by their 1.1 size); on one
// thread or many, every result word is the one that painting each cell in
// turn gives, to the bit: the last cell in source order wins. Sources large
// enough for the runner to split them; corners that leave no plan of where
// cells land take the one-band path.
TEST(ShapeDistort, EveryThreadCountPaintsCellsInSourceOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int sw, sh;
        std::vector<Corner> corners;
    };
    const Case cases[] = {
        {"enlarging, no side parallel", 513, 385, {{3.3f, 7.9f}, {841.7f, 1.2f}, {820.4f, 688.6f}, {0.6f, 570.1f}}},
        {"shrinking", 513, 385, {{5.1f, 2.7f}, {140.3f, 19.9f}, {137.2f, 145.5f}, {2.2f, 130.8f}}},
        {"twisted: the sides cross", 513, 385, {{10, 10}, {300, 300}, {300, 10}, {10, 300}}},
        {"twisted the other way", 513, 385, {{10, 10}, {90, 30}, {60, 95}, {5, 70}}},
        {"corners left of and above the origin", 513, 385, {{-40.5f, -30.25f}, {600, -20}, {620, 500}, {-10, 480}}},
        {"a corner far above", 65, 49, {{0, -5e6f}, {300, 0}, {300, 300}, {0, 300}}},
        {"a corner's y not a number", 65, 49, {{0, 0}, {100, 0}, {100, nan}, {0, 100}}},
    };
    for (const char* threads : {"1", "16"}) {
        ThreadCount scope(threads);
        auto h = MakePolyHost();
        const uint32_t blank = BlankWord(*h);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + threads + " threads");
            Ref src(*h, NumberedSource(*h, c.sw, c.sh));
            Ref poly(*h, MakePolygon(*h, c.corners));
            int w = 0, ht = 0;
            Ref out = ApplyWithNewEffect(*h, src, poly, &w, &ht);
            ASSERT_TRUE(out);
            std::vector<uint32_t> got;
            for (int Y = 0; Y < ht; ++Y)
                for (int X = 0; X < w; ++X) got.push_back(PixelWord(*h, out, X, Y));
            const PolygonFData* record = h->DataAs<PolygonFData>(poly, "PolygonF");
            ExpectSameWords(got, PaintedInSourceOrder(record, c.sw, c.sh, w, ht, blank), w);
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

// The row worker on chosen splits of the rows, on several threads: each block
// paints its band of result rows, and any split gives the bytes of painting
// every cell in turn. Cells taller than a band reach into the bands above;
// where one cannot be clipped to its band exactly, the picture is painted
// again as one band.
TEST(ShapeDistort, AnySplitOfTheRowsPaintsTheSameBytes) {
    struct Case {
        const char* name;
        int sw, sh;
        std::vector<Corner> corners;
        bool paintedAgainOnOneRowSplits;
    };
    const Case cases[] = {
        {"enlarging, no side parallel", 61, 47, {{3.3f, 7.9f}, {141.7f, 1.2f}, {120.4f, 88.6f}, {0.6f, 70.1f}}, false},
        {"shrinking", 61, 47, {{5.1f, 2.7f}, {40.3f, 19.9f}, {37.2f, 45.5f}, {2.2f, 30.8f}}, false},
        {"twisted", 61, 47, {{10, 10}, {60, 60}, {60, 10}, {10, 60}}, false},
        {"corners left of and above the origin", 61, 47, {{-8.5f, -6.25f}, {90, -4}, {95, 70}, {-3, 66}}, false},
        {"cells taller than a band", 9, 9, {{0, 0}, {200, 0}, {200, 200}, {0, 200}}, false},
        {"cells taller than a band, from above the origin", 9, 9, {{0, -0.3f}, {200, -0.3f}, {200, 200}, {0, 200}},
         true},
    };
    auto h = MakePolyHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref poly(*h, MakePolygon(*h, c.corners));
        PolygonFData* record = h->DataAs<PolygonFData>(poly, "PolygonF");
        float right = 0, bottom = 0;
        for (Corner k : c.corners) right = std::max(right, k.x), bottom = std::max(bottom, k.y);
        const int w = static_cast<int>(right), ht = static_cast<int>(bottom);
        constexpr uint32_t kBlank = 0xDEADBEEF;
        const std::vector<uint32_t> want = PaintedInSourceOrder(record, c.sw, c.sh, w, ht, kBlank);
        std::vector<uint32_t> src(static_cast<size_t>(c.sw) * c.sh);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) src[static_cast<size_t>(y) * c.sw + x] = CodeFor(x, y);
        for (int32_t chunkRows : {1, 2, 3, 7, 16, c.sh}) {
            SCOPED_TRACE("rows per block " + std::to_string(chunkRows));
            std::vector<uint32_t> dst(want.size(), kBlank);
            ShapeDistortContext ctx{};
            ctx.width = c.sw - 1;
            ctx.height = c.sh - 1;
            ctx.srcPixels = reinterpret_cast<uint8_t*>(src.data());
            ctx.srcRowBytes = 4 * c.sw;
            ctx.dstPixels = reinterpret_cast<uint8_t*>(dst.data());
            ctx.dstRowBytes = 4 * w;
            ctx.polygon = record;
            ctx.dstWidth = w;
            ctx.dstHeight = ht;
            std::vector<ShapeColumn> columns(2 * static_cast<size_t>(ctx.width));
            std::vector<ShapeRowReach> reach(static_cast<size_t>(ctx.height));
            MapShapeColumns(ctx, columns.data());
            ctx.columns = columns.data();
            ASSERT_TRUE(PlanShapeReach(ctx, reach.data(), &ctx.reachMargin));
            ctx.reach = reach.data();
            RunRowsSplit({8, chunkRows}, ctx.height, [&](int32_t first, int32_t end) {
                MPParamBlock block = {first, end, reinterpret_cast<MPFilterContext*>(&ctx)};
                ShapeDistortPart(&block);
            });
            EXPECT_EQ(ctx.rowsDone, ctx.height);
            EXPECT_EQ(ctx.needsOneBand != 0, c.paintedAgainOnOneRowSplits && chunkRows == 1);
            FinishShapeBands(ctx);
            ExpectSameWords(dst, want, w);
        }
    }
    EXPECT_HOST_CLEAN(*h);
}
