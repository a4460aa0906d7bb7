// Point, Rect and UInt8Range through the host, as Xojo code calls them.
#include <array>
#include <functional>
#include <limits>

#include "test_support.h"
#include "types/rect_data.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::MakeHost;

namespace {

using Edges = std::array<int64_t, 4>;
// The wraparound cases below use these limits: one step past kMax lands on kMin, and one step
// below kMin lands on kMax.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Edges go in as Left, Top, Right, Bottom, the order EdgesOf reads them back, so a case's edges
// compare directly. The Ref drops the test's reference when it is reset or destroyed.
Ref NewRect(Host& h, Edges e) {
    return Ref(h, h.Construct("Rect", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", e[0],
                              e[1], e[2], e[3]));
}

Ref NewPoint(Host& h, int64_t x, int64_t y) {
    return Ref(h, h.Construct("Point", "Constructor(x as Integer,y as Integer)", x, y));
}

Edges EdgesOf(Host& h, REALobject r) {
    return {h.Get(r, "Left").Integer(), h.Get(r, "Top").Integer(), h.Get(r, "Right").Integer(),
            h.Get(r, "Bottom").Integer()};
}

std::array<int64_t, 2> XY(Host& h, REALobject p) { return {h.Get(p, "x").Integer(), h.Get(p, "y").Integer()}; }

std::array<int64_t, 2> Range(Host& h, REALobject r) {
    return {h.Get(r, "Minimum").Integer(), h.Get(r, "Maximum").Integer()};
}

}  // namespace

// Registration must not change with the version and flag given to MakeHost: the same three classes
// appear, in this order, from version 0 up to 2019.
TEST(Brisca128, RegistersConsoleSafeOnEveryHost) {
    for (auto [version, entry] : {std::pair{0.0, false}, std::pair{1.0, true}, std::pair{2019.0, true}}) {
        auto h = MakeHost({"Brisca128"}, version, entry);
        EXPECT_EQ(h->Registrations("Brisca128"),
                  (std::vector<std::string>{"class Point", "class Rect", "class UInt8Range"}))
            << version;
    }
    auto h = MakeHost({"Brisca128"});
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"Point", {"Constructor()", "Constructor(x as Integer,y as Integer)", "Operator_Add(rval as Point) as Point"}},
        {"Rect",
         {"Constructor()", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)",
          "Constructor(p1 as Point,p2 as Point)", "Offset(dx as Integer, dy as Integer)",
          "Inset(x as Integer, y as Integer)", "Contains(x as Integer, y as Integer) as Boolean",
          "Contains(pt as Point) as Boolean", "IsEmpty() as Boolean", "Union(r2 as Rect) as Rect",
          "Equal(r2 as Rect) as Boolean"}},
        {"UInt8Range",
         {"Constructor()", "Constructor(minimum as UInt8,maximum as UInt8)", "Equal(r2 as UInt8Range) as Boolean"}},
    };
    // Declarations are collected in registration order and compared as a vector, so a reordered
    // method fails as surely as a missing one.
    for (const auto& [name, decls] : expected) {
        const kxhost::ClassInfo* c = h->FindClass(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->def->version, 13u);
        // The class, each of its methods and each of its properties must carry flags equal to 4.
        EXPECT_EQ(c->def->mFlags, 4u) << name;
        EXPECT_EQ(c->def->superName, nullptr);
        std::vector<std::string> actual;
        for (const auto& m : c->methods) {
            actual.push_back(m.def->declaration);
            EXPECT_EQ(m.def->mFlags, 4u) << m.def->declaration;
        }
        EXPECT_EQ(actual, decls) << name;
        for (const auto& p : c->properties) EXPECT_EQ(p.def->flags, 4u) << name << "." << p.def->name;
    }
    const std::pair<const char*, std::vector<std::string>> properties[] = {
        {"Point", {"x as Integer", "y as Integer", "Clone as Point"}},
        {"Rect",
         {"Left as Integer", "Top as Integer", "Right as Integer", "Bottom as Integer", "Width as Integer",
          "Height as Integer", "Clone as Rect"}},
        {"UInt8Range", {"Minimum as UInt8", "Maximum as UInt8"}},
    };
    for (const auto& [name, expectedProps] : properties) {
        std::vector<std::string> actual;
        for (const auto& p : h->FindClass(name)->properties)
            actual.push_back(std::string(p.def->name) + " as " + p.def->type);
        EXPECT_EQ(actual, expectedProps) << name;
    }
    // 16 is two 8-byte Integers, x and y. 2 is two UInt8 bytes, Minimum and Maximum.
    EXPECT_EQ(h->FindClass("Point")->def->dataSize, 16u);
    EXPECT_EQ(h->FindClass("UInt8Range")->def->dataSize, 2u);
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_HOST_CLEAN(*h);
}

// Another plug-in makes a Rect by class and writes RectData directly; the
// edges must come out of the properties it names.
TEST(Brisca128, RectDataIsWhatThePropertiesRead) {
    auto h = MakeHost({"Brisca128"});
    // Because the sizes are equal, a plug-in that writes a whole RectData fills exactly the Rect's
    // data and nothing beyond it.
    EXPECT_EQ(h->FindClass("Rect")->def->dataSize, sizeof(RectData));
    Ref r(*h, h->NewInstance("Rect"));
    *h->DataAs<RectData>(r, "Rect") = {-3, 4, 17, 40};
    EXPECT_EQ(EdgesOf(*h, r), (Edges{-3, 4, 17, 40}));
    EXPECT_EQ(h->Get(r, "Width").Integer(), 20);
    EXPECT_EQ(h->Get(r, "Height").Integer(), 36);
    // A property write must land in the same RectData field that another plug-in would read.
    h->Set(r, "Bottom", 7);
    EXPECT_EQ(h->DataAs<RectData>(r, "Rect")->Bottom, 7);
    // The Ref's reference is dropped first, or the clean check would count it as a leak.
    r.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// Contains counts points on all four edges as inside: {0,0,10,10} holds (10,10) and (0,10) but not
// (11,5).
TEST(Brisca128, RectTestsTakeTheEdgesAsTheyStand) {
    struct Case {
        Edges edges;
        int64_t width, height;
        bool empty;
        std::vector<std::array<int64_t, 2>> inside, outside;
    };
    // In the last case kMax - kMin is 2^64 - 1, which is -1 in 64 bits. Left is still below Right
    // and Top below Bottom, so IsEmpty is false.
    const Case cases[] = {
        {{0, 0, 10, 10}, 10, 10, false, {{0, 0}, {10, 10}, {0, 10}, {5, 5}}, {{11, 5}, {5, -1}, {-1, 0}, {5, 11}}},
        // Empty, yet its edges still contain.
        {{5, 5, 5, 9}, 0, 4, true, {{5, 6}, {5, 9}}, {{4, 6}, {6, 6}}},
        // Reversed edges stay reversed: nothing is inside.
        {{10, 10, 0, 0}, -10, -10, true, {}, {{5, 5}, {0, 0}, {10, 10}}},
        // Width wraps around instead of overflowing; emptiness compares edges.
        {{kMin, 0, kMax, 1}, -1, 1, false, {{0, 0}, {kMax, 1}}, {{0, 2}}},
    };
    auto h = MakeHost({"Brisca128"});
    for (const Case& c : cases) {
        Ref r = NewRect(*h, c.edges);
        EXPECT_EQ(EdgesOf(*h, r), c.edges);
        // Failure messages identify each case by its left edge, which differs across all four
        // cases.
        EXPECT_EQ(h->Get(r, "Width").Integer(), c.width) << c.edges[0];
        EXPECT_EQ(h->Get(r, "Height").Integer(), c.height) << c.edges[0];
        EXPECT_EQ(h->Call(r, "IsEmpty() as Boolean").Boolean(), c.empty) << c.edges[0];
        for (auto [list, want] : {std::pair{&c.inside, true}, std::pair{&c.outside, false}}) {
            for (auto [x, y] : *list) {
                EXPECT_EQ(h->Call(r, "Contains(x as Integer, y as Integer) as Boolean", x, y).Boolean(), want)
                    << c.edges[0] << "," << c.edges[1] << " contains " << x << "," << y;
                // The same probe made into a Point must give the same answer, so both Contains
                // overloads keep one rule.
                Ref p = NewPoint(*h, x, y);
                EXPECT_EQ(h->Call(r, "Contains(pt as Point) as Boolean", p.get()).Boolean(), want);
            }
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// Inset(3, 3) on {0,0,6,10} brings Left and Right both to 3. Once the width reaches 0 every edge
// becomes 0, even though Top 3 and Bottom 7 would still differ.
TEST(Brisca128, RectChangesInPlace) {
    struct Case {
        const char* what;
        Edges start;
        // Each case changes the Rect through a method or a property, so one loop covers both kinds
        // of change.
        std::function<void(Host&, REALobject)> change;
        Edges result;
    };
    // Width and Height writes move only Right or Bottom: Left 3 plus Width 7 puts Right at 10, and
    // kMax plus 2 wraps to kMin + 1.
    const Case cases[] = {
        {"Inset to empty collapses", {0, 0, 6, 10},
         [](Host& h, REALobject r) { h.Call(r, "Inset(x as Integer, y as Integer)", 3, 3); }, {0, 0, 0, 0}},
        {"negative Inset grows", {0, 0, 4, 4},
         [](Host& h, REALobject r) { h.Call(r, "Inset(x as Integer, y as Integer)", -2, -2); }, {-2, -2, 6, 6}},
        {"Inset keeping content", {0, 0, 10, 10},
         [](Host& h, REALobject r) { h.Call(r, "Inset(x as Integer, y as Integer)", 4, 1); }, {4, 1, 6, 9}},
        {"Offset", {1, 1, 4, 4},
         [](Host& h, REALobject r) { h.Call(r, "Offset(dx as Integer, dy as Integer)", 3, -2); }, {4, -1, 7, 2}},
        {"Offset wraps", {0, kMin, kMax, 0},
         [](Host& h, REALobject r) { h.Call(r, "Offset(dx as Integer, dy as Integer)", 1, -1); },
         {1, kMax, kMin, -1}},
        {"Width moves Right", {3, 2, 5, 5}, [](Host& h, REALobject r) { h.Set(r, "Width", 7); }, {3, 2, 10, 5}},
        {"Height moves Bottom", {3, 2, 5, 5}, [](Host& h, REALobject r) { h.Set(r, "Height", -4); }, {3, 2, 5, -2}},
        {"Width wraps", {kMax, 0, 0, 0}, [](Host& h, REALobject r) { h.Set(r, "Width", 2); }, {kMax, 0, kMin + 1, 0}},
    };
    auto h = MakeHost({"Brisca128"});
    for (const Case& c : cases) {
        Ref r = NewRect(*h, c.start);
        c.change(*h, r);
        EXPECT_EQ(EdgesOf(*h, r), c.result) << c.what;
    }
    EXPECT_HOST_CLEAN(*h);
}

// Union takes the smaller Left and Top and the larger Right and Bottom of both operands, empty or
// reversed alike, and leaves both operands as they were.
TEST(Brisca128, RectResultsAreNewObjects) {
    auto h = MakeHost({"Brisca128"});
    Ref empty = NewRect(*h, {0, 0, 0, 0});
    Ref box = NewRect(*h, {5, 5, 10, 10});
    Ref u(*h, h->Call(empty, "Union(r2 as Rect) as Rect", box.get()));
    ASSERT_TRUE(u);
    EXPECT_TRUE(h->IsA(u, "Rect"));
    EXPECT_EQ(EdgesOf(*h, u), (Edges{0, 0, 10, 10}));  // the empty rectangle's edges count
    EXPECT_EQ(EdgesOf(*h, empty), (Edges{0, 0, 0, 0}));
    EXPECT_EQ(EdgesOf(*h, box), (Edges{5, 5, 10, 10}));
    Ref reversed = NewRect(*h, {20, -1, 8, -6});
    // With {20,-1,8,-6}: Left is min(5,20) = 5, Top is min(5,-1) = -1, Right is max(10,8) = 10,
    // and Bottom is max(10,-6) = 10.
    Ref u2(*h, h->Call(box, "Union(r2 as Rect) as Rect", reversed.get()));
    EXPECT_EQ(EdgesOf(*h, u2), (Edges{5, -1, 10, 10}));

    Ref clone(*h, h->Get(box, "Clone"));
    EXPECT_NE(clone.get(), box.get());
    EXPECT_TRUE(h->Call(box, "Equal(r2 as Rect) as Boolean", clone.get()).Boolean());
    // Bumping each edge in turn by one must break Equal, so all four edges take part in the
    // comparison.
    for (int edge = 0; edge < 4; ++edge) {
        Edges e{5, 5, 10, 10};
        e[edge] += 1;
        Ref other = NewRect(*h, e);
        EXPECT_FALSE(h->Call(box, "Equal(r2 as Rect) as Boolean", other.get()).Boolean()) << edge;
    }
    // Moving the clone leaves box unchanged, so Clone copies the edges instead of sharing them.
    h->Call(clone, "Offset(dx as Integer, dy as Integer)", 1, 1);
    EXPECT_EQ(EdgesOf(*h, box), (Edges{5, 5, 10, 10}));

    Ref p1 = NewPoint(*h, 8, 9);
    Ref p2 = NewPoint(*h, 1, 2);
    Ref fromPoints(*h, h->Construct("Rect", "Constructor(p1 as Point,p2 as Point)", p1.get(), p2.get()));
    // The points are used as given: p1 (8,9) and p2 (1,2) make Left 8, Top 9, Right 1, Bottom 2,
    // with no reordering.
    EXPECT_EQ(EdgesOf(*h, fromPoints), (Edges{8, 9, 1, 2}));
    Ref zero(*h, h->Construct("Rect", "Constructor()"));
    EXPECT_EQ(EdgesOf(*h, zero), (Edges{0, 0, 0, 0}));
    // Every Ref is reset before the clean check, so only references the plug-in itself kept would
    // remain.
    for (Ref* r : {&empty, &box, &u, &reversed, &u2, &clone, &p1, &p2, &fromPoints, &zero}) r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(Brisca128, PointAddAndClone) {
    auto h = MakeHost({"Brisca128"});
    Ref a = NewPoint(*h, 2, 3);
    Ref b = NewPoint(*h, -5, 10);
    // Operator_Add returns a new Point and leaves both operands unchanged.
    Ref sum(*h, h->Call(a, "Operator_Add(rval as Point) as Point", b.get()));
    ASSERT_TRUE(sum);
    EXPECT_TRUE(h->IsA(sum, "Point"));
    EXPECT_EQ(XY(*h, sum), (std::array<int64_t, 2>{-3, 13}));
    EXPECT_EQ(XY(*h, a), (std::array<int64_t, 2>{2, 3}));
    EXPECT_EQ(XY(*h, b), (std::array<int64_t, 2>{-5, 10}));

    Ref big = NewPoint(*h, kMax, kMin);
    Ref wrapped(*h, h->Call(big, "Operator_Add(rval as Point) as Point", a.get()));
    // kMax + 2 wraps to kMin + 1, and kMin + 3 stays in range.
    EXPECT_EQ(XY(*h, wrapped), (std::array<int64_t, 2>{kMin + 1, kMin + 3}));

    Ref clone(*h, h->Get(a, "Clone"));
    EXPECT_NE(clone.get(), a.get());
    EXPECT_EQ(XY(*h, clone), XY(*h, a));
    Ref origin(*h, h->Construct("Point", "Constructor()"));
    EXPECT_EQ(XY(*h, origin), (std::array<int64_t, 2>{0, 0}));
    for (Ref* r : {&a, &b, &sum, &big, &wrapped, &clone, &origin}) r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

// The constructor raises Maximum to Minimum when they are out of order, so (200,100) gives
// (200,200). A property write instead holds the new value to the other bound, so Minimum 250
// against Maximum 200 gives (200,200).
TEST(Brisca128, UInt8RangeKeepsMinimumAtMostMaximum) {
    auto h = MakeHost({"Brisca128"});
    struct Case {
        int minimum, maximum;
        std::array<int64_t, 2> range;
    };
    for (Case c : {Case{200, 100, {200, 200}}, Case{20, 200, {20, 200}}, Case{0, 0, {0, 0}}, Case{255, 0, {255, 255}},
                   Case{7, 7, {7, 7}}}) {
        Ref r(*h, h->Construct("UInt8Range", "Constructor(minimum as UInt8,maximum as UInt8)", c.minimum, c.maximum));
        EXPECT_EQ(Range(*h, r), c.range) << c.minimum << "," << c.maximum;
    }
    struct Step {
        const char* property;
        int value;
        std::array<int64_t, 2> range;
    };
    Ref r(*h, h->Construct("UInt8Range", "Constructor(minimum as UInt8,maximum as UInt8)", 20, 200));
    // The steps run in order on one object, each starting from the range the previous step left.
    for (Step s : {Step{"Minimum", 250, {200, 200}}, Step{"Minimum", 20, {20, 200}}, Step{"Maximum", 10, {20, 20}},
                   Step{"Maximum", 255, {20, 255}}, Step{"Minimum", 0, {0, 255}}}) {
        h->Set(r, s.property, s.value);
        EXPECT_EQ(Range(*h, r), s.range) << s.property << " := " << s.value;
    }
    Ref same(*h, h->Construct("UInt8Range", "Constructor(minimum as UInt8,maximum as UInt8)", 0, 255));
    Ref other(*h, h->Construct("UInt8Range", "Constructor(minimum as UInt8,maximum as UInt8)", 0, 254));
    Ref zero(*h, h->Construct("UInt8Range", "Constructor()"));
    EXPECT_EQ(Range(*h, zero), (std::array<int64_t, 2>{0, 0}));
    // Equal compares both bounds: (0,255) matches r's final range, and (0,254) differs only in
    // Maximum.
    EXPECT_TRUE(h->Call(r, "Equal(r2 as UInt8Range) as Boolean", same.get()).Boolean());
    EXPECT_FALSE(h->Call(r, "Equal(r2 as UInt8Range) as Boolean", other.get()).Boolean());
    for (Ref* x : {&r, &same, &other, &zero}) x->Reset();
    EXPECT_HOST_CLEAN(*h);
}

// A nil argument gives Nil or false instead of being read, and the receiver is left as it was.
TEST(Brisca128, NilArgumentsReadNothing) {
    auto h = MakeHost({"Brisca128"});
    Ref p = NewPoint(*h, 1, 2);
    Ref r = NewRect(*h, {0, 0, 4, 4});
    Ref range(*h, h->Construct("UInt8Range", "Constructor()"));
    EXPECT_TRUE(h->Call(p, "Operator_Add(rval as Point) as Point", nullptr).IsNil());
    EXPECT_FALSE(h->Call(r, "Contains(pt as Point) as Boolean", nullptr).Boolean());
    EXPECT_TRUE(h->Call(r, "Union(r2 as Rect) as Rect", nullptr).IsNil());
    EXPECT_FALSE(h->Call(r, "Equal(r2 as Rect) as Boolean", nullptr).Boolean());
    EXPECT_FALSE(h->Call(range, "Equal(r2 as UInt8Range) as Boolean", nullptr).Boolean());
    Ref fromNil(*h, h->Construct("Rect", "Constructor(p1 as Point,p2 as Point)", p.get(), nullptr));
    // With a nil second Point none of p's coordinates are taken, and every edge is 0.
    EXPECT_EQ(EdgesOf(*h, fromNil), (Edges{0, 0, 0, 0}));
    EXPECT_EQ(XY(*h, p), (std::array<int64_t, 2>{1, 2}));
    EXPECT_EQ(EdgesOf(*h, r), (Edges{0, 0, 4, 4}));
    for (Ref* x : {&p, &r, &range, &fromNil}) x->Reset();
    EXPECT_HOST_CLEAN(*h);
}
