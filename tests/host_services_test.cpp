// The stand-in host's strings and Graphics, as plug-ins reach them.
#include <map>

#include "host/graphics.h"
#include "host/picture.h"
#include "host/strings.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;

namespace {

// Casts the named entry to the function type the test calls it through. No signature check is made
// here.
template <class Fn>
Fn EntryAs(Host& h, const char* name) {
    return reinterpret_cast<Fn>(h.Entry(name));
}

uint32_t PixelRGB(Host& h, REALobject picture, int x, int y) {
    const uint8_t* p = kxhost::PicturePixel(h, picture, x, y);
    // The pixel's third byte becomes the top byte and its first byte the lowest, giving the
    // 0xRRGGBB form that ForeColor values use.
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

// The picture's rows as text: '#' where the pixel is `color`, '.' elsewhere.
std::vector<std::string> Painted(Host& h, REALobject picture, uint32_t color) {
    std::vector<std::string> rows;
    int w = static_cast<int>(h.Get(picture, "Width").Integer());
    int ht = static_cast<int>(h.Get(picture, "Height").Integer());
    for (int y = 0; y < ht; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += PixelRGB(h, picture, x, y) == color ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(HostStrings, EntriesCountReferencesAndAccountingSeesLeaks) {
    Host h;
    Host::ActiveScope scope(&h);
    auto build = EntryAs<REALstring (*)(const char*, RBInteger)>(h, "REALBuildString");
    auto add = EntryAs<REALstring (*)(REALstring, REALstring)>(h, "RuntimeAddString");
    auto lock = EntryAs<void (*)(REALstring)>(h, "REALLockString");
    auto unlock = EntryAs<void (*)(REALstring)>(h, "REALUnlockString");
    ASSERT_TRUE(build && add && lock && unlock);

    REALstring a = build("(abc", 1);  // only the byte count is taken
    REALstring b = kxhost::NewString(h, "x y");
    // Only one byte of "(abc" was taken, so a plus b is "(x y".
    REALstring c = add(a, b);
    EXPECT_EQ(kxhost::StringText(h, c), "(x y");
    EXPECT_EQ(kxhost::StringRefCount(h, a), 1);  // operands keep their references
    EXPECT_EQ(kxhost::StringText(h, add(nullptr, nullptr)), "");  // nil is the empty String
    // There are four live strings: a, b, c and the empty sum from the line above, which is never
    // unlocked.
    EXPECT_EQ(kxhost::LiveStrings(h), 4);
    // Lock and unlock on c cancel out, while a and b drop to zero and go.
    lock(c);
    unlock(c);
    unlock(a);
    unlock(b);
    EXPECT_NE(kxtest::AccountingReport(h), "");  // c and the empty sum still held
    unlock(c);
    // Only the uncaptured empty sum is left.
    EXPECT_EQ(kxhost::LiveStrings(h), 1);
    h.Release(nullptr);  // (nothing)
    unlock(c);           // a release too many is misuse
    EXPECT_NE(kxtest::AccountingReport(h), "");
}

TEST(HostStrings, StrGivesSevenSignificantDigits) {
    Host h;
    Host::ActiveScope scope(&h);
    // Str resolves, both as a global method and as the entry StringStr, to the same function.
    auto str = reinterpret_cast<REALstring (*)(double)>(h.FindGlobalMethod("Str(number as Double) as String")->function);
    EXPECT_EQ(EntryAs<REALstring (*)(double)>(h, "StringStr"), str);
    // Seven significant digits: 123456789 rounds to 1.234568e+08, while 1234567 fits and stays
    // plain. The floats 0.1f and 3.3f round back to their short forms.
    const std::map<double, std::string> cases = {
        {1.5, "1.5"},         {-2, "-2"},          {0.1f, "0.1"},  {1e20, "1e+20"},        {-0.0, "-0"},
        {123456789, "1.234568e+08"}, {2.5e-5, "2.5e-05"}, {1234567, "1234567"}, {3.3f, "3.3"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(kxhost::TakeString(h, str(number)), text) << number;
    EXPECT_HOST_CLEAN(h);
}

TEST(HostGraphics, DrawsIntoThePictureAndRecordsEachCall) {
    Host h;
    Ref pic(h, kxhost::NewPicture(h, 8, 6));
    Ref g(h, h.Get(pic, "Graphics"));
    ASSERT_TRUE(g);
    EXPECT_TRUE(h.IsA(g, "Graphics"));
    // ForeColor starts at 0, so the first FillRect paints black.
    EXPECT_EQ(h.Get(g, "ForeColor").Integer(), 0);
    // FillRect(1,1,3,2) covers columns 1 to 3 of rows 1 and 2. DrawRect(4,0,4,4) below outlines
    // columns 4 to 7 of rows 0 to 3.
    h.Call(g, "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)", 1, 1, 3, 2);
    h.Set(g, "ForeColor", 0xFF0000);
    h.Call(g, "DrawRect(x as Integer,y as Integer,width as Integer,height as Integer)", 4, 0, 4, 4);
    h.Call(g, "FillRect(x as Integer,y as Integer,width as Integer,height as Integer)", 0, 0, -2, 3);  // nothing
    EXPECT_EQ(Painted(h, pic, 0x000000),
              (std::vector<std::string>{"........", ".###....", ".###....", "........", "........", "........"}));
    EXPECT_EQ(Painted(h, pic, 0xFF0000),
              (std::vector<std::string>{"....####", "....#..#", "....#..#", "....####", "........", "........"}));

    h.Set(g, "ForeColor", 0x00FF00);
    h.Call(g, "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", 0, 5, 5, 5);
    // Both ends of a line are painted: (0,5) to (5,5) fills six pixels, and a zero-length line
    // paints its one point.
    h.Call(g, "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", 7, 4, 7, 4);
    // A line far outside the picture is cut, not walked.
    h.Call(g, "DrawLine(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", INT64_MIN, 4, INT64_MAX, 4);
    EXPECT_EQ(Painted(h, pic, 0x00FF00)[5], "######..");
    // The clipped line fills row 4 across the whole picture.
    EXPECT_EQ(Painted(h, pic, 0x00FF00)[4], "########");

    auto calls = kxhost::GraphicsCalls(h);
    // There are six calls: two FillRect, one DrawRect and three DrawLine. The ForeColor writes are
    // not among them.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].method, "DrawRect");
    EXPECT_EQ(calls[1].graphics, g.get());
    // viaEntry is false for methods called through h.Call.
    EXPECT_FALSE(calls[1].viaEntry);
    // The FillRect that drew nothing still counts as a call, with its arguments as given.
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{0, 0, -2, 3}));
    kxhost::ClearGraphicsCalls(h);
    EXPECT_TRUE(kxhost::GraphicsCalls(h).empty());

    // The Graphics keeps its picture alive.
    REALobject picture = pic.release();
    h.Release(picture);
    EXPECT_TRUE(h.IsLive(picture));
    g.Reset();
    EXPECT_HOST_CLEAN(h);
}

TEST(HostGraphics, RuntimeEntriesAndPolygons) {
    Host h;
    Ref pic(h, kxhost::NewPicture(h, 6, 5));
    Ref g(h, h.Get(pic, "Graphics"));
    std::map<REALarray, std::vector<int64_t>> arrays;
    // The host reads Integer arrays through this reader, and false tells it the array is unknown.
    kxhost::SetIntegerArrayReader(h, [&](REALarray a, std::vector<int64_t>* out) {
        auto it = arrays.find(a);
        if (it == arrays.end()) return false;
        *out = it->second;
        return true;
    });
    // Any distinct pointer serves as a handle, since the reader only looks it up in the map.
    auto square = reinterpret_cast<REALarray>(&arrays);
    // Element 0 is skipped, and the rest are the corners (1,1), (4,1), (4,4) and (1,4).
    arrays[square] = {99, 1, 1, 4, 1, 4, 4, 1, 4};

    Host::ActiveScope scope(&h);
    EntryAs<void (*)(REALobject, REALarray)>(h, "graphicsFillPolygon")(g, square);
    EXPECT_EQ(Painted(h, pic, 0),
              (std::vector<std::string>{"......", ".###..", ".###..", ".###..", "......"}));
    h.Set(g, "ForeColor", 0x0000FF);
    h.Call(g, "DrawPolygon(point() as Integer)", square);
    // Outlined, the square covers columns and rows 1 to 4, where the fill covered only 1 to 3.
    EXPECT_EQ(Painted(h, pic, 0x0000FF),
              (std::vector<std::string>{"......", ".####.", ".#..#.", ".#..#.", ".####.", }));
    EntryAs<void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger)>(h, "RuntimeGraphicsDrawLine")(g, 0, 0, 5, 0);
    EntryAs<void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger)>(h, "RuntimeGraphicsFillRect")(g, 0, 0, 1, 1);
    EntryAs<void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger)>(h, "RuntimeGraphicsDrawRect")(g, 0, 0, 1, 1);
    // A nil array is still recorded, with no arguments.
    EntryAs<void (*)(REALobject, REALarray)>(h, "graphicsDrawPolygon")(g, nullptr);

    auto calls = kxhost::GraphicsCalls(h);
    std::vector<std::string> methods;
    for (const auto& c : calls) methods.push_back(c.method + (c.viaEntry ? " entry" : ""));
    EXPECT_EQ(methods, (std::vector<std::string>{"FillPolygon entry", "DrawPolygon", "DrawLine entry",
                                                 "FillRect entry", "DrawRect entry", "DrawPolygon entry"}));
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{1, 1, 4, 1, 4, 4, 1, 4}));  // element 0 left out
    EXPECT_TRUE(calls[5].args.empty());

    // A call on something that is not a Graphics draws nothing and is misuse.
    EntryAs<void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger)>(h, "RuntimeGraphicsFillRect")(pic, 0, 0, 1, 1);
    // Passing the picture instead of its Graphics added no call, only the one fault.
    EXPECT_EQ(kxhost::GraphicsCalls(h).size(), 6u);
    EXPECT_EQ(h.faults().size(), 1u);
    g.Reset();
    pic.Reset();
    EXPECT_EQ(h.LiveObjects(), 0);
}
