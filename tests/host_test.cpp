// The stand-in host itself: declarations, loading, objects and accounting.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "host/arrays.h"
#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::ParseDeclaration;

// Parameter counts include defaulted, ByRef, assigns and array parameters. A declaration with no
// result 'as' has an empty return type.
TEST(Declarations, ParseTheFormsPlugInsRegister) {
    struct Case {
        const char* text;
        const char* name;
        size_t params;
        const char* returnType;
    };
    const Case cases[] = {
        {"Apply(source as Picture) as Picture", "Apply", 1, "Picture"},
        {"Constructor()", "Constructor", 0, ""},
        {"Mask(assigns newMask as Picture)", "Mask", 1, ""},
        {"Operator_Convert() As Ptr", "Operator_Convert", 0, "Ptr"},
        {"DrawPolygon(point() as Integer)", "DrawPolygon", 1, ""},
        {"ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture", "ToPicture", 2,
         "Picture"},
        {"Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat "
         "as RawBitmap.RawBitmapFormat)",
         "Constructor", 5, ""},
        {"OnProgress(value as UInt64,total as UInt64,extraInfo as UInt64,ByRef cancel as Boolean)", "OnProgress", 4,
         ""},
    };
    // why receives the parser's reason, which is shown when a case fails to parse.
    for (const Case& c : cases) {
        std::string why;
        auto d = ParseDeclaration(c.text, &why);
        ASSERT_TRUE(d) << c.text << ": " << why;
        EXPECT_EQ(d->name, c.name);
        EXPECT_EQ(d->params.size(), c.params) << c.text;
        EXPECT_EQ(d->returnType, c.returnType) << c.text;
    }
    // Flags are kept per parameter: ByRef on the second, and the default text true on the third.
    auto d = ParseDeclaration("Compare(p1 as Picture, ByRef n as Integer, f as Boolean = true) as Picture");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->params[1].byRef);
    EXPECT_EQ(d->params[2].defaultValue, "true");
    // assigns marks the value parameter of a setter form, and point() marks an array parameter.
    EXPECT_TRUE(ParseDeclaration("Mask(assigns newMask as Picture)")->params[0].assigns);
    EXPECT_TRUE(ParseDeclaration("DrawPolygon(point() as Integer)")->params[0].array);

    // Each of these is refused: a missing 'as', an unclosed list, a missing type, no name, a
    // trailing comma, a dangling or missing result 'as', and assigns before the last parameter.
    for (const char* bad : {"Apply(source Picture) as Picture", "Apply(source as Picture", "Apply(source as) as X",
                            "(x as Integer)", "Apply(a as Integer,) as Integer", "Apply() as", "Apply() Picture",
                            "Set(assigns v as Integer, x as Integer)"}) {
        EXPECT_FALSE(ParseDeclaration(bad)) << bad;
    }
}

TEST(Declarations, XojoIntegerConstants) {
    // &h marks hexadecimal, so &hFF is 255.
    EXPECT_EQ(kxhost::ParseXojoInteger("-1"), -1);
    EXPECT_EQ(kxhost::ParseXojoInteger("&h3"), 3);
    EXPECT_EQ(kxhost::ParseXojoInteger("&hFF"), 255);
    EXPECT_EQ(kxhost::ParseXojoInteger("20"), 20);
    // An unknown prefix or trailing characters give no value.
    EXPECT_FALSE(kxhost::ParseXojoInteger("&q1"));
    EXPECT_FALSE(kxhost::ParseXojoInteger("1x"));
    // The most negative Integer parses, though its digits without the sign would not fit.
    EXPECT_EQ(kxhost::ParseXojoInteger("-9223372036854775808"), INT64_MIN);
    // Sixteen hex F digits fill all 64 bits and read as -1.
    EXPECT_EQ(kxhost::ParseXojoInteger("&hFFFFFFFFFFFFFFFF"), -1);
    // Out of range or with a second sign: no value rather than a wrapped one.
    for (const char* bad : {"99999999999999999999", "--1", "-+1", "&h-1", "&h+1", "-"})
        EXPECT_FALSE(kxhost::ParseXojoInteger(bad)) << bad;
}

namespace {

// One Counter is the data block of each test class, so a TestDerived instance holds two.
struct Counter {
    int64_t value;
};

// Callbacks get only the object, so the class definitions and the event log are globals. SetUp
// points gEvents at the current fixture.
REALclassDefinition gBaseClass;
REALclassDefinition gDerivedClass;
std::vector<std::string>* gEvents;

void BaseConstructor(REALobject o) {
    gEvents->push_back("base+");
    // The base constructor sets its own Counter to 7, which the layout test reads back.
    ClassData<Counter>(o, &gBaseClass)->value = 7;
}
void BaseDestructor(REALobject) { gEvents->push_back("base-"); }
void DerivedConstructor(REALobject) { gEvents->push_back("derived+"); }
void DerivedDestructor(REALobject) { gEvents->push_back("derived-"); }
// With Value 5, x 20 gives 2 × 20 + 5 = 45 and x 1 gives 7, which shows that Value lives in the
// derived Counter.
RBInteger DerivedTwice(REALobject o, RBInteger x) {
    return x * 2 + ClassData<Counter>(o, &gDerivedClass)->value;
}
// 3.0 / 2 + 0.25 = 1.75.
float DerivedHalf(REALobject, float x, double y) { return x / 2 + static_cast<float>(y); }

const REALmethodDefinition kDerivedMethods[] = {
    {(REALproc)DerivedTwice, nullptr, "Twice(x as Integer) as Integer", 0, 0, nullptr},
    {(REALproc)DerivedHalf, nullptr, "Half(x as Single, y as Double) as Single", 0, 0, nullptr},
};

// Value is served by the standard getter and setter, and the Twice results show it reaches the
// derived class's Counter.
const REALproperty kDerivedProperties[] = {
    {nullptr, "Value", "Integer", 0, REALstandardGetter, REALstandardSetter, 0, nullptr, 0, nullptr, 0, nullptr},
};

// One method names the unknown type Integr and one has a parameter missing its 'as', for the
// declaration check.
const REALmethodDefinition kBadMethods[] = {
    {(REALproc)DerivedTwice, nullptr, "Twice(x as Integr) as Integer", 0, 0, nullptr},
    {(REALproc)DerivedTwice, nullptr, "Twice(x Integer) as Integer", 0, 0, nullptr},
};

}  // namespace

class HostObjects : public ::testing::Test {
   protected:
    // Both definitions are rebuilt before each test because the host writes into them, as
    // forSystemUse shows.
    void SetUp() override {
        gEvents = &events;
        gBaseClass = {.version = kCurrentREALControlVersion,
                      .name = "TestBase",
                      .dataSize = sizeof(Counter),
                      .constructor = (REALproc)BaseConstructor,
                      .destructor = (REALproc)BaseDestructor};
        gDerivedClass = {.version = kCurrentREALControlVersion,
                         .name = "TestDerived",
                         .superName = "TestBase",
                         .dataSize = sizeof(Counter),
                         .constructor = (REALproc)DerivedConstructor,
                         .destructor = (REALproc)DerivedDestructor,
                         .properties = kDerivedProperties,
                         .propertyCount = 1,
                         .methods = kDerivedMethods,
                         .methodCount = 2};
    }
    std::vector<std::string> events;
};

TEST_F(HostObjects, SuperclassDataPrecedesSubclassDataWhicheverRegistersFirst) {
    Host h;
    // The class is registered ahead of its superclass, yet the layout still puts the base data
    // first.
    h.RegisterClassFromPlugin(&gDerivedClass);  // superclass not known yet
    h.RegisterClassFromPlugin(&gBaseClass);
    REALobject o = h.NewInstance("TestDerived");
    ASSERT_TRUE(o);
    EXPECT_EQ((std::vector<std::string>{"base+", "derived+"}), events);
    char* base = static_cast<char*>(h.Data(o, "TestBase"));
    char* derived = static_cast<char*>(h.Data(o, "TestDerived"));
    // The base data comes first, and the derived data follows right after its Counter.
    EXPECT_EQ(base + sizeof(Counter), derived);
    // forSystemUse holds the derived data's offset from the start of the object.
    EXPECT_EQ(gDerivedClass.forSystemUse, static_cast<uintptr_t>(derived - reinterpret_cast<char*>(o)));
    EXPECT_EQ(reinterpret_cast<Counter*>(base)->value, 7);

    h.Set(o, "Value", 5);
    EXPECT_EQ(h.Get(o, "Value").Integer(), 5);
    EXPECT_EQ(h.Call(o, "Twice(x as Integer) as Integer", 20).Integer(), 45);
    EXPECT_EQ(h.Call(o, "twice( X as integer ) as integer", 1).Integer(), 7);  // case and blanks do not matter
    EXPECT_FLOAT_EQ(static_cast<float>(h.Call(o, "Half(x as Single, y as Double) as Single", 3.0, 0.25).Real()),
                    1.75f);
    // A declaration whose parameter types differ finds no method, and the call throws instead of
    // running Twice.
    EXPECT_THROW(h.Call(o, "Twice(x as Double) as Integer", 1.0), std::logic_error);

    // A balanced retain and release leaves one reference and runs no destructor.
    h.Retain(o);
    h.Release(o);
    EXPECT_EQ(events.size(), 2u);
    h.Release(o);
    // Destruction runs the other way round from construction: derived, then base.
    EXPECT_EQ((std::vector<std::string>{"base+", "derived+", "derived-", "base-"}), events);
    EXPECT_HOST_CLEAN(h);
}

// The report is empty only while each reference taken has been given back exactly once.
TEST_F(HostObjects, AccountingCatchesALeakedReferenceAndAnOverRelease) {
    Host h;
    h.RegisterClassFromPlugin(&gBaseClass);
    // The new instance starts with one reference, so after Retain and one Release it is still
    // held.
    REALobject o = h.NewInstance("TestBase");
    h.Retain(o);
    h.Release(o);
    EXPECT_NE(kxtest::AccountingReport(h), "");  // one reference still held
    h.Release(o);
    EXPECT_EQ(kxtest::AccountingReport(h), "");
    h.Release(o);  // a release too many
    EXPECT_NE(kxtest::AccountingReport(h), "");
}

TEST_F(HostObjects, DeclarationCheckReportsMalformedAndUnknown) {
    Host h;
    // Each problem is reported separately: the unknown superclass, the unknown interface and each
    // bad method.
    REALclassDefinition bad = {.version = kCurrentREALControlVersion,
                               .name = "TestBad",
                               .superName = "NoSuchBase",
                               .methods = kBadMethods,
                               .methodCount = 2,
                               .interfaces = "IGraphicsEffect"};
    h.RegisterClassFromPlugin(&bad);
    auto problems = h.DeclarationProblems();
    auto mentions = [&](const char* text) {
        for (const auto& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    // The problems name the text at fault, so a malformed declaration and an unknown type can be
    // told apart.
    EXPECT_TRUE(mentions("unknown type Integr"));
    EXPECT_TRUE(mentions("cannot parse \"Twice(x Integer) as Integer\""));
    EXPECT_TRUE(mentions("unknown superclass NoSuchBase"));
    EXPECT_TRUE(mentions("unknown interface \"IGraphicsEffect\""));
}

namespace {

// A getter and setter pair under one declaration: the getter matches the plain form and the setter
// the assigns form.
double LevelGet(REALobject, RBInteger i) { return static_cast<double>(i) / 2; }
void LevelSet(REALobject, RBInteger, double) {}

}  // namespace

// Bound by declaration, a member's result type counts as its parameters do: a
// pointer bound under another result (or assigned type) would be called
// through the wrong type.
TEST_F(HostObjects, BindingMatchesResultAndAssignedTypes) {
    auto h = kxtest::MakeHost({});
    static const REALmethodDefinition methods[] = {
        {(REALproc)LevelGet, (REALproc)LevelSet, "Level(i as Integer) as Double", 0, 0, nullptr},
    };
    REALclassDefinition def = {.version = kCurrentREALControlVersion,
                               .name = "TestLevels",
                               .methods = methods,
                               .methodCount = 1};
    h->RegisterClassFromPlugin(&def);
    h->RegisterClassFromPlugin(&gBaseClass);
    h->RegisterClassFromPlugin(&gDerivedClass);
    kxhost::Ref levels(*h, h->NewInstance("TestLevels"));
    kxhost::Ref derived(*h, h->NewInstance("TestDerived"));
    auto load = reinterpret_cast<REALproc (*)(REALobject, const char*)>(h->Entry("REALLoadObjectMethod"));
    struct Case {
        REALobject o;
        const char* declaration;
        REALproc want;
    };
    // Only an exact result or assigned type binds. Twice as Double, Twice with no result and Twice
    // with an Integer array result each give nil, as do Level's setter with an Integer value and
    // Level's getter read as Integer.
    const Case cases[] = {
        {derived, "Twice(x as Integer) as Integer", (REALproc)DerivedTwice},
        {derived, "Twice(x as Integer) as Double", nullptr},
        {derived, "Twice(x as Integer)", nullptr},
        {derived, "Twice(x as Integer) as Integer()", nullptr},
        {levels, "Level(i as Integer) as Double", (REALproc)LevelGet},
        {levels, "Level(i as Integer, assigns v as Double)", (REALproc)LevelSet},
        {levels, "Level(i as Integer, assigns v as Integer)", nullptr},
        {levels, "Level(i as Integer) as Integer", nullptr},
    };
    // load binds by the full declaration text, result type included.
    for (const Case& c : cases) EXPECT_EQ(load(c.o, c.declaration), c.want) << c.declaration;
    levels.Reset();
    derived.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// A property read as the wrong kind fails before its getter runs, so that a
// getter that makes an object leaves nothing behind.
TEST(HostProperties, ValuesByNameOnlyOfTheirOwnKind) {
    auto h = kxtest::MakeHost({});
    kxhost::Ref picture(*h, kxhost::NewAlphaPicture(*h, 3, 2));
    auto integer = reinterpret_cast<bool (*)(REALobject, const char*, RBInteger*)>(h->Entry("REALGetPropValueInteger"));
    auto boolean = reinterpret_cast<bool (*)(REALobject, const char*, bool*)>(h->Entry("REALGetPropValueBool"));
    auto object = reinterpret_cast<bool (*)(REALobject, const char*, REALobject*)>(h->Entry("REALGetPropValueObject"));
    RBInteger n = 0;
    bool b = false;
    REALobject g = nullptr;
    // Names are matched without regard to case, so width finds Width.
    EXPECT_TRUE(integer(picture, "width", &n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(boolean(picture, "HasAlphaChannel", &b));
    EXPECT_TRUE(b);
    // The wrong-kind reads return false, and the clean check at the end shows no Graphics was left
    // from them.
    EXPECT_FALSE(integer(picture, "Graphics", &n));
    EXPECT_FALSE(boolean(picture, "Graphics", &b));
    EXPECT_FALSE(object(picture, "Width", &g));
    EXPECT_FALSE(integer(picture, "NoSuchProperty", &n));
    ASSERT_TRUE(object(picture, "Graphics", &g));
    EXPECT_TRUE(h->IsA(g, "Graphics"));
    // The object read hands its reference to the caller, who must release it.
    EXPECT_EQ(h->RefCount(g), 1);
    h->Release(g);
    picture.Reset();
    EXPECT_HOST_CLEAN(*h);
}

// A two-class superclass loop leaves neither class instantiable, and each class reports the loop
// once.
TEST_F(HostObjects, SuperclassLoopLaysOutNothing) {
    Host h;
    REALclassDefinition a = {.version = kCurrentREALControlVersion, .name = "TestLoopA", .superName = "TestLoopB"};
    REALclassDefinition b = {.version = kCurrentREALControlVersion, .name = "TestLoopB", .superName = "TestLoopA"};
    h.RegisterClassFromPlugin(&a);
    h.RegisterClassFromPlugin(&b);
    // Neither class can be laid out, so no instance is made.
    EXPECT_FALSE(h.NewInstance("TestLoopA"));
    EXPECT_FALSE(h.NewInstance("TestLoopB"));
    auto problems = h.DeclarationProblems();
    EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                            [](const std::string& p) { return p.find("superclass chain does not end") !=
                                                              std::string::npos; }),
              2);
    EXPECT_HOST_CLEAN(h);
}

namespace {

// The destructor gets only the object, so it finds the host through this global.
Host* gSelfTouchingHost;

// A destructor that takes and drops a reference to the dying object.
void SelfTouchingDestructor(REALobject o) {
    auto lock = reinterpret_cast<void (*)(REALobject)>(gSelfTouchingHost->Entry("REALLockObject"));
    auto unlock = reinterpret_cast<void (*)(REALobject)>(gSelfTouchingHost->Entry("REALUnlockObject"));
    lock(o);
    unlock(o);
}

}  // namespace

TEST_F(HostObjects, ReferencesTakenInADestructorAreFaultsNotASecondDestruction) {
    Host h;
    gSelfTouchingHost = &h;
    REALclassDefinition def = {.version = kCurrentREALControlVersion,
                               .name = "TestSelfTouching",
                               .destructor = (REALproc)SelfTouchingDestructor};
    h.RegisterClassFromPlugin(&def);
    // The last release runs the destructor, and its lock and unlock are each recorded as a fault.
    // The object is destroyed once, and nothing stays live.
    h.Release(h.NewInstance("TestSelfTouching"));
    EXPECT_EQ(h.LiveObjects(), 0);
    EXPECT_EQ(h.faults(), (std::vector<std::string>{"retain of an object in its destructor",
                                                    "release of an object in its destructor"}));
}

// Entries handed a released object, or a pointer that was never a host
// object, record a fault without reading through the pointer.
TEST_F(HostObjects, EntriesGivenADeadOrForeignPointerRecordAFault) {
    auto h = kxtest::MakeHost({});
    h->RegisterClassFromPlugin(&gBaseClass);
    REALobject dead = h->NewInstance("TestBase");
    REALobject deadPicture = kxhost::NewPicture(*h, 4, 4);
    REALarray deadArray = kxhost::NewIntegerArray(*h, 3);
    ASSERT_TRUE(dead && deadPicture && deadArray);
    REALclassRef base = reinterpret_cast<REALclassRef>(h->FindClass("TestBase"));
    h->Release(dead);
    h->Release(deadPicture);
    h->Release(reinterpret_cast<REALobject>(deadArray));
    // A four-byte block that was never a host object.
    auto foreign = std::make_unique<uint32_t>(0);  // smaller than an object header
    REALobject foreignObject = reinterpret_cast<REALobject>(foreign.get());

    auto unlock = reinterpret_cast<void (*)(REALobject)>(h->Entry("REALUnlockObject"));
    auto lock = reinterpret_cast<void (*)(REALobject)>(h->Entry("REALLockObject"));
    auto data = reinterpret_cast<void* (*)(REALobject, REALclassRef)>(h->Entry("PluginGetPluginData"));
    auto method = reinterpret_cast<REALproc (*)(REALobject, const char*)>(h->Entry("REALLoadObjectMethod"));
    auto prop = reinterpret_cast<bool (*)(REALobject, const char*, RBInteger*)>(h->Entry("REALGetPropValueInteger"));
    auto lockPicture =
        reinterpret_cast<void (*)(REALobject, REALpictureDescription*)>(h->Entry("lockPictureDescription"));
    auto unlockPicture = reinterpret_cast<void (*)(REALobject)>(h->Entry("unlockPictureDescription"));
    auto setElement = reinterpret_cast<void (*)(REALarray, RBInteger, RBInteger)>(h->Entry("PluginIntegerArraySetProc"));
    // Each of the three pointers sends eight calls through the entries, and each call adds exactly
    // one fault.
    for (REALobject o : {dead, foreignObject, deadPicture}) {
        Host::ActiveScope scope(h.get());
        size_t faults = h->faults().size();
        unlock(o);
        lock(o);
        // Each entry answers with nothing: no data, no method and no property value.
        EXPECT_FALSE(data(o, base));
        EXPECT_FALSE(method(o, "Twice(x as Integer) as Integer"));
        RBInteger value = 0;
        EXPECT_FALSE(prop(o, "Value", &value));
        REALpictureDescription d;
        lockPicture(o, &d);
        EXPECT_FALSE(d.pictureData);
        unlockPicture(o);
        setElement(reinterpret_cast<REALarray>(o), 0, 1);
        EXPECT_EQ(h->faults().size() - faults, 8u);
    }
    {
        Host::ActiveScope scope(h.get());
        // The released array is checked on its own, since the loop's pointers are objects cast to
        // arrays.
        setElement(deadArray, 0, 1);
    }
    EXPECT_EQ(h->faults().back(), "PluginIntegerArraySetProc: not a live Integer array");
    EXPECT_EQ(h->LiveObjects(), 0);
    // None of the failed lockPictureDescription calls leaves a lock open.
    EXPECT_EQ(h->OpenPictureLocks(), 0);
}

// All built plug-ins load into one host, so declarations are checked against everything the
// plug-ins register together. Each problem becomes its own failure.
TEST(HostPlugins, EveryBuiltPlugInLoadsAndItsDeclarationsResolve) {
    Host h;
    auto plugins = Host::BuiltPlugins();
    ASSERT_FALSE(plugins.empty());
    // A failed load names its plug-in.
    for (const auto& p : plugins) EXPECT_TRUE(h.Load(p)) << p;
    auto problems = h.DeclarationProblems();
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_HOST_CLEAN(h);
}

TEST(HostPlugins, EachHostLoadsItsOwnCopy) {
    // GridEnums registers CellAlignment for version 5.5 but not for 5.49. Each host loads its own
    // copy, so the two hosts see different registrations.
    auto oldHost = kxtest::MakeHost({"GridEnums"}, 5.49);
    auto newHost = kxtest::MakeHost({"GridEnums"}, 5.5);
    EXPECT_FALSE(oldHost->FindModule("CellAlignment"));
    EXPECT_TRUE(newHost->FindModule("CellAlignment"));
}

// A number with a fraction handed to an Integer parameter is truncated toward
// zero and held to the Integer range; NaN gives 0.
TEST(HostCalls, RealArgumentsForIntegersTruncateAndSaturate) {
    // 2.9 truncates to 2 and -2.9 to -2. 2^63 is one past INT64_MAX and saturates, while -2^63 is
    // exactly INT64_MIN.
    auto h = kxtest::MakeHost({"Brisca128"});
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given;
        int64_t want;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {inf, INT64_MAX},
        {-inf, INT64_MIN},
        {1e308, INT64_MAX},
        {-1e308, INT64_MIN},
        {9223372036854775808.0, INT64_MAX},
        {-9223372036854775808.0, INT64_MIN},
    };
    for (const auto& c : cases) {
        // The double goes to an Integer parameter and is converted by the host on the way in.
        kxhost::Ref p(*h, h->Construct("Point", "Constructor(x as Integer,y as Integer)", c.given, 0));
        ASSERT_TRUE(p);
        EXPECT_EQ(h->Get(p, "x").Integer(), c.want) << c.given;
    }
    EXPECT_HOST_CLEAN(*h);
}
