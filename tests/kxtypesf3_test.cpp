// VectorF_3D through the host, as Xojo code calls it.
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string_view>

#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::MakeHost;

namespace {

using V3 = std::array<float, 3>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Built through the three-Single constructor, so each test starts from exact components.
Ref NewVector(Host& h, V3 v) {
    return Ref(h, h.Construct("VectorF_3D", "Constructor(x as Single,y as Single,z as Single)", v[0], v[1], v[2]));
}

// Singles are read as Real and narrowed back; float to double and back is exact.
V3 Components(Host& h, REALobject v) {
    return {static_cast<float>(h.Get(v, "x").Real()), static_cast<float>(h.Get(v, "y").Real()),
            static_cast<float>(h.Get(v, "z").Real())};
}

float Single(const kxhost::Value& v) { return static_cast<float>(v.Real()); }

// Bit-exact: tells 0 from -0 and matches NaN with NaN.
bool Same(float a, float b) {
    // NaN is checked first because NaNs can differ in sign and payload bits; the bit comparison
    // then tells 0 from -0.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

::testing::AssertionResult SameVector(const V3& actual, const V3& expected) {
    for (int i = 0; i < 3; ++i)
        if (!Same(actual[i], expected[i]))
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(VectorF3D, RegistersWithoutGateConsoleSafe) {
    // The class registers at every version tried, NaN included, and whether the third MakeHost
    // argument is false or true.
    for (auto [version, entry] : {std::pair{0.0, false}, std::pair{5.0, true}, std::pair{2019.0, true},
                                  std::pair{std::numeric_limits<double>::quiet_NaN(), true}}) {
        auto h = MakeHost({"KxTypesF3"}, version, entry);
        EXPECT_EQ(h->Registrations("KxTypesF3"), (std::vector<std::string>{"class VectorF_3D"})) << version;
    }
    auto h = MakeHost({"KxTypesF3"});
    const kxhost::ClassInfo* c = h->FindClass("VectorF_3D");
    ASSERT_TRUE(c);
    // Class version 13, flags 4, and 12 bytes of data, room for three four-byte Singles.
    EXPECT_EQ(c->def->version, 13u);
    EXPECT_EQ(c->def->mFlags, 4u);
    EXPECT_EQ(c->def->dataSize, 12u);
    std::vector<std::string> decls, props;
    for (const auto& m : c->methods) {
        decls.push_back(m.def->declaration);
        // Every method and every property is checked for flag 4, one by one.
        EXPECT_EQ(m.def->mFlags, 4u) << m.def->declaration;
    }
    for (const auto& p : c->properties) {
        props.push_back(std::string(p.def->name) + " as " + p.def->type);
        EXPECT_EQ(p.def->flags, 4u) << p.def->name;
    }
    EXPECT_EQ(props, (std::vector<std::string>{"x as Single", "y as Single", "z as Single", "Clone as VectorF_3D"}));
    // Order and spelling are compared exactly, including the space after the comma in Clamp and
    // the name Yew.
    EXPECT_EQ(decls, (std::vector<std::string>{
                         "Constructor()",
                         "Constructor(x as Single,y as Single,z as Single)",
                         "Abs()",
                         "Clamp(minimum as Single, maximum as Single)",
                         "Set(x as Single,y as Single,z as Single)",
                         "Scale(factor as Single)",
                         "Operator_Add(rval as VectorF_3D) as VectorF_3D",
                         "Operator_Subtract(rval as VectorF_3D) as VectorF_3D",
                         "Operator_Multiply(rval as VectorF_3D) as VectorF_3D",
                         "Operator_Multiply(rval as Single) as VectorF_3D",
                         "Operator_Divide(rval as VectorF_3D) as VectorF_3D",
                         "Operator_Negate() as VectorF_3D",
                         "Angle(v as VectorF_3D) as Single",
                         "Equal(v as VectorF_3D) as Boolean",
                         "Length() as Single",
                         "Normalize()",
                         "Distance(v as VectorF_3D) as Single",
                         "Operator_Compare(rval as VectorF_3D) as Integer",
                         "Pitch() as Single",
                         "Yew() as Single",
                         "Roll() as Single",
                     }));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, OperatorsMakeNewVectorsAndLeaveOperandsAlone) {
    struct Case {
        const char* declaration;
        V3 a, b;  // b unused by the one-operand forms
        V3 result;
    };
    // Each operator works component by component with float rules, so dividing 1, -2, 0 by zeros
    // gives inf, -inf and NaN, and negating 0 gives -0, which Same tells apart.
    const Case cases[] = {
        {"Operator_Add(rval as VectorF_3D) as VectorF_3D", {1, 2, 3}, {0.5f, -2, 1e30f}, {1.5f, 0, 1e30f}},
        {"Operator_Subtract(rval as VectorF_3D) as VectorF_3D", {1, 2, 3}, {4, -6, 3}, {-3, 8, 0}},
        {"Operator_Multiply(rval as VectorF_3D) as VectorF_3D", {1, 2, 3}, {4, 5, 6}, {4, 10, 18}},
        {"Operator_Divide(rval as VectorF_3D) as VectorF_3D", {1, -2, 0}, {0, 0, 0}, {kInf, -kInf, kNaN}},
        {"Operator_Divide(rval as VectorF_3D) as VectorF_3D", {1, 9, 3}, {4, 3, -0.5f}, {0.25f, 3, -6}},
        {"Operator_Negate() as VectorF_3D", {0, 1, -1}, {}, {-0.0f, -1, 1}},
    };
    auto h = MakeHost({"KxTypesF3"});
    for (const Case& c : cases) {
        Ref a = NewVector(*h, c.a);
        Ref b = NewVector(*h, c.b);
        // The one-operand form is recognised by the empty parentheses in its declaration.
        bool unary = std::string_view(c.declaration).find("()") != std::string_view::npos;
        Ref r(*h, unary ? h->Call(a, c.declaration) : h->Call(a, c.declaration, b.get()));
        ASSERT_TRUE(r) << c.declaration;
        EXPECT_TRUE(h->IsA(r, "VectorF_3D"));
        // Results are new objects; the next checks show neither operand changed.
        EXPECT_NE(r.get(), a.get());
        EXPECT_TRUE(SameVector(Components(*h, r), c.result)) << c.declaration;
        EXPECT_TRUE(SameVector(Components(*h, a), c.a)) << c.declaration;
        EXPECT_TRUE(SameVector(Components(*h, b), c.b)) << c.declaration;
    }
    Ref a = NewVector(*h, {1, -2, 3});
    // Scalar multiply: (1, -2, 3) * 2.5 = (2.5, -5, 7.5).
    Ref scaled(*h, h->Call(a, "Operator_Multiply(rval as Single) as VectorF_3D", 2.5f));
    EXPECT_TRUE(SameVector(Components(*h, scaled), {2.5f, -5, 7.5f}));
    // Clone is read as a property and yields a separate object equal to a.
    Ref clone(*h, h->Get(a, "Clone"));
    EXPECT_NE(clone.get(), a.get());
    EXPECT_TRUE(h->Call(a, "Equal(v as VectorF_3D) as Boolean", clone.get()).Boolean());
    // Scaling the clone leaves a unchanged, so the clone has its own components.
    h->Call(clone, "Scale(factor as Single)", 2.0f);
    EXPECT_TRUE(SameVector(Components(*h, a), {1, -2, 3}));
    for (Ref* r : {&a, &scaled, &clone}) r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, InPlaceChanges) {
    struct Case {
        const char* what;
        V3 start;
        std::function<void(Host&, REALobject)> change;
        V3 result;
    };
    // Clamp compares with the minimum first: with minimum 1 and maximum 0, 0.5 becomes 1, 2 is not
    // below 1 but is above 0 so becomes 0, and -1 becomes 1. Normalize divides (3, 0, 4) by length
    // 5 and turns a zero vector into NaNs, and Constructor() resets the components to zero.
    const Case cases[] = {
        {"Abs", {-0.0f, -2, 3}, [](Host& h, REALobject v) { h.Call(v, "Abs()"); }, {0, 2, 3}},
        {"Abs keeps NaN", {-kNaN, -kInf, 1}, [](Host& h, REALobject v) { h.Call(v, "Abs()"); }, {kNaN, kInf, 1}},
        {"Clamp", {-2, 0.5f, 3},
         [](Host& h, REALobject v) { h.Call(v, "Clamp(minimum as Single, maximum as Single)", 0.0f, 1.0f); },
         {0, 0.5f, 1}},
        {"Clamp tests the minimum first", {0.5f, 2, -1},
         [](Host& h, REALobject v) { h.Call(v, "Clamp(minimum as Single, maximum as Single)", 1.0f, 0.0f); },
         {1, 0, 1}},
        {"Scale", {1, -2, 0.5f}, [](Host& h, REALobject v) { h.Call(v, "Scale(factor as Single)", -4.0f); },
         {-4, 8, -2}},
        {"Normalize", {3, 0, 4}, [](Host& h, REALobject v) { h.Call(v, "Normalize()"); }, {0.6f, 0, 0.8f}},
        {"Normalize zero", {0, 0, 0}, [](Host& h, REALobject v) { h.Call(v, "Normalize()"); }, {kNaN, kNaN, kNaN}},
        {"Set", {1, 2, 3},
         [](Host& h, REALobject v) { h.Call(v, "Set(x as Single,y as Single,z as Single)", 7.0f, -8.0f, 0.25f); },
         {7, -8, 0.25f}},
        {"Constructor()", {1, 2, 3}, [](Host& h, REALobject v) { h.Call(v, "Constructor()"); }, {0, 0, 0}},
    };
    auto h = MakeHost({"KxTypesF3"});
    for (const Case& c : cases) {
        Ref v = NewVector(*h, c.start);
        // Each change alters v itself, and the result is read back from that same object.
        c.change(*h, v);
        EXPECT_TRUE(SameVector(Components(*h, v), c.result)) << c.what;
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, LengthDistanceAndAngle) {
    auto h = MakeHost({"KxTypesF3"});
    Ref a = NewVector(*h, {1, 2, 3});
    Ref b = NewVector(*h, {4, 6, 3});
    // (4, 6, 3) - (1, 2, 3) = (3, 4, 0), so the distance is 5.
    EXPECT_EQ(Single(h->Call(a, "Distance(v as VectorF_3D) as Single", b.get())), 5.0f);
    Ref c = NewVector(*h, {2, 2, 1});
    // sqrt(4 + 4 + 1) = 3.
    EXPECT_EQ(Single(h->Call(c, "Length() as Single")), 3.0f);

    struct Case {
        V3 a, b;
        float angle;
    };
    // Equal inputs need not give 0: (2, 2, 1) does, but (1, 1, 0) gives NaN; a zero operand also
    // gives NaN.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, static_cast<float>(std::numbers::pi / 2)},
        {{2, 2, 1}, {2, 2, 1}, 0.0f},
        // The Single quotient rounds to just above 1.
        {{1, 1, 0}, {1, 1, 0}, kNaN},
        {{0, 0, 0}, {1, 0, 0}, kNaN},
        {{1, 0, 0}, {-3, 0, 0}, static_cast<float>(std::numbers::pi)},
    };
    for (const Case& k : cases) {
        Ref x = NewVector(*h, k.a);
        Ref y = NewVector(*h, k.b);
        // Same lets the NaN expectations match.
        EXPECT_TRUE(Same(Single(h->Call(x, "Angle(v as VectorF_3D) as Single", y.get())), k.angle))
            << k.a[0] << "," << k.a[1] << "," << k.a[2];
    }
    for (Ref* r : {&a, &b, &c}) r->Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, DirectionAngles) {
    struct Case {
        const char* declaration;
        V3 v;
        float degrees;
    };
    const char* pitch = "Pitch() as Single";
    const char* yew = "Yew() as Single";
    const char* roll = "Roll() as Single";
    // Results are in degrees: Pitch is 90 along x and 45 for (1, 1, 0); Yew is 90 along z and 0 in
    // the xy plane; Roll of (3, 4, 0) is atan(4 / 3), about 53.13; Pitch and Roll of the zero
    // vector are NaN.
    const Case cases[] = {
        {pitch, {1, 0, 0}, 90}, {pitch, {-1, 0, 0}, -90}, {pitch, {1, 1, 0}, 45}, {pitch, {0, 3, 4}, 0},
        {pitch, {0, 0, 0}, kNaN}, {yew, {0, 0, 1}, 90},  {yew, {1, 0, 1}, 45},    {yew, {3, 4, 0}, 0},
        {roll, {0, 2, 0}, 90},   {roll, {3, 4, 0}, static_cast<float>(std::atan(4.0 / 3.0) * 180.0 / std::numbers::pi)},
        {roll, {0, 0, 0}, kNaN}, {roll, {0, -5, 0}, -90},
    };
    auto h = MakeHost({"KxTypesF3"});
    for (const Case& c : cases) {
        Ref v = NewVector(*h, c.v);
        EXPECT_TRUE(Same(Single(h->Call(v, c.declaration)), c.degrees))
            << c.declaration << " of " << c.v[0] << "," << c.v[1] << "," << c.v[2];
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, CompareIsTolerantEqualIsExact) {
    struct Case {
        V3 a, b;
        int64_t compare;
        bool equal;
    };
    // Compare treats components within 1e-6 as equal, a difference of exactly 1e-6 included, and
    // checks x, then y, then z, while Equal needs exact equality. A NaN component never decides,
    // so the next component decides instead; with no deciding component, fully equal vectors give
    // 0, but a NaN present gives 1. Equal is False for any NaN, even NaN against NaN.
    const Case cases[] = {
        {{0, 2, 3}, {5e-7f, 2, 3}, 0, false},
        {{0, 2, 3}, {1e-6f, 2, 3}, 0, false},  // a difference of exactly the tolerance
        {{0, 2, 3}, {2e-6f, 2, 3}, -1, false},
        {{2e-6f, 2, 3}, {0, 2, 3}, 1, false},
        {{0, 2, 3}, {0, 2.5f, 0}, -1, false},  // y decides before z
        {{0, 2, 4}, {0, 2, 3}, 1, false},
        {{0, 2, 3}, {0, 2, 3}, 0, true},
        {{0, 2, kNaN}, {0, 2, 3}, 1, false},
        {{kNaN, 1, 0}, {0, 2, 0}, -1, false},  // a NaN x passes on to y
        {{kNaN, 2, 3}, {kNaN, 2, 3}, 1, false},
        // z within the tolerance does not decide, though it is the smaller.
        {{kNaN, 2, 3}, {0, 2, 3.0000002f}, 1, false},
        {{1, kNaN, -5e-7f}, {1, 2, 0}, 1, false},
    };
    auto h = MakeHost({"KxTypesF3"});
    for (const Case& c : cases) {
        Ref a = NewVector(*h, c.a);
        Ref b = NewVector(*h, c.b);
        EXPECT_EQ(h->Call(a, "Operator_Compare(rval as VectorF_3D) as Integer", b.get()).Integer(), c.compare)
            << c.a[0] << "," << c.a[1] << "," << c.a[2];
        EXPECT_EQ(h->Call(a, "Equal(v as VectorF_3D) as Boolean", b.get()).Boolean(), c.equal)
            << c.a[0] << "," << c.a[1] << "," << c.a[2];
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(VectorF3D, NilArgumentsReadNothing) {
    auto h = MakeHost({"KxTypesF3"});
    Ref v = NewVector(*h, {1, 2, 3});
    for (const char* op : {"Operator_Add(rval as VectorF_3D) as VectorF_3D",
                           "Operator_Subtract(rval as VectorF_3D) as VectorF_3D",
                           "Operator_Multiply(rval as VectorF_3D) as VectorF_3D",
                           "Operator_Divide(rval as VectorF_3D) as VectorF_3D"})
        EXPECT_TRUE(h->Call(v, op, nullptr).IsNil()) << op;
    // With a nil operand, Angle and Distance give NaN, Equal gives False and Compare gives 1.
    EXPECT_TRUE(std::isnan(Single(h->Call(v, "Angle(v as VectorF_3D) as Single", nullptr))));
    EXPECT_TRUE(std::isnan(Single(h->Call(v, "Distance(v as VectorF_3D) as Single", nullptr))));
    EXPECT_FALSE(h->Call(v, "Equal(v as VectorF_3D) as Boolean", nullptr).Boolean());
    EXPECT_EQ(h->Call(v, "Operator_Compare(rval as VectorF_3D) as Integer", nullptr).Integer(), 1);
    // None of the nil calls changed v's components.
    EXPECT_TRUE(SameVector(Components(*h, v), {1, 2, 3}));
    v.Reset();
    EXPECT_HOST_CLEAN(*h);
}
