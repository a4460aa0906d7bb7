// LineF and PolygonF through the host, and the polygon fill routine through a
// polygon's own record, as the shape distortion reaches it.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "host/arrays.h"
#include "host/graphics.h"
#include "host/picture.h"
#include "test_support.h"
#include "types/polygonf_data.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::MakeHost;

namespace {

struct Corner {
    float x;
    float y;
};
using Corners = std::vector<Corner>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a PolygonF through the host by adding the corners one at a time in the given order, so
// corner i of `corners` becomes the polygon's corner i + 1.
Ref Polygon(Host& h, const Corners& corners) {
    Ref p(h, h.Construct("PolygonF", "Constructor()"));
    for (const Corner& c : corners) h.Call(p, "Add(x as Single,y as Single)", c.x, c.y);
    return p;
}

// Reads the corners back through the host using 1-based indexes from 1 to CornerCount. Each result
// is narrowed to float, so a Single that was stored unchanged compares exactly equal to the Corner
// it came from.
Corners CornersOf(Host& h, REALobject p) {
    Corners out;
    int64_t n = h.Get(p, "CornerCount").Integer();
    for (int64_t i = 1; i <= n; ++i)
        out.push_back({static_cast<float>(h.Call(p, "PointX(index as Integer) as Single", i).Real()),
                       static_cast<float>(h.Call(p, "PointY(index as Integer) as Single", i).Real())});
    return out;
}

// A count mismatch ends this helper before any corner is compared. A tolerance of 0 demands exact
// equality, and each failure names the case and the 1-based corner.
void ExpectCorners(Host& h, REALobject p, const Corners& want, float tolerance, const char* what) {
    Corners got = CornersOf(h, p);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << what << ", corner " << i + 1;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << what << ", corner " << i + 1;
    }
}

// Builds a LineF through the four-Single constructor, with the end points (x1, y1) and (x2, y2).
Ref Line(Host& h, float x1, float y1, float x2, float y2) {
    return Ref(
        h, h.Construct("LineF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", x1, y1, x2, y2));
}

// The four stored coordinates of a LineF, in the order of its x1, y1, x2 and y2 properties.
struct LineValues {
    float x1, y1, x2, y2;
};

// Reads each coordinate through its property and narrows it back to Single, so tests can compare
// against float literals exactly.
LineValues ValuesOf(Host& h, REALobject line) {
    return {static_cast<float>(h.Get(line, "x1").Real()), static_cast<float>(h.Get(line, "y1").Real()),
            static_cast<float>(h.Get(line, "x2").Real()), static_cast<float>(h.Get(line, "y2").Real())};
}

// Calls a method's function itself, for declarations that name a class this
// host has not loaded.
template <class R, class... A>
R CallDirect(Host& h, REALobject self, const char* declaration, A... args) {
    // The method is looked up on the object's own class by its exact declaration. A missing method
    // fails the test and returns a value-initialised R, which is a null object for REALobject.
    const kxhost::MethodInfo* m = h.FindMethod(h.ClassOf(self), declaration);
    EXPECT_TRUE(m) << declaration;
    if (!m) return R{};
    // The scope marks this host as the active one for the duration of the direct call, and ends
    // when the function returns.
    Host::ActiveScope scope(&h);
    // The stored function pointer is cast to take the object followed by the arguments exactly as
    // passed. Callers must therefore pass the types the function expects, such as float for Single
    // and int64_t for Integer.
    return reinterpret_cast<R (*)(REALobject, A...)>(m->def->function)(self, args...);
}

// Corners run (0,0), (10,0), (10,10), (0,10). kSquareReversed lists the same square in the
// opposite order, which flips the sign of Area and the side Inset moves toward.
const Corners kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Corners kSquareReversed = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};

}  // namespace

// Both the PointF/RectF library and this one are loaded, so every declaration that names PointF or
// RectF resolves, and DeclarationProblems can be expected to be empty.
TEST(PolygonF, RegistersBothClassesConsoleSafe) {
    auto h = MakeHost({"KxPointRectF", "KxLinePolygonF"});
    EXPECT_EQ(h->Registrations("KxLinePolygonF"), (std::vector<std::string>{"class LineF", "class PolygonF"}));
    // Exact text and order: the host matches calls loosely (blanks, case), so
    // only this sees a declaration that drifts from what other code names.
    const std::pair<const char*, std::vector<std::string>> members[] = {
        {"LineF",
         {"x1 as Single", "y1 as Single", "x2 as Single", "y2 as Single", "Clone as LineF", "Constructor()",
          "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)",
          "Constructor(pt1 as PointF,pt2 as PointF)", "Contains(x as Single,y as Single,zone as Single) as Boolean",
          "Contains(pt as PointF,zone as Single) as Boolean", "Draw(g as Graphics)", "Length() as Single",
          "Intersects(ln as LineF) as Boolean", "Intersects(ln as LineF,pt as PointF) as Boolean",
          "Rotate(angle as Single,rotateAroundPoint as PointF)", "MakeParallel(distance as Single) as LineF",
          "GetCenter() as PointF", "ExtendLine(amount as Single) as LineF",
          "ExtendLineByRatio(portion as Single) as LineF"}},
        {"PolygonF",
         {"CornerCount as Integer",
          "Clone as PolygonF",
          "Constructor()",
          "Constructor(r as RectF)",
          "Add(pt as PointF)",
          "Add(x as Single,y as Single)",
          "Offset(dx as Single, dy as Single)",
          "Offset(pt as PointF)",
          "Inset(distance as Single)",
          "Bounds() as RectF",
          "Contains(x as Single, y as Single) as Boolean",
          "Contains(pt as PointF) as Boolean",
          "Area() as Single",
          "Draw(g as Graphics)",
          "DrawPath(g as Graphics)",
          "Fill(g as Graphics)",
          "Rotate(angle as Single)",
          "Rotate(angle as Single,rotateAroundCorner as Integer)",
          "Rotate(angle as Single,rotateAroundPoint as PointF)",
          "Scale(dx as Single,dy as Single)",
          "Scale(dx as Single,dy as Single,pinPoint as Integer,mode as Integer)",
          "HitTestCorners(x as Single,y as Single, tolerance as Integer) as Integer",
          "VecNorm(outOffSet as PointF) as PolygonF",
          "Intersects(line as LineF) as Boolean",
          "Intersects(poly as PolygonF) as Boolean",
          "PointX(index as Integer) as Single",
          "PointY(index as Integer) as Single",
          "FindCentroid() as PointF"}},
    };
    for (const auto& [name, expected] : members) {
        const kxhost::ClassInfo* c = h->FindClass(name);
        ASSERT_TRUE(c) << name;
        // The class definition, each property and each method except LineF's Draw must carry the
        // flag value 4. That Draw is the one member expected to carry 0.
        EXPECT_EQ(c->def->mFlags, 4u) << name;
        std::vector<std::string> actual;
        for (const auto& p : c->properties) {
            actual.push_back(std::string(p.def->name) + " as " + p.def->type);
            EXPECT_EQ(p.def->flags, 4u) << p.def->name;
            // Clone is read-only. No property named Clone may have a setter.
            EXPECT_FALSE(p.def->setter && std::string(p.def->name) == "Clone");
        }
        for (const auto& m : c->methods) {
            actual.push_back(m.def->declaration);
            // LineF's Draw is the single method expected to have mFlags 0. PolygonF's Draw, and
            // every other method, must have 4.
            const bool draw = std::string(name) == "LineF" && std::string(m.def->declaration) == "Draw(g as Graphics)";
            EXPECT_EQ(m.def->mFlags, draw ? 0u : 4u) << m.def->declaration;
            // A method is assignable exactly when its declaration begins with "Point". That holds
            // for PointX and PointY, which take assignments in later tests; no other method may
            // have a setter function.
            const bool assignable = std::string(m.def->declaration).rfind("Point", 0) == 0;
            EXPECT_EQ(m.def->setterFunction != nullptr, assignable) << m.def->declaration;
        }
        // Properties are collected before methods, so the expected lists put the properties first
        // (x1..Clone, or CornerCount and Clone) and then the methods in registration order.
        EXPECT_EQ(actual, expected) << name;
    }
    const kxhost::ClassInfo* poly = h->FindClass("PolygonF");
    // LineF keeps four Singles, which is 16 bytes. PolygonF's record, PolygonFData, is 32 bytes.
    EXPECT_EQ(h->FindClass("LineF")->def->dataSize, 16u);
    EXPECT_EQ(poly->def->dataSize, 32u);
    EXPECT_TRUE(poly->def->constructor && poly->def->destructor);
    // properties[0] is CornerCount, the first entry of PolygonF's expected list.
    EXPECT_FALSE(poly->properties[0].def->setter);  // CornerCount is read-only
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, ContainsIsHalfOpenAndAreaIsSigned) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref square = Polygon(*h, kSquare);
        struct Case {
            float x, y;
            bool inside;
        };
        // The square's left edge x = 0 and bottom edge y = 0 are outside, while its right edge x =
        // 10 and top edge y = 10 are inside, corner (10,10) included. A NaN in either coordinate
        // is outside.
        const Case cases[] = {{0, 5, false},  {5, 0, false},    {0, 0, false},   {10, 0, false}, {0, 10, false},
                              {10, 5, true},  {5, 10, true},    {10, 10, true},  {5, 5, true},   {10.5f, 5, false},
                              {5, -1, false}, {kNaN, 5, false}, {5, kNaN, false}};
        for (const Case& c : cases)
            EXPECT_EQ(h->Call(square, "Contains(x as Single, y as Single) as Boolean", c.x, c.y).Boolean(), c.inside)
                << c.x << ", " << c.y;
        // The area is signed. kSquare's corner order gives -100, the reversed order +100, and
        // fewer than three corners give 0.
        EXPECT_EQ(h->Call(square, "Area() as Single").Real(), -100.0);
        Ref reversed = Polygon(*h, kSquareReversed);
        EXPECT_EQ(h->Call(reversed, "Area() as Single").Real(), 100.0);
        // Two corners span no area, and an empty polygon has no inside, so even the origin is not
        // contained.
        Ref two = Polygon(*h, {{0, 0}, {10, 10}});
        Ref empty = Polygon(*h, {});
        EXPECT_EQ(h->Call(two, "Area() as Single").Real(), 0.0);
        EXPECT_EQ(h->Call(empty, "Area() as Single").Real(), 0.0);
        EXPECT_FALSE(h->Call(empty, "Contains(x as Single, y as Single) as Boolean", 0.0f, 0.0f).Boolean());
    }
    EXPECT_HOST_CLEAN(*h);
}

// A positive distance moves each edge to the right of its direction of travel. For kSquare that is
// inward and for kSquareReversed outward; a negative distance moves the other way.
TEST(PolygonF, InsetMovesEdgesToTheRightOfTheirDirection) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        struct Case {
            const char* what;
            Corners corners;
            float distance;
            Corners want;
            float tolerance;
        };
        // For the triangle (0,0), (10,0), (0,10), inset by 1, the hypotenuse x + y = 10 moves
        // inward to x + y = 10 - √2. Meeting y = 1 gives x = 9 - √2, which is r.
        const float r = 9.0f - std::sqrt(2.0f);
        // With only two corners Inset changes nothing. A zero-length edge between two equal
        // corners keeps both of those corners in place, while the other corners move by the full
        // 2.
        const Case cases[] = {
            {"square in", kSquare, 2, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 0},
            {"square out", kSquare, -2, {{-2, -2}, {12, -2}, {12, 12}, {-2, 12}}, 0},
            {"reversed square", kSquareReversed, 2, {{-2, 12}, {12, 12}, {12, -2}, {-2, -2}}, 0},
            {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 1, {{1, 1}, {r, 1}, {1, r}}, 1e-5f},
            {"two corners", {{0, 0}, {10, 0}}, 2, {{0, 0}, {10, 0}}, 0},
            {"repeated corner",
             {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
             2,
             {{0, 0}, {0, 0}, {8, 2}, {8, 8}, {2, 8}},
             0},
        };
        for (const Case& c : cases) {
            Ref p = Polygon(*h, c.corners);
            h->Call(p, "Inset(distance as Single)", c.distance);
            ExpectCorners(*h, p, c.want, c.tolerance, c.what);
        }
        // A corner in the middle of a straight edge moves by exactly the
        // distance: the edge's shift g x dy / L is formed in Double, where
        // 0.0137 x 39 / 39 gives 0.0137 back and Single would not.
        Ref straight = Polygon(*h, {{0, 0}, {39, 0}, {78, 0}, {78, 10}, {0, 10}});
        // The negative distance moves the middle corner (39,0) off the straight bottom edge,
        // downward along y only.
        h->Call(straight, "Inset(distance as Single)", -0.0137f);
        EXPECT_EQ(h->Call(straight, "PointX(index as Integer) as Single", int64_t{2}).Real(), 39.0);
        EXPECT_EQ(h->Call(straight, "PointY(index as Integer) as Single", int64_t{2}).Real(), double{-0.0137f});
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, CornersGrowByTenAndReadBackUnchanged) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Corners eleven;
        for (int i = 0; i < 11; ++i) eleven.push_back({i * 1.5f, -i * 0.25f});
        Ref p = Polygon(*h, {});
        // A new, empty polygon starts with room for ten corners.
        EXPECT_EQ(h->DataAs<PolygonFData>(p, "PolygonF")->capacity, 10);
        for (const Corner& c : eleven) h->Call(p, "Add(x as Single,y as Single)", c.x, c.y);
        const PolygonFData* d = h->DataAs<PolygonFData>(p, "PolygonF");
        EXPECT_EQ(d->count, 11);
        // The eleventh Add grows the capacity by ten, from 10 to 20, while keeping all eleven
        // corners exact.
        EXPECT_EQ(d->capacity, 20);
        ExpectCorners(*h, p, eleven, 0, "eleven corners");

        // Out-of-range corners read 0 and ignore assignments.
        for (int64_t index : {int64_t{0}, int64_t{12}, int64_t{-1}}) {
            // Indexes run from 1 to CornerCount. Index 0, -1 and 12 (one past the eleven corners)
            // each read 0 and ignore the assignments below.
            EXPECT_EQ(h->Call(p, "PointX(index as Integer) as Single", index).Real(), 0.0);
            h->Assign(p, "PointX(index as Integer) as Single", 99.0f, index);
            h->Assign(p, "PointY(index as Integer) as Single", 99.0f, index);
        }
        ExpectCorners(*h, p, eleven, 0, "after out-of-range assignments");
        // Index 11 is the last valid corner, so this assignment is stored and read back as 7.5.
        h->Assign(p, "PointY(index as Integer) as Single", 7.5f, int64_t{11});
        EXPECT_EQ(h->Call(p, "PointY(index as Integer) as Single", int64_t{11}).Real(), 7.5);

        // The clone is taken after the assignment, so it carries the changed last corner and the
        // grown capacity of 20.
        Ref clone(*h, h->Get(p, "Clone"));
        eleven.back().y = 7.5f;
        ExpectCorners(*h, clone, eleven, 0, "clone");
        EXPECT_EQ(h->DataAs<PolygonFData>(clone, "PolygonF")->capacity, 20);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, ScaleWithEachPinAndMode) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        struct Case {
            int64_t pin, mode;
            Corners want;
        };
        // The polygon (0,0), (10,10) is scaled by 2 and 3. Pin 2 keeps corner (10,10) fixed: mode
        // 0 pins both axes, giving x = 10 + (0 - 10) × 2 = -10; mode 1 pins x only; mode 2 pins y
        // only. Modes 5 and -1 give the plain scale about the origin, as pin 1 at (0,0) does. Pins
        // 0 and 3 are out of range and leave the polygon unchanged.
        const Case cases[] = {
            {2, 0, {{-10, -20}, {10, 10}}}, {2, 1, {{-10, 0}, {10, 30}}}, {2, 2, {{0, -20}, {20, 10}}},
            {2, 5, {{0, 0}, {20, 30}}},     {2, -1, {{0, 0}, {20, 30}}},  {0, 0, {{0, 0}, {10, 10}}},
            {3, 0, {{0, 0}, {10, 10}}},     {1, 0, {{0, 0}, {20, 30}}},
        };
        for (const Case& c : cases) {
            Ref p = Polygon(*h, {{0, 0}, {10, 10}});
            h->Call(p, "Scale(dx as Single,dy as Single,pinPoint as Integer,mode as Integer)", 2.0f, 3.0f, c.pin,
                    c.mode);
            ExpectCorners(*h, p, c.want, 0,
                          ("pin " + std::to_string(c.pin) + " mode " + std::to_string(c.mode)).c_str());
        }
        // Scales about the origin: (1,-2) × (2,-0.5) gives (2,1), and (10,10) gives (20,-5).
        Ref p = Polygon(*h, {{1, -2}, {10, 10}});
        h->Call(p, "Scale(dx as Single,dy as Single)", 2.0f, -0.5f);
        ExpectCorners(*h, p, {{2, 1}, {20, -5}}, 0, "about the origin");
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, RotateOffsetAndHitTest) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref square = Polygon(*h, kSquare);
        // Without a pivot the turn is about the square's centre (5,5), so (0,0) goes to (10,10).
        // The tolerance absorbs Single rounding of the sine and cosine.
        h->Call(square, "Rotate(angle as Single)", 180.0f);
        ExpectCorners(*h, square, {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, 2e-6f, "half turn about the centre");

        Ref p = Polygon(*h, {{0, 0}, {10, 0}});
        // A positive angle turns +x toward +y. About corner 1 at (0,0), corner (10,0) goes to
        // (0,10).
        h->Call(p, "Rotate(angle as Single,rotateAroundCorner as Integer)", 90.0f, int64_t{1});
        ExpectCorners(*h, p, {{0, 0}, {0, 10}}, 1e-6f, "about corner 1");
        // Corner index 0 and 3, the latter past the two corners, are out of range and leave the
        // polygon as it was.
        h->Call(p, "Rotate(angle as Single,rotateAroundCorner as Integer)", 90.0f, int64_t{0});
        h->Call(p, "Rotate(angle as Single,rotateAroundCorner as Integer)", 90.0f, int64_t{3});
        ExpectCorners(*h, p, {{0, 0}, {0, 10}}, 1e-6f, "corner out of range");
        // The pivot corner itself comes back exactly 0, not merely near it.
        EXPECT_EQ(h->Call(p, "PointX(index as Integer) as Single", int64_t{1}).Real(), 0.0);

        h->Call(p, "Offset(dx as Single, dy as Single)", 2.0f, 3.0f);
        ExpectCorners(*h, p, {{2, 3}, {2, 13}}, 1e-6f, "offset");

        // HitTestCorners returns the 1-based index of the first corner lying within the tolerance
        // on both x and y, or 0 when none does.
        Ref q = Polygon(*h, {{0, 0}, {10, 10}, {11, 10}});
        auto hit = [&](float x, float y, int64_t tolerance) {
            return h
                ->Call(q, "HitTestCorners(x as Single,y as Single, tolerance as Integer) as Integer", x, y, tolerance)
                .Integer();
        };
        // (11,9) is 1 from corner 2 (10,10) on each axis and is within tolerance there. Euclidean
        // distance would be √2, so this pins down a per-axis test; corner 3 is also within reach,
        // but corner 2 comes first.
        EXPECT_EQ(hit(11, 9, 1), 2);
        // At (12,9) corner 2 is 2 away on x, so the first hit is corner 3 at (11,10).
        EXPECT_EQ(hit(12, 9, 1), 3);
        EXPECT_EQ(hit(12.5f, 9, 1), 0);
        // A negative tolerance matches nothing, not even a corner that is hit exactly.
        EXPECT_EQ(hit(0, 0, -1), 0);
        // The largest Integer tolerance reaches every corner, so the first one, index 1, is
        // returned.
        EXPECT_EQ(hit(5, 5, INT64_MAX), 1);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, IntersectsLinesAndPolygons) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref square = Polygon(*h, kSquare);
        struct LineCase {
            LineValues line;
            bool hits;
        };
        // A segment wholly inside counts as a hit, as does one with only an end inside. A segment
        // lying along the bottom edge y = 0, which is outside under the half-open rule, does not
        // hit. One starting at the corner (10,10), which is inside, does.
        const LineCase lines[] = {
            {{2, 2, 8, 8}, true},    {{20, 20, 30, 30}, false}, {{5, 5, 15, 5}, true},     {{-5, 5, 15, 5}, true},
            {{-5, 0, 15, 0}, false}, {{10, 10, 20, 20}, true},  {{-5, -5, -1, -1}, false},
        };
        for (const LineCase& c : lines) {
            Ref l = Line(*h, c.line.x1, c.line.y1, c.line.x2, c.line.y2);
            EXPECT_EQ(h->Call(square, "Intersects(line as LineF) as Boolean", l.get()).Boolean(), c.hits)
                << c.line.x1 << "," << c.line.y1 << " - " << c.line.x2 << "," << c.line.y2;
        }
        struct PolyCase {
            Corners other;
            bool hits;
        };
        // Containment counts in both directions, and a one-corner polygon hits when its corner is
        // inside. Each case is checked both ways round, so the answer must not depend on which
        // polygon is asked.
        const PolyCase polys[] = {
            {{{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true},
            {{{2, 2}, {8, 2}, {8, 8}, {2, 8}}, true},
            {{{20, 20}, {30, 20}, {30, 30}, {20, 30}}, false},
            {{{5, 5}}, true},
            {{{50, 5}}, false},
            {{}, false},
        };
        for (const PolyCase& c : polys) {
            Ref other = Polygon(*h, c.other);
            EXPECT_EQ(h->Call(square, "Intersects(poly as PolygonF) as Boolean", other.get()).Boolean(), c.hits);
            EXPECT_EQ(h->Call(other, "Intersects(poly as PolygonF) as Boolean", square.get()).Boolean(), c.hits);
        }
        // A nil argument is answered with false, for a polygon as well as for a line.
        EXPECT_FALSE(h->Call(square, "Intersects(poly as PolygonF) as Boolean", nullptr).Boolean());
        EXPECT_FALSE(h->Call(square, "Intersects(line as LineF) as Boolean", nullptr).Boolean());
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonF, WithoutPointRectFObjectResultsAreNilAndRotationWorks) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref square = Polygon(*h, kSquare);
        // With KxPointRectF not loaded, the host cannot resolve a declaration naming RectF or
        // PointF, so the functions are called directly. Methods that return a new RectF or PointF
        // then return nil.
        EXPECT_FALSE(CallDirect<REALobject>(*h, square, "Bounds() as RectF"));
        EXPECT_FALSE(CallDirect<REALobject>(*h, square, "FindCentroid() as PointF"));
        h->Call(square, "Rotate(angle as Single)", 90.0f);
        // The quarter turn about the centre (5,5) moves (0,0) to (10,0), which shows that rotation
        // needs no PointF class.
        ExpectCorners(*h, square, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2e-6f, "quarter turn about the centre");
        Ref l = Line(*h, 0, 0, 10, 4);
        EXPECT_FALSE(CallDirect<REALobject>(*h, l, "GetCenter() as PointF"));
    }
    EXPECT_HOST_CLEAN(*h);
}

// ---------------------------------------------------------------- LineF

TEST(LineF, SegmentTest) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        struct Case {
            LineValues a, b;
            bool hits;
        };
        // Only a proper crossing counts. A shared end point, a collinear overlap, a zero-length
        // segment and a NaN end point all give false. An end touching the first line counts only
        // from its negative side: (5,0)-(5,-5) hits, while (5,0)-(5,5) does not.
        const Case cases[] = {
            {{0, 0, 10, 10}, {0, 10, 10, 0}, true},  {{0, 0, 10, 0}, {10, 0, 20, 5}, false},  // shared end point
            {{0, 0, 10, 0}, {2, 0, 8, 0}, false},                                             // collinear
            {{0, 0, 10, 0}, {5, 0, 5, 5}, false},     // touching from the non-negative side
            {{0, 0, 10, 0}, {5, 0, 5, -5}, true},     // touching from the negative side
            {{0, 0, 10, 0}, {12, -1, 12, 1}, false},  // beyond the end
            {{0, 0, 0, 0}, {0, 10, 10, 0}, false},    // zero length
            {{0, 0, 10, 10}, {3, 3, 3, 3}, false},
            {{0, 0, 10, 10}, {kNaN, 10, 10, 0}, false},  // a NaN end point crosses nothing
            {{0, 0, 10, 10}, {0, 10, 10, kNaN}, false},
        };
        for (const Case& c : cases) {
            Ref a = Line(*h, c.a.x1, c.a.y1, c.a.x2, c.a.y2);
            Ref b = Line(*h, c.b.x1, c.b.y1, c.b.x2, c.b.y2);
            EXPECT_EQ(h->Call(a, "Intersects(ln as LineF) as Boolean", b.get()).Boolean(), c.hits)
                << c.b.x1 << "," << c.b.y1 << " - " << c.b.x2 << "," << c.b.y2;
        }
        // A nil line is not intersected.
        Ref a = Line(*h, 0, 0, 10, 0);
        EXPECT_FALSE(h->Call(a, "Intersects(ln as LineF) as Boolean", nullptr).Boolean());
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(LineF, LengthExtendAndParallel) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref l = Line(*h, 0, 0, 3, 4);
        // Length is the Euclidean length, so (0,0)-(3,4) gives exactly 5. A line from the empty
        // constructor has length 0.
        EXPECT_EQ(h->Call(l, "Length() as Single").Real(), 5.0);
        Ref empty(*h, h->Construct("LineF", "Constructor()"));
        EXPECT_EQ(h->Call(empty, "Length() as Single").Real(), 0.0);

        struct Case {
            LineValues line;
            const char* declaration;
            float argument;
            LineValues want;
        };
        // ExtendLine adds `amount` at each end. ExtendLineByRatio scales the length by `portion`
        // about the centre (5,0), so 2 gives length 20 and 0 collapses both ends to the centre.
        // MakeParallel shifts the line by `distance` to one side of its direction: -y for the
        // rightward line, +y for the leftward one.
        const Case cases[] = {
            {{0, 0, 10, 0}, "ExtendLine(amount as Single) as LineF", 5, {-5, 0, 15, 0}},
            {{0, 0, 10, 0}, "ExtendLineByRatio(portion as Single) as LineF", 2, {-5, 0, 15, 0}},
            {{0, 0, 10, 0}, "ExtendLineByRatio(portion as Single) as LineF", 0.5f, {2.5f, 0, 7.5f, 0}},
            {{0, 0, 10, 0}, "ExtendLineByRatio(portion as Single) as LineF", 0, {5, 0, 5, 0}},
            {{0, 0, 10, 0}, "MakeParallel(distance as Single) as LineF", 2, {0, -2, 10, -2}},
            {{10, 0, 0, 0}, "MakeParallel(distance as Single) as LineF", 2, {10, 2, 0, 2}},
        };
        for (const Case& c : cases) {
            Ref line = Line(*h, c.line.x1, c.line.y1, c.line.x2, c.line.y2);
            Ref out(*h, h->Call(line, c.declaration, c.argument));
            ASSERT_TRUE(out) << c.declaration;
            LineValues got = ValuesOf(*h, out);
            EXPECT_EQ(got.x1, c.want.x1) << c.declaration << " " << c.argument;
            EXPECT_EQ(got.y1, c.want.y1) << c.declaration << " " << c.argument;
            EXPECT_EQ(got.x2, c.want.x2) << c.declaration << " " << c.argument;
            EXPECT_EQ(got.y2, c.want.y2) << c.declaration << " " << c.argument;
        }
        Ref point = Line(*h, 3, 3, 3, 3);
        // A zero-length line cannot be extended in either way, so both calls return nil.
        EXPECT_TRUE(h->Call(point, "ExtendLine(amount as Single) as LineF", 1.0f).IsNil());
        EXPECT_TRUE(h->Call(point, "ExtendLineByRatio(portion as Single) as LineF", 2.0f).IsNil());
        // MakeParallel still returns a line for a single point, but its coordinates come out NaN.
        Ref parallel(*h, h->Call(point, "MakeParallel(distance as Single) as LineF", 1.0f));
        EXPECT_TRUE(std::isnan(ValuesOf(*h, parallel).x1));
        // Clone copies the coordinates of the 3-4-5 line made above.
        Ref clone(*h, h->Get(l, "Clone"));
        LineValues c = ValuesOf(*h, clone);
        EXPECT_EQ(c.x2, 3.0f);
        EXPECT_EQ(c.y2, 4.0f);
    }
    EXPECT_HOST_CLEAN(*h);
}

// The zone grows the line on every side when its thin quadrilateral runs
// clockwise, and covers a shorter band when the line is reversed; the same at
// coordinates of several hundred, where a widening of 0.00001 would be lost.
TEST(LineF, ContainsWithZone) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        struct Case {
            LineValues line;
            float x, y, zone;
            bool inside;
        };
        // A zone of 0 contains nothing, even on the line itself. For the reversed lines, points
        // just past either end, at 9 or 11 and at 399 or 401, fall outside, while the forward
        // lines reach 1 beyond their end. The cases at 1e6 check that the band is still 2 wide
        // where Single spacing is coarse.
        const Case cases[] = {
            {{0, 0, 10, 0}, 5, 0, 0, false},
            {{0, 0, 10, 0}, 5, 1.5f, 2, true},
            {{0, 0, 10, 0}, 5, -1.5f, 2, true},
            {{0, 0, 10, 0}, 11, 0, 2, true},
            {{0, 0, 10, 0}, 5, 0, 2, true},
            {{0, 0, 10, 0}, 5, 5, 2, false},
            {{0, 0, 10, 0}, 5, 1.5f, -2, false},  // a negative zone counts as 0
            {{10, 0, 0, 0}, 5, 1.5f, 2, true},
            {{10, 0, 0, 0}, 11, 0, 2, false},
            {{10, 0, 0, 0}, 9, 0, 2, false},
            {{300, 300, 400, 300}, 350, 301.5f, 2, true},
            {{300, 300, 400, 300}, 350, 298.5f, 2, true},
            {{300, 300, 400, 300}, 401, 300, 2, true},
            {{300, 300, 400, 300}, 350, 300, 2, true},
            {{300, 300, 400, 300}, 350, 305, 2, false},
            {{400, 300, 300, 300}, 350, 301.5f, 2, true},
            {{400, 300, 300, 300}, 401, 300, 2, false},
            {{400, 300, 300, 300}, 399, 300, 2, false},
            {{1e6f, 0, 1e6f + 100, 0}, 1e6f + 50, 1, 2, true},
            {{1e6f, 0, 1e6f + 100, 0}, 1e6f + 50, 3, 2, false},
        };
        for (const Case& c : cases) {
            Ref l = Line(*h, c.line.x1, c.line.y1, c.line.x2, c.line.y2);
            EXPECT_EQ(
                h->Call(l, "Contains(x as Single,y as Single,zone as Single) as Boolean", c.x, c.y, c.zone).Boolean(),
                c.inside)
                << "(" << c.line.x1 << "," << c.line.y1 << ")-(" << c.line.x2 << "," << c.line.y2 << ") at " << c.x
                << "," << c.y << " zone " << c.zone;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// ---------------------------------------------------------------- fill

namespace {

// Fills the whole buffer before a fill. Any pixel that differs afterwards counts as painted.
constexpr uint32_t kBackground = 0xDEADBEEF;
// The colour passed to the fill routine. Every changed pixel must equal it exactly.
constexpr uint32_t kPaint = 0x80C0FF01;

// A window of `width` x `height` pixels at (ox, oy) inside a larger buffer;
// everything outside the window must stay untouched.
struct Canvas {
    // kStride is the buffer's row length in pixels; the fill routine is given it in bytes, as
    // kStride × 4.
    static constexpr int kStride = 24;
    static constexpr int kRows = 20;
    std::vector<uint32_t> memory = std::vector<uint32_t>(kStride * kRows, kBackground);
    int ox, oy, width, height;

    Canvas(int ox_, int oy_, int w, int h) : ox(ox_), oy(oy_), width(w), height(h) {}
    // The address of window pixel (0,0) within the buffer. The routine is told only the window's
    // width and height, so anything it writes outside the window lands in visible background.
    uint8_t* Window() { return reinterpret_cast<uint8_t*>(&memory[oy * kStride + ox]); }
    // Reads a pixel in window coordinates.
    uint32_t At(int x, int y) const { return memory[(oy + y) * kStride + ox + x]; }
};

void Fill(Host& h, REALobject polygon, Canvas& c) {
    const PolygonFData* d = h.DataAs<PolygonFData>(polygon, "PolygonF");
    ASSERT_TRUE(d && d->fillProc);
    // Calls the record's own fill routine, giving it the record, the window, its size, the stride
    // in bytes and the colour.
    d->fillProc(d, c.Window(), c.width, c.height, Canvas::kStride * 4, kPaint);
}

// Painted pixels of the whole buffer, as window coordinates.
std::vector<std::pair<int, int>> Painted(const Canvas& c) {
    // Scans the entire buffer row by row, not just the window. Stray writes outside the window
    // therefore show up as negative or too-large coordinates.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < Canvas::kRows; ++y)
        for (int x = 0; x < Canvas::kStride; ++x) {
            uint32_t v = c.memory[y * Canvas::kStride + x];
            if (v != kBackground) {
                EXPECT_EQ(v, kPaint);
                out.emplace_back(x - c.ox, y - c.oy);
            }
        }
    return out;
}

// Every pixel from (x0, y0) to (x1, y1), both ends included, row by row. This matches the order in
// which Painted scans.
std::vector<std::pair<int, int>> Block(int x0, int x1, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.emplace_back(x, y);
    return out;
}

}  // namespace

TEST(PolygonFFill, SpansAndClipWindow) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        struct Case {
            const char* what;
            Corners corners;
            std::vector<std::pair<int, int>> want;
        };
        // For the rectangle from x 2 to 6 and y 2 to 5, the rows crossed are those with 2 < y ≤ 5,
        // which are 3 to 5. The span from 2 to 6 paints x while x < 6 - 1, which is 2 to 4. With
        // half pixels, int(2.5) = 2 and x < 5.5 give 2 to 5. Clipping stops spans at the window,
        // and column 9 is never painted because x < 10 - 1.
        const Case cases[] = {
            {"whole pixels", {{2, 2}, {6, 2}, {6, 5}, {2, 5}}, Block(2, 4, 3, 5)},
            {"half pixels", {{2.5f, 2.5f}, {6.5f, 2.5f}, {6.5f, 5.5f}, {2.5f, 5.5f}}, Block(2, 5, 3, 5)},
            {"left of the window", {{-5, 2}, {3, 2}, {3, 5}, {-5, 5}}, Block(0, 1, 3, 5)},
            {"right of the window", {{5, 2}, {20, 2}, {20, 5}, {5, 5}}, Block(5, 8, 3, 5)},
            {"past every edge", {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}, Block(0, 8, 0, 9)},
            {"right of the buffer", {{12, 2}, {20, 2}, {20, 5}, {12, 5}}, {}},
            {"below the buffer", {{2, 12}, {6, 12}, {6, 15}, {2, 15}}, {}},
            {"no corners", {}, {}},
        };
        for (const Case& c : cases) {
            // A 10 × 10 window at (5,4). Its right edge ends at buffer column 15 and its bottom
            // edge at row 14, so the buffer leaves background on every side.
            Canvas canvas(5, 4, 10, 10);
            Ref p = Polygon(*h, c.corners);
            Fill(*h, p, canvas);
            EXPECT_EQ(Painted(canvas), c.want) << c.what;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

// NaN, infinite and huge corners, and more crossings than the list holds,
// stay inside the window and end promptly.
TEST(PolygonFFill, HostileCornersStayInsideTheWindow) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Corners zigzag;
        // Thirteen corners alternating between y 1 and y 9, 0.7 apart, close on (9,9.5). Row 5 is
        // therefore crossed by about a dozen edges, more than the ten the routine keeps.
        for (int i = 0; i <= 12; ++i) zigzag.push_back({i * 0.7f, i % 2 ? 9.0f : 1.0f});
        zigzag.push_back({9, 9.5f});
        const Corners cases[] = {
            {{2, 2}, {kNaN, 2}, {6, 5}, {2, 5}},
            {{2, 2}, {kInf, 2}, {kInf, 5}, {2, 5}},
            {{-kInf, -kInf}, {kInf, -kInf}, {kInf, kInf}, {-kInf, kInf}},
            {{2, 2}, {6, kNaN}, {6, 5}, {2, 5}},
            {{-3e9f, -3e9f}, {3e9f, -3e9f}, {3e9f, 3e9f}, {-3e9f, 3e9f}},
            {{1e30f, 1e30f}, {2e30f, 1e30f}, {2e30f, 2e30f}},
            {{-1e30f, -1e30f}, {-2e30f, -1e30f}, {-2e30f, -2e30f}},
            {{2, 1e30f}, {6, -1e30f}, {6, 1e30f}},
            zigzag,
        };
        for (const Corners& corners : cases) {
            Canvas canvas(5, 4, 10, 10);
            Ref p = Polygon(*h, corners);
            Fill(*h, p, canvas);
            // Whatever the input, painting stays within columns 0 to 8 and rows 0 to 9 of the
            // window.
            for (auto [x, y] : Painted(canvas)) {
                EXPECT_TRUE(x >= 0 && x <= 8 && y >= 0 && y <= 9) << x << "," << y;
            }
        }
        // A row crossed more than ten times keeps its first ten crossings.
        Canvas canvas(5, 4, 10, 10);
        Ref p = Polygon(*h, zigzag);
        Fill(*h, p, canvas);
        EXPECT_EQ(canvas.At(0, 5), kPaint);
    }
    EXPECT_HOST_CLEAN(*h);
}

namespace {

// The fill as a plain scan of every row of the clip window: crossings in edge
// order (a NaN one dropped, at most ten), the exchange walk, spans in pairs.
void ReferenceFill(const PointFData* p, int n, uint32_t* pixels, int width, int height, int stride,
                   uint32_t colour) {
    // Every row from the clamped bounding box is scanned. The routine under test is expected to
    // skip uncrossable rows yet paint exactly the same pixels.
    if (n <= 0) return;
    // The box comes from comparisons, which a NaN corner never wins, so it stays at the first
    // corner's value or at values from other corners.
    float left = p[0].x, top = p[0].y, right = p[0].x, bottom = p[0].y;
    for (int i = 1; i < n; ++i) {
        if (p[i].x < left) left = p[i].x;
        if (p[i].y < top) top = p[i].y;
        if (p[i].x > right) right = p[i].x;
        if (p[i].y > bottom) bottom = p[i].y;
    }
    // Maps a coordinate to an index from 0 to limit. NaN and anything not above 0 give 0, and
    // values above the limit give the limit.
    auto clamped = [](double v, int limit) { return !(v > 0) ? 0 : v > limit ? limit : static_cast<int>(v); };
    const int xStart = clamped(left - 1.0, width);
    // The comparison is false for NaN, so a NaN right edge, like one at or beyond width - 1, lets
    // the scan run to the full width.
    const int xEnd = width > right + 1.0 ? clamped(right + 1.0, width) : width;
    const int yStart = clamped(top - 1.0, height);
    const int yEnd = height > bottom + 1.0 ? clamped(bottom + 1.0, height) : height;
    // Each row keeps at most ten crossings.
    for (int y = yStart; y < yEnd; ++y) {
        float c[10];
        int j = 0;
        for (int i = 0; i < n; ++i) {
            const PointFData& cur = p[i];
            const PointFData& prev = p[(i + n - 1) % n];
            // An edge crosses row y when y lies above one end's y and at or below the other's.
            // This half-open test skips horizontal edges, so the division below never has equal y
            // values, and it counts a shared corner only once.
            if ((y > cur.y && y <= prev.y) || (y <= cur.y && y > prev.y)) {
                const float cx = static_cast<float>(
                    cur.x + (y - static_cast<double>(cur.y)) / (static_cast<double>(prev.y) - cur.y) *
                                (static_cast<double>(prev.x) - cur.x));
                // The crossing is interpolated in Double and then narrowed. A NaN result is
                // dropped, and a crossing beyond the tenth is ignored, so the first ten in edge
                // order are kept.
                if (!std::isnan(cx) && j < 10) c[j++] = cx;
            }
        }
        // Sorts the crossings by stepping back one place after each exchange, so every element
        // walks left until it is in order.
        for (int k = 0; k < j - 1;) {
            if (c[k] > c[k + 1]) {
                std::swap(c[k], c[k + 1]);
                if (k != 0) --k;
            } else {
                ++k;
            }
        }
        // Crossings pair up as span start and end. An odd last crossing is unpaired and paints
        // nothing.
        for (int k = 0; k + 1 < j; k += 2) {
            double a = c[k], b = c[k + 1];
            // The crossings are sorted, so once a span starts at or past xEnd no later span can
            // reach the window.
            if (a >= xEnd) break;
            if (b <= xStart) continue;
            if (a < xStart) a = xStart;
            if (b > xEnd) b = xEnd;
            // Paints from the truncated start while x < end - 1. The span (2, 6) paints 2, 3 and
            // 4.
            for (int x = static_cast<int>(a); x < b - 1; ++x) pixels[y * stride + x] = colour;
        }
    }
}

}  // namespace

// The routine skips rows that cannot be crossed; it paints what scanning the
// whole clip window paints, on random quadrilaterals (twisted, off the
// window, hostile corners among them).
TEST(PolygonFFill, PaintsWhatTheWholeWindowScanPaints) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref any = Polygon(*h, {});
        PolygonFFillRoutine* fill = h->DataAs<PolygonFData>(any, "PolygonF")->fillProc;
        const float odd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -0.0f, 3e9f};
        // A fixed seed makes each of the 20000 trials repeatable, and the failure message names
        // the trial.
        std::mt19937 rng(13);
        // Corners range from -4 to 14, around the window's 0 to 10, so quadrilaterals often cross
        // the window edges or miss the window.
        std::uniform_real_distribution<float> coordinate(-4, 14);
        for (int trial = 0; trial < 20000; ++trial) {
            PointFData corners[4];
            for (PointFData& c : corners) {
                c = {coordinate(rng), coordinate(rng)};
                // Whole and half pixels, and now and then a hostile value.
                if (rng() % 3 == 0) c = {std::round(c.x * 2) / 2, std::round(c.y * 2) / 2};
                // About one corner in 40 gets one coordinate replaced by NaN, an infinity, a huge
                // value, or -0.0.
                if (rng() % 40 == 0) (rng() % 2 ? c.x : c.y) = odd[rng() % std::size(odd)];
            }
            // A record built here rather than by the host. Its null fill pointer does no harm,
            // because the routine is called with the record.
            const PolygonFData quad = {4, 4, corners, nullptr};
            Canvas got(5, 4, 10, 10), want(5, 4, 10, 10);
            // Both fills use the same clip window at (5,4) in identical buffers. Comparing the
            // whole memory catches both differences inside the window and writes outside it.
            fill(&quad, got.Window(), got.width, got.height, Canvas::kStride * 4, kPaint);
            ReferenceFill(corners, 4, &want.memory[want.oy * Canvas::kStride + want.ox], want.width, want.height,
                          Canvas::kStride, kPaint);
            ASSERT_EQ(got.memory, want.memory) << "trial " << trial;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PolygonFFill, EveryPolygonCarriesTheSameRoutine) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref a = Polygon(*h, {});
        // The clone is taken from a temporary square. Its record must carry the same routine
        // pointer as a polygon that was built empty.
        Ref b(*h, h->Get(Polygon(*h, kSquare), "Clone"));
        const PolygonFData* da = h->DataAs<PolygonFData>(a, "PolygonF");
        const PolygonFData* db = h->DataAs<PolygonFData>(b, "PolygonF");
        ASSERT_TRUE(da->fillProc);
        EXPECT_EQ(da->fillProc, db->fillProc);
        // A record of the caller's own, as the shape distortion passes it.
        PointFData corners[4] = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
        // A record of the caller's own, with 0 as its second field, is filled from its four
        // corners alone. It paints the same block as the "whole pixels" case.
        PolygonFData own = {4, 0, corners, nullptr};
        Canvas canvas(0, 0, 10, 10);
        da->fillProc(&own, canvas.Window(), canvas.width, canvas.height, Canvas::kStride * 4, kPaint);
        EXPECT_EQ(Painted(canvas), Block(2, 4, 3, 5));
    }
    EXPECT_HOST_CLEAN(*h);
}

// The shape distortion runs the routine from several row workers at once over
// one buffer, each on a record of its own: the result must not depend on how
// the cells are shared out.
TEST(PolygonFFill, ConcurrentCallsMatchOneThread) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref any = Polygon(*h, {});
        PolygonFFillRoutine* fill = h->DataAs<PolygonFData>(any, "PolygonF")->fillProc;
        // Cells are laid out on a 95 × 95 grid inside a 96 × 96 buffer.
        constexpr int kSize = 96;
        auto run = [&](int threads) {
            std::vector<uint32_t> pixels(kSize * kSize, kBackground);
            // Every worker keeps its corners and record on its own stack, so no two calls share a
            // record.
            auto part = [&](int first, int end) {
                PointFData corners[4];
                PolygonFData cell = {4, 4, corners, nullptr};
                for (int y = first; y < end; ++y)
                    for (int x = 0; x < kSize - 1; ++x) {
                        // Each cell is a slightly skewed quadrilateral about 1.1 pixels across,
                        // with cells spaced 0.93 and 0.97 apart. Neighbouring cells therefore
                        // overlap, and the cell's index is used as its colour, so a difference in
                        // painting order would change the result.
                        float fx = x * 0.93f + y * 0.05f, fy = y * 0.97f + x * 0.02f;
                        corners[0] = {fx, fy};
                        corners[1] = {fx + 1.1f, fy + 0.03f};
                        corners[2] = {fx + 1.13f, fy + 1.1f};
                        corners[3] = {fx + 0.02f, fy + 1.1f};
                        fill(&cell, reinterpret_cast<uint8_t*>(pixels.data()), kSize, kSize, kSize * 4,
                             static_cast<uint32_t>(y * kSize + x));
                    }
            };
            // Workers take interleaved rows of cells; neighbouring cells of
            // different workers overlap, so paint them in two waves.
            for (int wave = 0; wave < 2; ++wave) {
                std::vector<std::thread> pool;
                for (int t = 0; t < threads; ++t)
                    pool.emplace_back([&, t] {
                        // Cell rows 2 apart are 1.94 pixels apart and never overlap, so rows
                        // painted in the same wave touch different pixels. Each row is painted
                        // left to right by a single worker. Thus the order of writes to any pixel
                        // is the same for 1 and 8 workers: all even rows before all odd rows.
                        for (int y = 2 * t + wave; y < kSize - 1; y += 2 * threads) part(y, y + 1);
                    });
                for (auto& th : pool) th.join();
            }
            return pixels;
        };
        // With one worker, the same wave order paints even rows 0, 2, 4, and so on, then the odd
        // rows, which is the order eight workers reproduce.
        EXPECT_EQ(run(1), run(8));
    }
    EXPECT_HOST_CLEAN(*h);
}

// ---------------------------------------------------------------- drawing

namespace {

// What the Graphics received: each array a polygon method read, with which
// of its elements the plug-in wrote.
struct ArrayLog {
    // Each integer array the host read while a Graphics method ran, with its values and with which
    // elements were written.
    std::vector<kxhost::IntegerArrayContents> arrays;
};

void LogArrays(Host& h, ArrayLog& log) {
    // Installs a reader that copies each array's contents into the log and hands the values to the
    // host. An array the host cannot read returns false and is not logged.
    kxhost::SetIntegerArrayReader(h, [&h, &log](REALarray a, std::vector<int64_t>* out) {
        auto contents = kxhost::IntegerArray(h, a);
        if (!contents) return false;
        log.arrays.push_back(*contents);
        *out = contents->values;
        return true;
    });
}

std::vector<std::string> Methods(Host& h) {
    std::vector<std::string> out;
    // Names each recorded Graphics call by method, adding " entry" when it went through the
    // runtime entry rather than through a declaration.
    for (const auto& c : kxhost::GraphicsCalls(h)) out.push_back(c.method + (c.viaEntry ? " entry" : ""));
    return out;
}

}  // namespace

// New hosts bind the Graphics methods by declaration from the first Graphics;
// old ones (and one without a version) take the runtime entries.
TEST(PolygonFDrawing, PointArraysAndLinesTruncatedTowardZero) {
    struct HostCase {
        double version;
        bool versionEntry;
        bool viaEntry;
    };
    // Versions 2019 and 100 are expected to bind by declaration. Versions 2010.03 and NaN, and a
    // host without a version entry at all, are expected to go through the entries.
    for (HostCase hc : {HostCase{2019.0, true, false}, HostCase{100.0, true, false}, HostCase{2010.03, true, true},
                        HostCase{0.0, false, true}, HostCase{std::nan(""), true, true}}) {
        SCOPED_TRACE(hc.version);
        auto h = MakeHost({"KxLinePolygonF"}, hc.version, hc.versionEntry);
        ArrayLog log;
        LogArrays(*h, log);
        {
            Ref pic(*h, kxhost::NewPicture(*h, 8, 8));
            Ref g(*h, h->Get(pic, "Graphics"));
            // Coordinates are truncated toward zero: (1.9, 2.5) becomes (1, 2) and (-3.7, 4)
            // becomes (-3, 4). Polygon Draw, polygon Fill and LineF Draw all pass these values.
            Ref p = Polygon(*h, {{1.9f, 2.5f}, {-3.7f, 4}});
            Ref three = Polygon(*h, {{0, 0}, {5, 0}, {5, 5}});
            Ref one = Polygon(*h, {{1, 1}});
            Ref l = Line(*h, 1.9f, 2.5f, -3.7f, 4);
            h->Call(p, "Draw(g as Graphics)", g.get());
            h->Call(p, "Fill(g as Graphics)", g.get());
            h->Call(l, "Draw(g as Graphics)", g.get());
            // DrawPath draws one line per pair of consecutive corners and does not close the
            // shape. Three corners give (0,0)-(5,0) and (5,0)-(5,5), and a single corner draws no
            // line, which is why five calls are expected in all.
            h->Call(three, "DrawPath(g as Graphics)", g.get());
            h->Call(one, "DrawPath(g as Graphics)", g.get());
            const std::string e = hc.viaEntry ? " entry" : "";
            EXPECT_EQ(Methods(*h), (std::vector<std::string>{"DrawPolygon" + e, "FillPolygon" + e, "DrawLine" + e,
                                                             "DrawLine" + e, "DrawLine" + e}));
            auto calls = kxhost::GraphicsCalls(*h);
            ASSERT_EQ(calls.size(), 5u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].args, (std::vector<int64_t>{1, 2, -3, 4}));
            EXPECT_EQ(calls[3].args, (std::vector<int64_t>{0, 0, 5, 0}));
            EXPECT_EQ(calls[4].args, (std::vector<int64_t>{5, 0, 5, 5}));
            // Only Draw and Fill pass an array; DrawPath and LineF Draw pass plain coordinates.
            ASSERT_EQ(log.arrays.size(), 2u);
            for (const auto& a : log.arrays) {
                EXPECT_EQ(a.values.size(), 5u);  // upper bound 2 x corners
                // With two corners the array holds four coordinates at elements 1 to 4; element 0
                // is never written.
                EXPECT_EQ(a.written, (std::vector<bool>{false, true, true, true, true}));
            }
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

TEST(PolygonFDrawing, BoundOnceThenReusedForEveryGraphics) {
    auto h = MakeHost({"KxLinePolygonF"});
    {
        Ref pic(*h, kxhost::NewPicture(*h, 12, 12));
        Ref g(*h, h->Get(pic, "Graphics"));
        Ref g2(*h, h->Get(pic, "Graphics"));
        Ref p = Polygon(*h, {{2, 2}, {9, 2}, {9, 9}, {2, 9}});
        // With a nil Graphics nothing is drawn, so only the two calls below are recorded.
        h->Call(p, "Fill(g as Graphics)", nullptr);  // nothing to bind from, nothing drawn
        h->Call(p, "Fill(g as Graphics)", g.get());
        h->Call(p, "Fill(g as Graphics)", g2.get());
        auto calls = kxhost::GraphicsCalls(*h);
        ASSERT_EQ(calls.size(), 2u);
        // Each call goes to the Graphics it was given, even after the first Graphics has been used
        // for binding.
        EXPECT_EQ(calls[0].graphics, g.get());
        EXPECT_EQ(calls[1].graphics, g2.get());
        // The fill reaches the picture.
        EXPECT_EQ(kxhost::PicturePixel(*h, pic, 5, 5)[3], 255);
        // Channel 3 must be 255 and channel 0 must be 0 at (5,5), inside the filled square.
        EXPECT_EQ(kxhost::PicturePixel(*h, pic, 5, 5)[0], 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

// Coordinates beyond the Integer's range, and NaN, are clamped before they
// become Integers; without "PluginIntegerArraySetProc" the older entry stores.
TEST(PolygonFDrawing, UnrepresentableCoordinatesAndTheOlderArrayEntry) {
    kxhost::HostOptions options;
    // Removing this entry makes the library store array elements through its older entry. The
    // logged values must come out the same.
    options.withoutEntries = {"PluginIntegerArraySetProc"};
    auto h = std::make_unique<Host>(options);
    ASSERT_TRUE(h->Load("KxLinePolygonF"));
    {
        Ref pic(*h, kxhost::NewPicture(*h, 8, 8));
        Ref g(*h, h->Get(pic, "Graphics"));
        // NaN becomes 0, and 1e30 and 9.3e18 (above 2^63) clamp to INT64_MAX. -Infinity and -1e19
        // clamp to INT64_MIN, and -0.9 truncates to 0.
        Ref p = Polygon(*h, {{kNaN, 1e30f}, {-kInf, -1e19f}, {9.3e18f, -0.9f}});
        h->Call(p, "Draw(g as Graphics)", g.get());
        Ref l = Line(*h, kInf, -kNaN, -3e38f, 2.99f);
        h->Call(l, "Draw(g as Graphics)", g.get());
        auto calls = kxhost::GraphicsCalls(*h);
        ASSERT_EQ(calls.size(), 2u);
        // The array values follow the corners in order as x, y pairs.
        EXPECT_EQ(calls[0].args, (std::vector<int64_t>{0, INT64_MAX, INT64_MIN, INT64_MIN, INT64_MAX, 0}));
        // For the line, Infinity clamps to INT64_MAX, -NaN becomes 0, -3e38 clamps to INT64_MIN,
        // and 2.99 truncates to 2.
        EXPECT_EQ(calls[1].args, (std::vector<int64_t>{INT64_MAX, 0, INT64_MIN, 2}));
    }
    EXPECT_HOST_CLEAN(*h);
}

// ---------------------------------------------------------------- with PointF and RectF

namespace {

// Builds a PointF through the host's two-Single constructor.
Ref PointF(Host& h, float x, float y) {
    return Ref(h, h.Construct("PointF", "Constructor(x as Single,y as Single)", x, y));
}

// Reads a PointF's stored coordinates straight from its record, bypassing the host.
Corner XY(Host& h, REALobject p) {
    const PointFData* d = h.DataAs<PointFData>(p, "PointF");
    return {d->x, d->y};
}

// Reads a RectF's edges from its record, in Left, Top, Right, Bottom order.
std::vector<float> Edges(Host& h, REALobject r) {
    const RectFData* d = h.DataAs<RectFData>(r, "RectF");
    return {d->Left, d->Top, d->Right, d->Bottom};
}

}  // namespace

TEST(PolygonFWithPointRectF, PointsAndRectangles) {
    auto h = MakeHost({"KxPointRectF", "KxLinePolygonF"});
    {
        // The rectangle's edges as they stand, not ordered.
        Ref r(*h, h->Construct("RectF", "Constructor()"));
        *h->DataAs<RectFData>(r, "RectF") = {10, 20, 0, 5};
        // The corners follow the edges as stored, whatever their order: (Left, Top), (Right, Top),
        // (Right, Bottom), (Left, Bottom). Here Left 10 exceeds Right 0.
        Ref fromRect(*h, h->Construct("PolygonF", "Constructor(r as RectF)", r.get()));
        ExpectCorners(*h, fromRect, {{10, 20}, {0, 20}, {0, 5}, {10, 5}}, 0, "from a rectangle");

        // Add(pt) appends the point's coordinates, and Offset(pt) adds them to every corner.
        Ref p = Polygon(*h, {{0, 0}});
        h->Call(p, "Add(pt as PointF)", PointF(*h, 10, 0).get());
        h->Call(p, "Offset(pt as PointF)", PointF(*h, 2, 3).get());
        ExpectCorners(*h, p, {{2, 3}, {12, 3}}, 0, "offset by a point");
        // The PointF overload follows the same half-open rule, so corner (10,10) is inside, and a
        // nil point is not contained.
        EXPECT_TRUE(
            h->Call(Polygon(*h, kSquare), "Contains(pt as PointF) as Boolean", PointF(*h, 10, 10).get()).Boolean());
        EXPECT_FALSE(h->Call(Polygon(*h, kSquare), "Contains(pt as PointF) as Boolean", nullptr).Boolean());

        Ref one = Polygon(*h, {{1, 0}});
        // The point (1,0) turns 90 degrees about the origin to x ≈ 0 and y exactly 1.
        h->Call(one, "Rotate(angle as Single,rotateAroundPoint as PointF)", 90.0f, PointF(*h, 0, 0).get());
        Corner c = CornersOf(*h, one)[0];
        EXPECT_NEAR(c.x, 0, 1e-7);
        EXPECT_EQ(c.y, 1.0f);
        // With a nil pivot the call changes nothing.
        h->Call(one, "Rotate(angle as Single,rotateAroundPoint as PointF)", 90.0f, nullptr);
        EXPECT_EQ(CornersOf(*h, one)[0].y, 1.0f);

        // The bounds are the smallest and largest corner coordinates: Left -2, Top -1, Right 5,
        // Bottom 7. An empty polygon gives four zeros.
        Ref bounds(*h, h->Call(Polygon(*h, {{5, -1}, {-2, 7}, {3, 3}}), "Bounds() as RectF"));
        EXPECT_EQ(Edges(*h, bounds), (std::vector<float>{-2, -1, 5, 7}));
        Ref emptyBounds(*h, h->Call(Polygon(*h, {}), "Bounds() as RectF"));
        EXPECT_EQ(Edges(*h, emptyBounds), (std::vector<float>{0, 0, 0, 0}));

        Ref offset = PointF(*h, 1, 1);
        Ref pair = Polygon(*h, {{5, 6}, {7, 9}});
        // VecNorm returns a copy with every corner shifted so that corner 1 sits at the origin.
        // The shift, the negated first corner (-5,-6), is written into the PointF passed in.
        Ref norm(*h, h->Call(pair, "VecNorm(outOffSet as PointF) as PolygonF", offset.get()));
        ExpectCorners(*h, norm, {{0, 0}, {2, 3}}, 0, "normalised");
        EXPECT_EQ(XY(*h, offset).x, -5.0f);
        EXPECT_EQ(XY(*h, offset).y, -6.0f);
        // A nil offset point is allowed; the copy is normalised just the same.
        Ref norm2(*h, h->Call(pair, "VecNorm(outOffSet as PointF) as PolygonF", nullptr));
        ExpectCorners(*h, norm2, {{0, 0}, {2, 3}}, 0, "normalised without an offset");
        // Both VecNorm calls left their source polygon unchanged.
        ExpectCorners(*h, pair, {{5, 6}, {7, 9}}, 0, "source of the copies");

        struct CentroidCase {
            Corners corners;
            float x, y;
        };
        // The centroid does not depend on the corner order. It follows the square when shifted, to
        // (-15, 5).
        for (const CentroidCase& cc : {CentroidCase{kSquare, 5, 5}, CentroidCase{kSquareReversed, 5, 5},
                                       CentroidCase{{{-20, 0}, {-10, 0}, {-10, 10}, {-20, 10}}, -15, 5}}) {
            Ref centre(*h, h->Call(Polygon(*h, cc.corners), "FindCentroid() as PointF"));
            EXPECT_EQ(XY(*h, centre).x, cc.x);
            EXPECT_EQ(XY(*h, centre).y, cc.y);
        }
        // Two corners enclose no area, so both centroid coordinates come out NaN.
        Ref none(*h, h->Call(Polygon(*h, {{0, 0}, {10, 10}}), "FindCentroid() as PointF"));
        EXPECT_TRUE(std::isnan(XY(*h, none).x) && std::isnan(XY(*h, none).y));
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(LineFWithPointRectF, PointsInAndOut) {
    auto h = MakeHost({"KxPointRectF", "KxLinePolygonF"});
    {
        // The line takes its end points from the two PointF arguments.
        Ref l(*h, h->Construct("LineF", "Constructor(pt1 as PointF,pt2 as PointF)", PointF(*h, 1, 2).get(),
                               PointF(*h, 3, 4).get()));
        LineValues v = ValuesOf(*h, l);
        EXPECT_EQ((std::vector<float>{v.x1, v.y1, v.x2, v.y2}), (std::vector<float>{1, 2, 3, 4}));
        // A nil second point leaves every coordinate 0, the first point's included.
        Ref half(*h,
                 h->Construct("LineF", "Constructor(pt1 as PointF,pt2 as PointF)", PointF(*h, 1, 2).get(), nullptr));
        v = ValuesOf(*h, half);
        EXPECT_EQ((std::vector<float>{v.x1, v.y1, v.x2, v.y2}), (std::vector<float>{0, 0, 0, 0}));

        // GetCenter returns the midpoint of (0,0) and (10,4).
        Ref centre(*h, h->Call(Line(*h, 0, 0, 10, 4), "GetCenter() as PointF"));
        EXPECT_EQ(XY(*h, centre).x, 5.0f);
        EXPECT_EQ(XY(*h, centre).y, 2.0f);

        struct Case {
            LineValues a, b;
            bool hits;
            Corner at;
        };
        // The crossing point is written into `at` only on a hit. On a miss it keeps its (-1,-1).
        // The touching cases follow the negative-side rule of SegmentTest.
        for (const Case& c :
             {Case{{0, 0, 10, 10}, {0, 10, 10, 0}, true, {5, 5}}, Case{{0, 0, 10, 0}, {5, 0, 5, -5}, true, {5, 0}},
              Case{{0, 0, 10, 0}, {5, 0, 5, 5}, false, {-1, -1}}}) {
            Ref at = PointF(*h, -1, -1);
            Ref a = Line(*h, c.a.x1, c.a.y1, c.a.x2, c.a.y2);
            Ref b = Line(*h, c.b.x1, c.b.y1, c.b.x2, c.b.y2);
            EXPECT_EQ(h->Call(a, "Intersects(ln as LineF,pt as PointF) as Boolean", b.get(), at.get()).Boolean(),
                      c.hits);
            EXPECT_EQ(XY(*h, at).x, c.at.x);
            EXPECT_EQ(XY(*h, at).y, c.at.y);
            // A nil point is allowed and does not change the answer.
            EXPECT_EQ(h->Call(a, "Intersects(ln as LineF,pt as PointF) as Boolean", b.get(), nullptr).Boolean(),
                      c.hits);
        }

        Ref turn = Line(*h, 1, 0, 2, 0);
        // Both ends turn 90 degrees about the origin, (1,0) to (0,1) and (2,0) to (0,2). A nil
        // pivot then leaves the line unchanged.
        h->Call(turn, "Rotate(angle as Single,rotateAroundPoint as PointF)", 90.0f, PointF(*h, 0, 0).get());
        v = ValuesOf(*h, turn);
        EXPECT_NEAR(v.x1, 0, 1e-6);
        EXPECT_NEAR(v.y1, 1, 1e-6);
        EXPECT_NEAR(v.x2, 0, 1e-6);
        EXPECT_NEAR(v.y2, 2, 1e-6);
        h->Call(turn, "Rotate(angle as Single,rotateAroundPoint as PointF)", 90.0f, nullptr);
        EXPECT_NEAR(ValuesOf(*h, turn).y2, 2, 1e-6);

        Ref zoned = Line(*h, 300, 300, 400, 300);
        // The PointF overload gives the same answer as the Single overload for the point on the
        // line, and a nil point is not contained.
        EXPECT_TRUE(h->Call(zoned, "Contains(pt as PointF,zone as Single) as Boolean", PointF(*h, 350, 300).get(), 2.0f)
                        .Boolean());
        EXPECT_FALSE(h->Call(zoned, "Contains(pt as PointF,zone as Single) as Boolean", nullptr, 2.0f).Boolean());
    }
    EXPECT_HOST_CLEAN(*h);
}
