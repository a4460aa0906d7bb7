// PointF and RectF through the host: geometry, text through host Strings, and
// drawing through a Graphics with the slots bound as the host version says.
#include <array>
#include <cmath>
#include <limits>

#include "host/graphics.h"
#include "host/picture.h"
#include "host/strings.h"
#include "test_support.h"
#include "types/pointf_rectf_data.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::MakeHost;

namespace {

// A quiet NaN for the cases where a comparison has to come out false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

REALobject NewPointF(Host& h, float x, float y) {
    return h.Construct("PointF", "Constructor(x as Single,y as Single)", x, y);
}

// The four-number constructor puts the edges in order, as the next test shows; callers wrap the
// returned object in a Ref, which releases it.
REALobject NewRectF(Host& h, float x1, float y1, float x2, float y2) {
    return h.Construct("RectF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", x1, y1, x2, y2);
}

// RectF(p1, p2): the edges exactly as given.
REALobject RawRectF(Host& h, float left, float top, float right, float bottom) {
    // The two points are released when this returns; the rect keeps its own float edges, which
    // Edges reads back.
    Ref p1(h, NewPointF(h, left, top)), p2(h, NewPointF(h, right, bottom));
    return h.Construct("RectF", "Constructor(p1 as PointF,p2 as PointF)", p1.get(), p2.get());
}

std::array<float, 4> Edges(Host& h, REALobject r) {
    // DataAs reads the stored Single values straight from the instance data, with no getter in
    // between that could convert them.
    const RectFData* d = h.DataAs<RectFData>(r, "RectF");
    return {d->Left, d->Top, d->Right, d->Bottom};
}

std::array<float, 2> XY(Host& h, REALobject p) {
    const PointFData* d = h.DataAs<PointFData>(p, "PointF");
    return {d->x, d->y};
}

using E = std::array<float, 4>;
using XYs = std::array<float, 2>;

// The host returns Single results as reals; narrowing them back to float lets the tests compare
// exactly against Single expectations.
float Single(const kxhost::Value& v) { return static_cast<float>(v.Real()); }

}  // namespace

// Value tests on one host; every test leaves it clean (checked after the
// test's own references are gone).
class PointRectF : public ::testing::Test {
   protected:
    // TearDown runs after the test body's Refs are gone, so any object a test leaks shows up here.
    void TearDown() override { EXPECT_HOST_CLEAN(*h); }
    // Each test gets a fresh host with only the KxPointRectF plug-in loaded.
    std::unique_ptr<Host> h = MakeHost({"KxPointRectF"});
};

TEST_F(PointRectF, RegistersBothClassesConsoleSafe) {
    EXPECT_EQ(h->Registrations("KxPointRectF"), (std::vector<std::string>{"class PointF", "class RectF"}));
    struct Shape {
        const char* name;
        size_t properties, methods;
        bool classConstructor;
    };
    // PointF has 3 properties and 11 methods, and RectF has 7 and 15; Clone counts as a property,
    // and only RectF registers a class constructor.
    for (Shape s : {Shape{"PointF", 3, 11, false}, Shape{"RectF", 7, 15, true}}) {
        const kxhost::ClassInfo* c = h->FindClass(s.name);
        ASSERT_TRUE(c) << s.name;
        // The class, each method and each property must all carry the same flag value, 4.
        EXPECT_EQ(c->def->mFlags, 4u);
        EXPECT_EQ(c->properties.size(), s.properties);
        EXPECT_EQ(c->methods.size(), s.methods);
        EXPECT_EQ(c->def->constructor != nullptr, s.classConstructor);
        for (const auto& m : c->methods) EXPECT_EQ(m.def->mFlags, 4u) << m.def->declaration;
        for (const auto& p : c->properties) EXPECT_EQ(p.def->flags, 4u) << p.def->name;
    }
    // Exact text and order: the host matches calls loosely (blanks, case), so
    // only this sees a declaration that drifts from what other code names.
    const std::pair<const char*, std::vector<std::string>> members[] = {
        {"PointF",
         {"x as Single", "y as Single", "Clone as PointF", "Constructor()", "Constructor(x as Single,y as Single)",
          "Operator_Add(rval as PointF) as PointF", "Operator_Subtract(rval as PointF) as PointF",
          "Operator_Convert() as String", "Operator_Negate() as PointF",
          "Rotate(angle as Single,rotateAroundPoint as PointF)", "Distance(p as PointF) as Single",
          "Set(x as Single,y as Single)", "Equal(v as PointF) as Boolean",
          "Clamp(minimum as Single, maximum as Single)"}},
        {"RectF",
         {"Left as Single", "Top as Single", "Right as Single", "Bottom as Single", "Width as Single",
          "Height as Single", "Clone as RectF", "Constructor()",
          "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)",
          "Constructor(p1 as PointF,p2 as PointF)", "Offset(dx as Single, dy as Single)",
          "Inset(x as Single, y as Single)", "Contains(x as Single, y as Single) as Boolean",
          "Contains(pt as PointF) as Boolean", "EllipseContains(x as Single, y as Single) as Boolean",
          "EllipseContains(pt as PointF) as Boolean", "IsEmpty() as Boolean", "Union(r2 as RectF) as RectF",
          "Equal(r2 as RectF) as Boolean", "Area() as Single", "Draw(g as Graphics)", "Fill(g as Graphics)"}},
    };
    // Properties come first, written as "name as type", followed by the method declarations in
    // registration order.
    for (const auto& [name, expected] : members) {
        const kxhost::ClassInfo* c = h->FindClass(name);
        ASSERT_TRUE(c) << name;
        std::vector<std::string> actual;
        for (const auto& p : c->properties) actual.push_back(std::string(p.def->name) + " as " + p.def->type);
        for (const auto& m : c->methods) actual.push_back(m.def->declaration);
        EXPECT_EQ(actual, expected) << name;
    }
    EXPECT_TRUE(h->DeclarationProblems().empty());
}

TEST_F(PointRectF, ConstructorsOrderOnlyTheFourNumbers) {
    Ref ordered(*h, NewRectF(*h, 10, 20, 0, 5));
    EXPECT_EQ(Edges(*h, ordered), (E{0, 5, 10, 20}));
    // For x, the pair NaN, 5 gives Left 5 and Right 5; for y, the pair 1, NaN gives NaN on both
    // edges.
    Ref withNaN(*h, NewRectF(*h, kNaN, 1, 5, kNaN));  // a NaN comparison takes the second point
    E nan = Edges(*h, withNaN);
    EXPECT_EQ(nan[0], 5);
    EXPECT_EQ(nan[2], 5);
    EXPECT_TRUE(std::isnan(nan[1]) && std::isnan(nan[3]));

    struct Case {
        E edges;
        bool empty;
        float width, height, area;
    };
    // Width is Right - Left, Height is Bottom - Top, and Area is their product; for {10, 20, 0,
    // 25}, the width is -10, the height is 5 and the area is -50.
    const Case cases[] = {
        {{10, 20, 0, 5}, true, -10, -15, 150},  // both negative: positive area, still empty
        {{10, 20, 0, 25}, true, -10, 5, -50},
        {{0, 0, 0, 0}, true, 0, 0, 0},
        {{1, 2, 4, 8}, false, 3, 6, 18},
    };
    for (const Case& c : cases) {
        // RawRectF keeps the edges unordered, so IsEmpty, Width and Area see negative sizes as
        // given.
        Ref r(*h, RawRectF(*h, c.edges[0], c.edges[1], c.edges[2], c.edges[3]));
        EXPECT_EQ(Edges(*h, r), c.edges);
        EXPECT_EQ(h->Call(r, "IsEmpty() as Boolean").Boolean(), c.empty);
        EXPECT_EQ(Single(h->Get(r, "Width")), c.width);
        EXPECT_EQ(Single(h->Get(r, "Height")), c.height);
        EXPECT_EQ(Single(h->Call(r, "Area() as Single")), c.area);
    }
    Ref plain(*h, h->Construct("RectF", "Constructor()"));
    EXPECT_EQ(Edges(*h, plain), (E{0, 0, 0, 0}));
}

TEST_F(PointRectF, ContainmentCountsEdgesAndStagesTheEllipseInDouble) {
    // The tall rect is an ellipse centred at (5, 10) with radii 5 and 10; (10, 10) gives (5/5)^2 +
    // 0 = 1 and counts as inside, (0, 0) gives 1 + 1 = 2, and (9, 18) gives 0.64 + 0.64 = 1.28.
    Ref square(*h, NewRectF(*h, 0, 0, 10, 10));
    Ref tall(*h, NewRectF(*h, 0, 0, 10, 20));
    // Left 10 lies past Right 0, so neither test finds any point inside this rect.
    Ref reversed(*h, RawRectF(*h, 10, 0, 0, 20));
    struct Case {
        REALobject rect;
        const char* test;
        float x, y;
        bool inside;
    };
    const char* kBox = "Contains";
    const char* kEllipse = "EllipseContains";
    const Case cases[] = {
        {square, kBox, 10, 10, true},
        {square, kBox, 0, 0, true},
        {square, kBox, 10.5f, 5, false},
        {square, kBox, kNaN, 5, false},
        {reversed, kBox, 5, 5, false},
        {tall, kEllipse, 10, 10, true},  // on the boundary
        {tall, kEllipse, 5, 0, true},
        {tall, kEllipse, 0, 0, false},
        {tall, kEllipse, 9, 18, false},
        {tall, kEllipse, kNaN, 10, false},
        {reversed, kEllipse, 5, 10, false},
        // Points beside the boundary where a sum in Single, or squares in
        // Double, would answer the other way.
        {tall, kEllipse, 0x1.541f6p-1f, 0x1.df618p+3f, false},
        {tall, kEllipse, 0x1.3ff998p+3f, 0x1.3a571p+3f, false},
        {tall, kEllipse, 0x1.04add2p+2f, 0x1.62f98p-3f, true},
        {tall, kEllipse, 0x1.883634p+1f, 0x1.33857ap+4f, true},
    };
    // Each case runs through both overloads, the (x, y) one and the PointF one, and the two must
    // agree.
    for (const Case& c : cases) {
        std::string xy = std::string(c.test) + "(x as Single, y as Single) as Boolean";
        std::string pt = std::string(c.test) + "(pt as PointF) as Boolean";
        EXPECT_EQ(h->Call(c.rect, xy, c.x, c.y).Boolean(), c.inside) << c.test << " " << c.x << "," << c.y;
        Ref p(*h, NewPointF(*h, c.x, c.y));
        EXPECT_EQ(h->Call(c.rect, pt, p.get()).Boolean(), c.inside) << c.test << " pt " << c.x << "," << c.y;
    }
}

TEST_F(PointRectF, RectInPlaceChangesAndNewRects) {
    Ref r(*h, NewRectF(*h, 0, 0, 4, 10));
    // Inset 1, 2 on {0, 0, 4, 10} moves each edge inward, giving {1, 2, 3, 8}.
    h->Call(r, "Inset(x as Single, y as Single)", 1.0f, 2.0f);
    EXPECT_EQ(Edges(*h, r), (E{1, 2, 3, 8}));
    h->Call(r, "Inset(x as Single, y as Single)", -1.0f, 0.0f);  // grows
    EXPECT_EQ(Edges(*h, r), (E{0, 2, 4, 8}));
    // Insetting {0, 2, 4, 8} by 2 puts Left and Right both at 2, so all four edges become 0, not
    // just the width.
    h->Call(r, "Inset(x as Single, y as Single)", 2.0f, 2.0f);  // Left meets Right: collapses
    EXPECT_EQ(Edges(*h, r), (E{0, 0, 0, 0}));

    Ref s(*h, NewRectF(*h, 3, 4, 5, 6));
    // Offset moves both corners: {3, 4, 5, 6} shifted by 1.5, -4 gives {4.5, 0, 6.5, 2}.
    h->Call(s, "Offset(dx as Single, dy as Single)", 1.5f, -4.0f);
    EXPECT_EQ(Edges(*h, s), (E{4.5f, 0, 6.5f, 2}));
    // Setting Width moves only Right, to 4.5 + 7 = 11.5, and setting Height moves only Bottom, to
    // 0 - 1 = -1; a negative size stays unordered.
    h->Set(s, "Width", 7.0f);
    h->Set(s, "Height", -1.0f);
    EXPECT_EQ(Edges(*h, s), (E{4.5f, 0, 11.5f, -1}));

    Ref zero(*h, h->Construct("RectF", "Constructor()"));
    Ref other(*h, NewRectF(*h, 5, 5, 10, 10));
    // The union includes the all-zero rect, corner (0, 0) and all, so an empty operand still
    // counts.
    Ref u(*h, h->Call(zero, "Union(r2 as RectF) as RectF", other.get()));
    EXPECT_EQ(Edges(*h, u), (E{0, 0, 10, 10}));
    EXPECT_EQ(Edges(*h, zero), (E{0, 0, 0, 0}));  // operands unchanged
    Ref clone(*h, h->Get(other, "Clone"));
    EXPECT_NE(clone.get(), other.get());
    EXPECT_EQ(Edges(*h, clone), Edges(*h, other));
    EXPECT_TRUE(h->Call(clone, "Equal(r2 as RectF) as Boolean", other.get()).Boolean());
    // Equal compares the four edges.
    EXPECT_FALSE(h->Call(clone, "Equal(r2 as RectF) as Boolean", u.get()).Boolean());
}

TEST_F(PointRectF, PointArithmetic) {
    Ref a(*h, NewPointF(*h, 0, 2));
    Ref b(*h, NewPointF(*h, 3, -4));
    Ref sum(*h, h->Call(a, "Operator_Add(rval as PointF) as PointF", b.get()));
    Ref diff(*h, h->Call(a, "Operator_Subtract(rval as PointF) as PointF", b.get()));
    Ref neg(*h, h->Call(a, "Operator_Negate() as PointF"));
    Ref clone(*h, h->Get(b, "Clone"));
    EXPECT_EQ(XY(*h, sum), (XYs{3, -2}));
    EXPECT_EQ(XY(*h, diff), (XYs{-3, 6}));
    EXPECT_EQ(XY(*h, neg), (XYs{0, -2}));
    // Negating x = 0 must give -0, so the operator flips the sign rather than subtracting from
    // zero.
    EXPECT_TRUE(std::signbit(XY(*h, neg)[0]));
    EXPECT_EQ(XY(*h, clone), (XYs{3, -4}));
    EXPECT_EQ(XY(*h, a), (XYs{0, 2}));  // operands unchanged
    Ref origin(*h, h->Construct("PointF", "Constructor()"));
    Ref minusZero(*h, NewPointF(*h, -0.0f, 0));
    // Equal compares coordinates with ==, so -0 equals 0, and a NaN point never equals itself.
    EXPECT_TRUE(h->Call(origin, "Equal(v as PointF) as Boolean", minusZero.get()).Boolean());
    Ref nan(*h, NewPointF(*h, kNaN, 0));
    EXPECT_FALSE(h->Call(nan, "Equal(v as PointF) as Boolean", nan.get()).Boolean());
    Ref three4(*h, NewPointF(*h, 3, 4));
    EXPECT_EQ(Single(h->Call(origin, "Distance(p as PointF) as Single", three4.get())), 5.0f);

    struct Clamp {
        XYs in;
        float minimum, maximum;
        XYs out;
    };
    // The lower bound is checked first: with minimum 10 and maximum 5, x = 7 is below 10 and
    // becomes 10, while y = 12 is not below 10 but is above 5, so it becomes 5.
    for (Clamp c : {Clamp{{-5, 15}, 0, 10, {0, 10}}, Clamp{{7, 12}, 10, 5, {10, 5}}, Clamp{{3, 4}, 0, 10, {3, 4}}}) {
        Ref p(*h, NewPointF(*h, c.in[0], c.in[1]));
        h->Call(p, "Clamp(minimum as Single, maximum as Single)", c.minimum, c.maximum);
        EXPECT_EQ(XY(*h, p), c.out);
    }
    h->Call(a, "Set(x as Single,y as Single)", 1.25f, -8.0f);
    EXPECT_EQ(XY(*h, a), (XYs{1.25f, -8}));
}

TEST_F(PointRectF, RotateRoundsTheAngleToSingleAndComputesInDouble) {
    struct Case {
        XYs point;
        float angle;
        XYs around;
        XYs result;
    };
    const Case cases[] = {
        // cos of the Single-rounded right angle, not the Double one (6e-17).
        {{1, 0}, 90, {0, 0}, {-0x1.777a5cp-25f, 1}},
        {{2, 1}, 180, {1, 1}, {0x1.1p-48f, 0x1.fffffep-1f}},
        // Differs in the last bit from both an all-Double and an all-Single path.
        {{7.5f, -3.25f}, 45, {1, 2}, {0x1.29df46p+3f, 0x1.71231ap+1f}},
        {{7.5f, -3.25f}, 33.3f, {1, 2}, {0x1.2a1572p+3f, 0x1.2e3fb6p+0f}},
    };
    for (const Case& c : cases) {
        Ref p(*h, NewPointF(*h, c.point[0], c.point[1]));
        Ref around(*h, NewPointF(*h, c.around[0], c.around[1]));
        h->Call(p, "Rotate(angle as Single,rotateAroundPoint as PointF)", c.angle, around.get());
        EXPECT_EQ(XY(*h, p), c.result) << c.angle;
        // The centre point is only read, never moved.
        EXPECT_EQ(XY(*h, around), c.around);
    }
}

TEST_F(PointRectF, NilArgumentsReadAsNothing) {
    Ref p(*h, NewPointF(*h, 1, 2));
    Ref r(*h, NewRectF(*h, 0, 0, 4, 4));
    // A nil centre leaves the point as it was.
    h->Call(p, "Rotate(angle as Single,rotateAroundPoint as PointF)", 45.0f, nullptr);
    EXPECT_EQ(XY(*h, p), (XYs{1, 2}));
    EXPECT_TRUE(h->Call(p, "Operator_Add(rval as PointF) as PointF", nullptr).IsNil());
    EXPECT_TRUE(h->Call(p, "Operator_Subtract(rval as PointF) as PointF", nullptr).IsNil());
    EXPECT_FALSE(h->Call(p, "Equal(v as PointF) as Boolean", nullptr).Boolean());
    EXPECT_EQ(Single(h->Call(p, "Distance(p as PointF) as Single", nullptr)), 0.0f);
    EXPECT_TRUE(h->Call(r, "Union(r2 as RectF) as RectF", nullptr).IsNil());
    EXPECT_FALSE(h->Call(r, "Equal(r2 as RectF) as Boolean", nullptr).Boolean());
    EXPECT_FALSE(h->Call(r, "Contains(pt as PointF) as Boolean", nullptr).Boolean());
    EXPECT_FALSE(h->Call(r, "EllipseContains(pt as PointF) as Boolean", nullptr).Boolean());
    // A nil second point gives an all-zero rect, not one built from p alone.
    Ref half(*h, h->Construct("RectF", "Constructor(p1 as PointF,p2 as PointF)", p.get(), nullptr));
    EXPECT_EQ(Edges(*h, half), (E{0, 0, 0, 0}));
    h->Call(r, "Draw(g as Graphics)", nullptr);
    h->Call(r, "Fill(g as Graphics)", nullptr);
    // A nil Graphics makes no drawing call at all.
    EXPECT_TRUE(kxhost::GraphicsCalls(*h).empty());
}

TEST(PointRectFHost, TextThroughHostStrings) {
    const std::pair<XYs, const char*> cases[] = {
        {{1.5f, -2}, "(1.5 ; -2)"},
        {{0.1f, 3.3f}, "(0.1 ; 3.3)"},  // Str of the widened Single, seven digits
        {{-0.0f, 1e20f}, "(-0 ; 1e+20)"},
        {{123456792.0f, 0}, "(1.234568e+08 ; 0)"},
    };
    // Old hosts take "StringStr" when the global method cannot be loaded.
    struct Host_ {
        double version;
        std::vector<std::string> without;
        bool text;
    };
    // A 2019 host without the global-method entry gives empty text, while a 2009 host without it
    // still gets text; a host without RuntimeAddString gives empty text.
    for (const Host_& hc : {Host_{2019.0, {}, true}, Host_{2009.0, {"REALLoadGlobalMethod"}, true},
                            Host_{2019.0, {"REALLoadGlobalMethod"}, false}, Host_{2019.0, {"RuntimeAddString"}, false}}) {
        kxhost::HostOptions options;
        options.version = hc.version;
        options.withoutEntries = hc.without;
        Host h(options);
        ASSERT_TRUE(h.Load("KxPointRectF"));
        for (const auto& [xy, text] : cases) {
            Ref p(h, NewPointF(h, xy[0], xy[1]));
            EXPECT_EQ(kxhost::TakeString(h, h.Call(p, "Operator_Convert() as String")), hc.text ? text : "")
                << hc.version << " " << text;
        }
        // Each host must be clean before the next case builds its own host.
        EXPECT_HOST_CLEAN(h);
    }
}

namespace {

// Counts the Graphics methods a plug-in binds through REALLoadObjectMethod.
std::vector<std::string>* gLoads;
// Plain function pointers can't capture anything, so the log and the host's original entry live in
// globals, and only one counting host can be in use at a time.
REALproc (*gHostLoad)(REALobject, const char*);
REALproc CountingLoad(REALobject o, const char* declaration) {
    gLoads->push_back(declaration);
    // Forwarding keeps binding working as before, while the log records each declaration bound and
    // how many times.
    return gHostLoad(o, declaration);
}

std::unique_ptr<Host> CountingHost(std::vector<std::string>* loads, kxhost::HostOptions options) {
    auto h = std::make_unique<Host>(options);
    gLoads = loads;
    // The original entry is saved before it is replaced; otherwise CountingLoad would end up
    // calling itself.
    gHostLoad = reinterpret_cast<REALproc (*)(REALobject, const char*)>(h->Entry("REALLoadObjectMethod"));
    h->SetEntry("REALLoadObjectMethod", reinterpret_cast<void*>(&CountingLoad));
    // Loading after the swap sends every bind the plug-in makes, at load and later, through the
    // counter.
    EXPECT_TRUE(h->Load("KxPointRectF"));
    return h;
}

const char* const kDrawRect = "DrawRect(x as Integer,y as Integer,width as Integer,height as Integer)";
const char* const kFillRect = "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)";

}  // namespace

TEST(PointRectFHost, DrawAndFillPassTruncatedUnorderedEdges) {
    std::vector<std::string> loads;
    auto h = CountingHost(&loads, {});
    Ref pic(*h, kxhost::NewPicture(*h, 12, 12));
    Ref g(*h, h->Get(pic, "Graphics"));
    struct Case {
        E edges;
        bool fill;
        std::vector<int64_t> args;
    };
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    // Position is truncated, and size is truncated after the subtraction: {-1.5, -2.7, 2, 2} gives
    // -1, -2, then 2 + 1.5 = 3.5 becomes 3 and 2 + 2.7 = 4.7 becomes 4; NaN - (-1e30) stays NaN,
    // which becomes 0, and 0 - 1e30 gives kMin.
    const Case cases[] = {
        {{1.9f, 2.5f, 5.2f, 7.9f}, false, {1, 2, 3, 5}},  // 3.3 and 5.4 truncated after the subtraction
        {{-1.5f, -2.7f, 2, 2}, true, {-1, -2, 3, 4}},
        {{10, 20, 0, 5}, false, {10, 20, -10, -15}},     // not ordered first
        {{kNaN, 1e30f, -1e30f, 0}, true, {0, kMax, 0, kMin}},  // NaN gives 0, beyond the range stops at its ends
    };
    for (const Case& c : cases) {
        Ref r(*h, RawRectF(*h, c.edges[0], c.edges[1], c.edges[2], c.edges[3]));
        // Clearing the log lets each case see only its own call.
        kxhost::ClearGraphicsCalls(*h);
        h->Call(r, c.fill ? "Fill(g as Graphics)" : "Draw(g as Graphics)", g.get());
        auto calls = kxhost::GraphicsCalls(*h);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.fill ? "FillRect" : "DrawRect");
        EXPECT_EQ(calls[0].args, c.args) << c.edges[0];
        EXPECT_EQ(calls[0].graphics, g.get());
    }
    // The picture got the pixels: the fill of (-1, -2, 3, 4) reaches (1, 1).
    EXPECT_EQ(kxhost::PicturePixel(*h, pic, 1, 1)[1], 0);
    EXPECT_EQ(kxhost::PicturePixel(*h, pic, 2, 1)[1], 0xFF);
    EXPECT_EQ(loads, (std::vector<std::string>{kDrawRect, kFillRect}));  // each bound once
    // This test has no fixture, so the Graphics and the picture are released by hand before the
    // clean check.
    g.Reset();
    pic.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(PointRectFHost, GraphicsSlotsBoundOnceOrTakenFromRuntimeEntries) {
    struct Case {
        double version;
        bool versionEntry;
        std::vector<std::string> without;
        bool viaEntry;
    };
    const double kNaNVersion = std::numeric_limits<double>::quiet_NaN();
    // The cases bracket the version limits: 2010.04 and 100 bind through REALLoadObjectMethod,
    // while 2010.03, 99, a NaN version and a host with no version entry take the runtime entries.
    const Case cases[] = {
        {2019.0, true, {}, false},
        {2010.04, true, {}, false},
        {100.0, true, {}, false},
        {2010.03, true, {}, true},
        {99.0, true, {}, true},
        {kNaNVersion, true, {}, true},
        {0.0, false, {}, true},
        // An old host without the runtime entry binds on first use as well.
        {2009.0, true, {"RuntimeGraphicsDrawRect", "RuntimeGraphicsFillRect"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> loads;
        kxhost::HostOptions options;
        options.version = c.version;
        options.versionEntry = c.versionEntry;
        options.withoutEntries = c.without;
        auto h = CountingHost(&loads, options);
        Ref pic1(*h, kxhost::NewPicture(*h, 4, 4)), pic2(*h, kxhost::NewPicture(*h, 4, 4));
        Ref g1(*h, h->Get(pic1, "Graphics")), g2(*h, h->Get(pic2, "Graphics"));
        Ref r(*h, NewRectF(*h, 0, 0, 2, 2));
        h->Call(r, "Draw(g as Graphics)", g1.get());
        // Slots are bound on first use and kept, so DrawRect is bound here and FillRect only on
        // the first Fill.
        EXPECT_EQ(loads.size(), c.viaEntry ? 0u : 1u) << c.version;  // Fill's slot stays unbound
        h->Call(r, "Draw(g as Graphics)", g2.get());
        h->Call(r, "Fill(g as Graphics)", g2.get());
        auto calls = kxhost::GraphicsCalls(*h);
        ASSERT_EQ(calls.size(), 3u) << c.version;
        EXPECT_EQ(calls[0].graphics, g1.get());
        EXPECT_EQ(calls[1].graphics, g2.get());  // the bound method, with the second Graphics
        for (const auto& call : calls) EXPECT_EQ(call.viaEntry, c.viaEntry) << c.version << " " << call.method;
        if (!c.viaEntry) {
            EXPECT_EQ(loads, (std::vector<std::string>{kDrawRect, kFillRect})) << c.version;
        }
        // The comma operator releases these in the order written, before the check runs.
        g1.Reset(), g2.Reset(), pic1.Reset(), pic2.Reset(), r.Reset();
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(PointRectFHost, DrawingWithoutTheHostMethodDoesNothing) {
    auto h = MakeHost({});
    // With the entry removed before Load, the plug-in has no way to bind DrawRect or FillRect.
    h->SetEntry("REALLoadObjectMethod", nullptr);
    ASSERT_TRUE(h->Load("KxPointRectF"));
    Ref pic(*h, kxhost::NewPicture(*h, 4, 4));
    Ref g(*h, h->Get(pic, "Graphics"));
    Ref r(*h, NewRectF(*h, 0, 0, 2, 2));
    h->Call(r, "Draw(g as Graphics)", g.get());
    h->Call(r, "Fill(g as Graphics)", g.get());
    EXPECT_TRUE(kxhost::GraphicsCalls(*h).empty());
    g.Reset(), pic.Reset(), r.Reset();
    EXPECT_HOST_CLEAN(*h);
}
