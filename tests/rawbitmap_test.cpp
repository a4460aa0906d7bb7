// RawBitmap: layouts, constructors, pixels and rectangle fills, through the host.
#include <cstring>
#include <limits>

#include "host/memoryblock.h"
#include "rawbitmap/raw_bitmap_data.h"
#include "test_support.h"

using kxhost::Ref;
using kxhost::Value;
using kxtest::MakeHost;

namespace {

constexpr const char* kBlockCtor =
    "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat as "
    "RawBitmapFormat)";
constexpr const char* kCtor2 = "Constructor(width as Integer,height as Integer)";
constexpr const char* kCtor3 = "Constructor(width as Integer,height as Integer,channels as Integer)";
constexpr const char* kCtor4 =
    "Constructor(width as Integer,height as Integer,channels as Integer,rowBytes as Integer)";
constexpr const char* kPixel = "Pixel(x as Integer, y as Integer) as Color";
constexpr const char* kFillRect =
    "FillRect(x as Integer, y as Integer,width as Integer, height as Integer, fillColor as Color)";
// These are used where x + w or y * rowBytes would overflow int64.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Value is the layout's RawBitmapFormat number. Each offset is the byte index of that channel
// within a pixel.
struct Layout {
    const char* name;
    int64_t value, pixelBytes, channels;
    int red, green, blue, alpha;  // -1: the layout has no such byte
};

// Listed in enum order. The registration test compares names and values index by index.
const Layout kLayouts[] = {
    {"g", 0, 1, 1, 0, -1, -1, -1},   {"gA", 1, 2, 2, 0, -1, -1, 1},   {"Ag", 2, 2, 2, 1, -1, -1, 0},
    {"RGB", 3, 3, 3, 0, 1, 2, -1},   {"BGR", 4, 3, 3, 2, 1, 0, -1},   {"RGBA", 5, 4, 4, 0, 1, 2, 3},
    {"ARGB", 6, 4, 4, 1, 2, 3, 0},   {"BGRA", 7, 4, 4, 2, 1, 0, 3},   {"ABGR", 8, 4, 4, 3, 2, 1, 0},
    {"RGBX", 9, 4, 3, 0, 1, 2, -1},  {"XRGB", 10, 4, 3, 1, 2, 3, -1}, {"BGRX", 11, 4, 3, 2, 1, 0, -1},
    {"XBGR", 12, 4, 3, 3, 2, 1, -1},
};

struct State {
    bool valid;
    int64_t width, height, channels, rowBytes, pixelBytes, format;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "valid " << s.valid << " " << s.width << "x" << s.height << " channels " << s.channels << " rowBytes "
              << s.rowBytes << " pixelBytes " << s.pixelBytes << " format " << s.format;
}

// Reads every field through the host's property getters, not from RawBitmapData.
State StateOf(kxhost::Host& h, REALobject o) {
    return {h.Get(o, "IsValid").Boolean(),    h.Get(o, "Width").Integer(),    h.Get(o, "Height").Integer(),
            h.Get(o, "Channels").Integer(),   h.Get(o, "RowBytes").Integer(), h.Get(o, "PixelBytes").Integer(),
            h.Get(o, "ImageFormat").Integer()};
}

int64_t BlockSize(kxhost::Host& h, REALobject bitmap) {
    Ref block(h, h.Get(bitmap, "MemoryBlock"));
    // Returns -1 when there is no block, which sets that case apart from an empty block.
    return block ? kxhost::MemoryBlock(h, block)->size : -1;
}

}  // namespace

TEST(RawBitmap, RegistersItsClassEnumAndDeclarations) {
    auto h = MakeHost({"KxRawBitmap"});
    EXPECT_EQ(h->Registrations("KxRawBitmap"), std::vector<std::string>{"class RawBitmap"});
    EXPECT_TRUE(h->DeclarationProblems().empty());
    kxhost::ClassInfo* cls = h->FindClass("RawBitmap");
    ASSERT_TRUE(cls);
    // Every method and property below carries flags 4, and no property has a setter.
    EXPECT_EQ(cls->def->mFlags, REALconsoleSafe);
    std::vector<std::string> methods, properties;
    for (const auto& m : cls->methods) {
        methods.push_back(m.def->declaration);
        EXPECT_EQ(m.def->mFlags, 4u);
    }
    for (const auto& p : cls->properties) {
        properties.push_back(std::string(p.def->name) + " as " + p.def->type);
        EXPECT_EQ(p.def->flags, 4u);
        EXPECT_FALSE(p.def->setter);
    }
    // The methods are registered in exactly this order, with the block constructor fourth.
    EXPECT_EQ(methods, (std::vector<std::string>{kCtor2, kCtor3, kCtor4, kBlockCtor, kPixel, kFillRect}));
    EXPECT_EQ(properties,
              (std::vector<std::string>{"Width as Integer", "Height as Integer", "Channels as Integer",
                                        "RowBytes as Integer", "PixelBytes as Integer", "IsValid as Boolean",
                                        "HorizontalResolution as Integer", "VerticalResolution as Integer",
                                        "MemoryBlock as MemoryBlock", "ImageFormat as RawBitmapFormat"}));
    // There is a single Integer-based enum holding the thirteen layouts.
    ASSERT_EQ(cls->enums.size(), 1u);
    EXPECT_EQ(cls->enums[0].name, "RawBitmapFormat");
    EXPECT_EQ(cls->enums[0].type, "Integer");
    ASSERT_EQ(cls->enums[0].fields.size(), std::size(kLayouts));
    for (size_t i = 0; i < std::size(kLayouts); ++i) {
        EXPECT_EQ(cls->enums[0].fields[i].first, kLayouts[i].name);
        EXPECT_EQ(h->ConstantInteger("RawBitmap.RawBitmapFormat", kLayouts[i].name), kLayouts[i].value);
    }
    EXPECT_HOST_CLEAN(*h);
}

// Every layout: its shape, where each channel's byte lies, what Pixel and
// FillRect write (the X byte never) and what Pixel reads back.
TEST(RawBitmap, ThirteenLayouts) {
    auto h = MakeHost({"KxRawBitmap"});
    for (const Layout& f : kLayouts) {
        SCOPED_TRACE(f.name);
        // A nil block with row bytes 0 allocates a buffer with rows of width * pixelBytes.
        Ref o(*h, h->Construct("RawBitmap", kBlockCtor, nullptr, 10, 5, 0, f.value));
        ASSERT_TRUE(o);
        EXPECT_EQ(StateOf(*h, o), (State{true, 10, 5, f.channels, 10 * f.pixelBytes, f.pixelBytes, f.value}));
        EXPECT_EQ(h->Get(o, "HorizontalResolution").Integer(), 72);
        EXPECT_EQ(h->Get(o, "VerticalResolution").Integer(), 72);
        EXPECT_EQ(BlockSize(*h, o), 50 * f.pixelBytes);

        auto* d = h->DataAs<RawBitmapData>(o, "RawBitmap");
        const int expectOffsets[] = {f.red, f.green, f.blue, f.alpha};
        const uint8_t offsets[] = {d->redOffset, d->greenOffset, d->blueOffset, d->alphaOffset};
        // A channel the layout lacks reports offset 0.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(offsets[c], expectOffsets[c] < 0 ? 0 : expectOffsets[c]) << c;

        // Bytes that Pixel and FillRect must leave alone, such as X bytes and other pixels, stay
        // 0xEE.
        std::memset(d->pixels, 0xEE, static_cast<size_t>(50 * f.pixelBytes));
        const RBColor color = 0x40112233;  // transparency &h40: alpha &hBF
        h->Assign(o, kPixel, Value(color), 3, 2);
        // A 1 x 1 FillRect must store exactly the bytes that the Pixel assignment stores.
        h->Call(o, kFillRect, 7, 4, 1, 1, color);
        for (const auto& [x, y] : {std::pair{3, 2}, std::pair{7, 4}}) {
            const uint8_t* p = d->pixels + y * d->rowBytes + x * d->pixelBytes;
            // R, G, B and the alpha 0xBF go to each layout's offsets. Gray layouts write only the
            // red value, 0x11.
            const uint8_t expect[] = {0x11, 0x22, 0x33, 0xBF};
            uint8_t want[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            for (int c = 0; c < 4; ++c)
                if (expectOffsets[c] >= 0) want[expectOffsets[c]] = expect[c];
            EXPECT_EQ(std::vector<uint8_t>(p, p + f.pixelBytes), std::vector<uint8_t>(want, want + f.pixelBytes))
                << x << "," << y;
            RBColor back = static_cast<RBColor>(h->Call(o, kPixel, x, y).Integer());
            RBColor gray = 0x111111, rgb = 0x112233;
            // Gray reads back with its value in all three channels. With alpha, the transparency
            // 0x40 returns in the top byte; without alpha, the top byte is 0.
            RBColor expectBack = f.channels == 1   ? gray
                                 : f.channels == 2 ? 0x40000000 | gray
                                 : f.channels == 3 ? rgb
                                                   : 0x40000000 | rgb;
            EXPECT_EQ(back, expectBack);
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmap, ConstructorsAndTheStateTheyLeave) {
    auto h = MakeHost({"KxRawBitmap"});
    // 2^62 * 4 overflows int64.
    const int64_t big = int64_t{1} << 62;
    struct Case {
        const char* what;
        const char* ctor;
        std::vector<Value> args;
        State state;
    };
    // Invalid bitmaps from the width/height constructors are zeroed entirely. The block
    // constructor keeps channels, pixelBytes and format once the format is known, and zeroes the
    // rest. An out-of-range format zeroes everything. The refused allocations ask for 2^15 * 2^22
    // = 2^37 bytes and 2^16 * 2^20 * 4 = 2^38 bytes.
    const Case cases[] = {
        {"default channels", kCtor2, {10, 5}, {true, 10, 5, 4, 40, 4, 5}},
        {"default row bytes", kCtor3, {10, 5, 3}, {true, 10, 5, 3, 30, 3, 3}},
        {"gray", kCtor4, {10, 5, 1, 16}, {true, 10, 5, 1, 16, 1, 0}},
        {"gray alpha", kCtor4, {10, 5, 2, 64}, {true, 10, 5, 2, 64, 2, 1}},
        {"row bytes 0 has no default here", kCtor4, {10, 5, 3, 0}, {false, 0, 0, 0, 0, 0, 0}},
        {"row bytes short", kCtor4, {10, 5, 4, 39}, {false, 0, 0, 0, 0, 0, 0}},
        {"channels 5", kCtor4, {10, 5, 5, 64}, {false, 0, 0, 0, 0, 0, 0}},
        {"channels 0", kCtor3, {10, 5, 0}, {false, 0, 0, 0, 0, 0, 0}},
        {"width 0", kCtor2, {0, 5}, {false, 0, 0, 0, 0, 0, 0}},
        {"height -1", kCtor2, {10, -1}, {false, 0, 0, 0, 0, 0, 0}},
        {"width x 4 overflows", kCtor2, {big, 1}, {false, 0, 0, 0, 0, 0, 0}},
        {"height x row bytes overflows", kCtor4, {1, big, 1, 4}, {false, 0, 0, 0, 0, 0, 0}},
        {"allocation refused",
         kCtor4,
         {int64_t{1} << 20, int64_t{1} << 15, 4, int64_t{1} << 22},
         {false, 0, 0, 0, 0, 0, 0}},
        {"block RGBX", kBlockCtor, {nullptr, 10, 5, 0, 9}, {true, 10, 5, 3, 40, 4, 9}},
        {"block explicit row bytes", kBlockCtor, {nullptr, 10, 5, 33, 3}, {true, 10, 5, 3, 33, 3, 3}},
        {"format 13", kBlockCtor, {nullptr, 10, 5, 0, 13}, {false, 0, 0, 0, 0, 0, 0}},
        {"format -1", kBlockCtor, {nullptr, 10, 5, 0, -1}, {false, 0, 0, 0, 0, 0, 0}},
        {"row bytes short keeps the layout", kBlockCtor, {nullptr, 10, 5, 20, 3}, {false, 0, 0, 3, 0, 3, 3}},
        {"block width 0", kBlockCtor, {nullptr, 0, 5, 0, 5}, {false, 0, 0, 4, 0, 4, 5}},
        {"block width x 4 overflows", kBlockCtor, {nullptr, big, 1, 0, 5}, {false, 0, 0, 4, 0, 4, 5}},
        {"block height x row bytes overflows", kBlockCtor, {nullptr, 1, big, 8, 5}, {false, 0, 0, 4, 0, 4, 5}},
        {"block allocation refused",
         kBlockCtor,
         {nullptr, int64_t{1} << 20, int64_t{1} << 16, 0, 5},
         {false, 0, 0, 4, 0, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref o(*h, h->ConstructV("RawBitmap", c.ctor, c.args));
        ASSERT_TRUE(o);
        EXPECT_EQ(StateOf(*h, o), c.state);
        EXPECT_EQ(h->Get(o, "HorizontalResolution").Integer(), 72);
        EXPECT_EQ(h->Get(o, "VerticalResolution").Integer(), 72);
        if (c.state.valid) {
            // A valid bitmap's block holds exactly height * rowBytes bytes, for example 5 * 33 =
            // 165.
            EXPECT_EQ(BlockSize(*h, o), c.state.height * c.state.rowBytes);
        } else {
            EXPECT_TRUE(h->Get(o, "MemoryBlock").IsNil());
            // An invalid bitmap reads 0 and writes nothing, whatever is asked.
            h->Assign(o, kPixel, Value(0xFFFFFFu), 0, 0);
            h->Call(o, kFillRect, 0, 0, 10, 10, 0xFFFFFFu);
            EXPECT_EQ(h->Call(o, kPixel, 0, 0).Integer(), 0);
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmap, SharesACallersMemoryBlockOfSufficientSize) {
    auto h = MakeHost({"KxRawBitmap"});
    Ref block(*h, kxhost::NewMemoryBlock(*h, 200));
    uint8_t* bytes = kxhost::MemoryBlock(*h, block)->bytes;
    bytes[0] = 0xAA;  // kept: the block is used as it is
    {
        Ref o(*h, h->Construct("RawBitmap", kBlockCtor, block.get(), 10, 5, 40, 5));
        EXPECT_EQ(StateOf(*h, o), (State{true, 10, 5, 4, 40, 4, 5}));
        // The two references are the caller's and the bitmap's.
        EXPECT_EQ(h->RefCount(block), 2);
        Ref same(*h, h->Get(o, "MemoryBlock"));
        EXPECT_EQ(same.get(), block.get());
        // Format 5 is RGBA. The alpha byte at 0 reads back as transparency 0xFF in the top byte.
        EXPECT_EQ(h->Call(o, kPixel, 0, 0).Integer(), 0xFF000000 | 0xAA0000);
        h->Assign(o, kPixel, Value(0x00010203u), 9, 4);
        // Pixel (9, 4) starts at byte 4 * 40 + 36. Transparency 0 stores alpha 255 at byte 39.
        EXPECT_EQ(bytes[4 * 40 + 36], 1);
        bytes[4 * 40 + 39] = 0;
        // Alpha 0 at that pixel now reads back as transparency 0xFF.
        EXPECT_EQ(h->Call(o, kPixel, 9, 4).Integer(), 0xFF010203);
    }
    // Releasing the bitmap gives its reference back.
    EXPECT_EQ(h->RefCount(block), 1);
    // One byte short of height x rowBytes: no bitmap over it, no reference kept.
    Ref shortBlock(*h, kxhost::NewMemoryBlock(*h, 199));
    Ref o(*h, h->Construct("RawBitmap", kBlockCtor, shortBlock.get(), 10, 5, 40, 5));
    // The short block still leaves the layout known from the format.
    EXPECT_EQ(StateOf(*h, o), (State{false, 0, 0, 4, 0, 4, 5}));
    EXPECT_EQ(h->RefCount(shortBlock), 1);
    // All references are dropped, bitmap first, before the leak check.
    o.Reset();
    block.Reset();
    shortBlock.Reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmap, PixelTransparencyAndBounds) {
    auto h = MakeHost({"KxRawBitmap"});
    struct Case {
        int64_t format;
        RBColor written;
        RBColor readBack;
        std::vector<uint8_t> stored;
    };
    // In gA, transparency 0x80 stores alpha 0x7F. RGB drops the transparency, so it reads back as
    // 0. In ABGR, alpha 0xFE comes first, followed by B, G and R.
    const Case cases[] = {
        {0, 0x00123456, 0x00121212, {0x12}},
        {1, 0x80FF0000, 0x80FFFFFF, {0xFF, 0x7F}},
        {1, 0x00FF0000, 0x00FFFFFF, {0xFF, 0xFF}},
        {2, 0xFF405060, 0xFF404040, {0x00, 0x40}},
        {3, 0x7F102030, 0x00102030, {0x10, 0x20, 0x30}},
        {5, 0x7F102030, 0x7F102030, {0x10, 0x20, 0x30, 0x80}},
        {8, 0x01FEDCBA, 0x01FEDCBA, {0xFE, 0xBA, 0xDC, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Ref o(*h, h->Construct("RawBitmap", kBlockCtor, nullptr, 4, 3, 0, c.format));
        auto* d = h->DataAs<RawBitmapData>(o, "RawBitmap");
        h->Assign(o, kPixel, Value(c.written), 3, 2);
        const uint8_t* p = d->pixels + 2 * d->rowBytes + 3 * d->pixelBytes;
        EXPECT_EQ(std::vector<uint8_t>(p, p + d->pixelBytes), c.stored);
        EXPECT_EQ(static_cast<RBColor>(h->Call(o, kPixel, 3, 2).Integer()), c.readBack);
        // Outside the bitmap: reads 0, writes nothing.
        const size_t size = static_cast<size_t>(d->height * d->rowBytes);
        std::vector<uint8_t> before(d->pixels, d->pixels + size);
        // Each coordinate lies just outside one edge.
        for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 3}}) {
            h->Assign(o, kPixel, Value(0xFFFFFFFFu), x, y);
            EXPECT_EQ(h->Call(o, kPixel, x, y).Integer(), 0);
        }
        // Extreme coordinates must not wrap around into an offset inside the buffer.
        h->Assign(o, kPixel, Value(0xFFFFFFFFu), kMax, kMin);
        EXPECT_EQ(std::vector<uint8_t>(d->pixels, d->pixels + size), before);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmap, FillRectClipsAtEveryEdge) {
    auto h = MakeHost({"KxRawBitmap"});
    const int64_t W = 8, H = 6, rowBytes = 11;  // three padding bytes per row
    struct Rect {
        int64_t x, y, w, h;
    };
    // The rectangles cross each edge, have zero or negative size, start at or past an edge, or use
    // int64 extremes where x + w overflows.
    const Rect cases[] = {
        {-5, -5, 10, 10},
        {W - 1, H - 1, 5, 5},
        {2, 1, 3, 2},
        {-3, 2, 4, 1},
        {6, -2, 9, 3},
        {2, 1, 0, 3},
        {2, 1, 3, -1},
        {W, 0, 3, 3},
        {0, H, 3, 3},
        {-10, -10, 5, 5},
        {kMin, kMin, kMax, kMax},
        {kMax, 0, kMax, 1},
        {0, 0, kMax, kMax},
        {kMin, 2, kMax, 1},
        {-1, -1, kMin, kMin},
    };
    for (const Rect& r : cases) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        Ref o(*h, h->Construct("RawBitmap", kCtor4, W, H, 1, rowBytes));
        auto* d = h->DataAs<RawBitmapData>(o, "RawBitmap");
        h->Call(o, kFillRect, r.x, r.y, r.w, r.h, 0xAB0000u);
        for (int64_t y = 0; y < H; ++y)
            for (int64_t x = 0; x < rowBytes; ++x) {
                // The test is done in 128 bits, so start + len such as kMax + kMax cannot
                // overflow.
                auto inside = [](int64_t v, int64_t start, int64_t len) {
                    return static_cast<__int128>(v) >= start &&
                           static_cast<__int128>(v) < static_cast<__int128>(start) + len;
                };
                // Padding columns (x >= W) must never be filled.
                bool filled = x < W && inside(x, r.x, r.w) && inside(y, r.y, r.h);
                // Red 0xAB is stored as the gray byte 0xAB. Unfilled bytes rely on the new buffer
                // starting at zero.
                EXPECT_EQ(d->pixels[y * rowBytes + x], filled ? 0xAB : 0) << x << "," << y;
            }
    }
    EXPECT_HOST_CLEAN(*h);
}
