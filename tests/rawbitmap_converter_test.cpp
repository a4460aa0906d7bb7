// RawBitmapConverter: raw bitmaps to pictures and back, through the host.
#include <cairo.h>

#include <cstring>
#include <random>

#include "host/memoryblock.h"
#include "host/picture.h"
#include "rawbitmap/raw_bitmap_data.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::MakeHost;

namespace {

// Both plug-ins' declaration strings are passed verbatim to Construct, Call and CallShared, and
// RegistersTwoSharedMethods compares them with the registered text using STREQ. With a nil block
// and row bytes 0, this constructor allocates its own buffer.
constexpr const char* kBlockCtor =
    "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat as "
    "RawBitmapFormat)";
constexpr const char* kToPicture =
    "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture";
constexpr const char* kFromPicture = "FromPicture(image as Picture) as RawBitmap";
constexpr const char* kGetMask = "Mask(Create as Boolean) as Picture";
constexpr const char* kSetMask = "Mask(assigns newMask as Picture)";

// Loads the RawBitmap plug-in before the converter, because the converter's declarations take and
// return RawBitmap. EXPECT rather than ASSERT lets a failed load still hand back the host. The
// options let a test remove host entries.
std::unique_ptr<Host> ConverterHost(kxhost::HostOptions options = {}) {
    auto h = std::make_unique<Host>(options);
    EXPECT_TRUE(h->Load("KxRawBitmap"));
    EXPECT_TRUE(h->Load("KxRawBitmapConverter"));
    return h;
}

// A raw bitmap of the given layout over random bytes, row padding included.
REALobject RandomRaw(Host& h, int64_t format, int64_t width, int64_t height, int64_t padding, uint32_t seed) {
    // Bytes per pixel, indexed by format 0 to 12 in enum order: g takes 1, gA and Ag take 2, RGB
    // and BGR take 3, and every other layout takes 4. The format must lie in that range.
    static const int64_t kPixelBytes[] = {1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    // For example, format 4 with width 301 and padding 1 gives 301 * 3 + 1 = 904 row bytes.
    const int64_t rowBytes = width * kPixelBytes[format] + padding;
    Ref block(h, kxhost::NewMemoryBlock(h, rowBytes * height));
    std::mt19937 rng(seed);
    uint8_t* bytes = kxhost::MemoryBlock(h, block)->bytes;
    // Padding bytes and X bytes are random too, so the converter's results must not depend on
    // them.
    for (int64_t i = 0; i < rowBytes * height; ++i) bytes[i] = static_cast<uint8_t>(rng());
    // The block is passed as the source, so the bitmap reads these random bytes. The local Ref
    // drops its own reference on return while the bitmap keeps one.
    return h.Construct("RawBitmap", kBlockCtor, block.get(), width, height, rowBytes, format);
}

// Random pixels; with alpha they are premultiplied as cairo keeps them.
void FillRandom(Host& h, REALobject picture, uint32_t seed) {
    cairo_surface_t* s = kxhost::PictureSurface(h, picture);
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    std::mt19937 rng(seed);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            uint8_t* p = kxhost::PicturePixel(h, picture, x, y);
            uint8_t a = static_cast<uint8_t>(rng());
            // With alpha, each colour byte is drawn from 0..a so it never exceeds its alpha. For
            // example, a = 100 takes rng() % 101. Without alpha, the full 0..255 range is used and
            // the alpha byte is 255.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rng() % (alpha ? a + 1u : 256u));
            p[3] = alpha ? a : 255;
        }
    // Tells cairo the pixels changed outside its own drawing calls.
    cairo_surface_mark_dirty(s);
}

// The result is dereferenced unchecked, so o must be a RawBitmap with data.
const RawBitmapData& Raw(Host& h, REALobject o) { return *h.DataAs<RawBitmapData>(o, "RawBitmap"); }

// Steps rows by rowBytes, so padding is skipped.
const uint8_t* RawPixel(const RawBitmapData& d, int64_t x, int64_t y) {
    return d.pixels + y * d.rowBytes + x * d.pixelBytes;
}

}  // namespace

TEST(RawBitmapConverter, RegistersTwoSharedMethods) {
    auto h = ConverterHost();
    EXPECT_EQ(h->Registrations("KxRawBitmapConverter"), std::vector<std::string>{"class RawBitmapConverter"});
    EXPECT_TRUE(h->DeclarationProblems().empty());
    kxhost::ClassInfo* cls = h->FindClass("RawBitmapConverter");
    ASSERT_TRUE(cls);
    // The flags are zero here, unlike RawBitmap's REALconsoleSafe.
    EXPECT_EQ(cls->def->mFlags, 0u);
    EXPECT_TRUE(cls->methods.empty());
    ASSERT_EQ(cls->sharedMethods.size(), 2u);
    // The shared methods are registered in this order: ToPicture first, then FromPicture.
    EXPECT_STREQ(cls->sharedMethods[0].def->declaration, kToPicture);
    EXPECT_STREQ(cls->sharedMethods[1].def->declaration, kFromPicture);
    EXPECT_HOST_CLEAN(*h);
}

// Every layout, both ways of carrying alpha, against the per-pixel rules:
// premultiplied alpha channel, or a mask of 255 - alpha.
TEST(RawBitmapConverter, ToPictureEveryLayout) {
    auto h = ConverterHost();
    const int64_t W = 301, H = 257;  // large enough to be split over threads
    for (int64_t format = 0; format < 13; ++format) {
        for (bool favorAlpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " favorAlpha " << favorAlpha);
            // format % 3 gives 0, 1 or 2 padding bytes per row. The seed changes with the format.
            Ref raw(*h, RandomRaw(*h, format, W, H, format % 3, static_cast<uint32_t>(format)));
            const RawBitmapData& d = Raw(*h, raw);
            Ref pic(*h, h->CallShared("RawBitmapConverter", kToPicture, raw.get(), favorAlpha));
            ASSERT_TRUE(pic);
            // Only the 2- and 4-channel layouts carry alpha. The X layouts count as 3 channels and
            // so carry none.
            const bool carriesAlpha = d.channels == 2 || d.channels == 4;
            // The alpha goes into the picture's own channel only when it is asked for and the
            // layout has it. Otherwise the picture is opaque, and any alpha goes to a mask.
            const bool alphaChannel = favorAlpha && carriesAlpha;
            EXPECT_EQ(h->Get(pic, "HasAlphaChannel").Boolean(), alphaChannel);
            EXPECT_EQ(h->Get(pic, "Width").Integer(), W);
            EXPECT_EQ(h->Get(pic, "Height").Integer(), H);
            Ref mask(*h, h->Call(pic, kGetMask, false));
            // Mask(false) returns a mask only when the converter made one. That happens exactly
            // when the layout carries alpha that did not go into the channel.
            ASSERT_EQ(static_cast<bool>(mask), carriesAlpha && !alphaChannel);
            int wrong = 0;
            for (int64_t y = 0; y < H; ++y)
                for (int64_t x = 0; x < W; ++x) {
                    const uint8_t* s = RawPixel(d, x, y);
                    // For layouts without alpha, alphaOffset is 0 and a holds a colour byte. It is
                    // then unused, since there is neither a mask nor an alpha channel.
                    unsigned r = s[d.redOffset], g = s[d.greenOffset], b = s[d.blueOffset], a = s[d.alphaOffset];
                    // In gray layouts the green and blue offsets are 0. In Ag that byte is the
                    // alpha, so both are replaced by the gray value.
                    if (d.channels <= 2) g = b = r;
                    // The picture pixel is read as B, G, R, A at bytes 0 to 3.
                    const uint8_t* p = kxhost::PicturePixel(*h, pic, static_cast<int>(x), static_cast<int>(y));
                    if (alphaChannel) {
                        // Premultiplication is (c * (a + 1)) >> 8. For example, c = 200 and a =
                        // 127 give 25600 >> 8 = 100. With a = 255, c is kept exactly, and with a =
                        // 0 the result is 0.
                        wrong += p[0] != ((b * (a + 1)) >> 8) || p[1] != ((g * (a + 1)) >> 8) ||
                                 p[2] != ((r * (a + 1)) >> 8) || p[3] != a;
                    } else {
                        // Without an alpha channel the colours are stored unscaled and the fourth
                        // byte is not checked.
                        wrong += p[0] != b || p[1] != g || p[2] != r;
                    }
                    if (mask) {
                        const uint8_t* m = kxhost::PicturePixel(*h, mask, static_cast<int>(x), static_cast<int>(y));
                        // Every mask colour byte is 255 - a, so an opaque pixel (a = 255) is black
                        // in the mask.
                        wrong += m[0] != 255 - a || m[1] != 255 - a || m[2] != 255 - a;
                    }
                }
            // Mismatches are counted, so all W * H pixels give a single failure line.
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, ToPictureGrayAlphaCornerValues) {
    auto h = ConverterHost();
    {
        // Format 1 is gA with width 2, height 1 and row bytes 0. The default row size is 4 bytes.
        Ref raw(*h, h->Construct("RawBitmap", kBlockCtor, nullptr, 2, 1, 0, 1));  // gA
        uint8_t* px = Raw(*h, raw).pixels;
        // Pixel 0 is gray 200 with alpha 0. Pixel 1 is gray 200 with alpha 255.
        const uint8_t bytes[] = {200, 0, 200, 255};
        std::memcpy(px, bytes, 4);
        Ref withAlpha(*h, h->CallShared("RawBitmapConverter", kToPicture, raw.get(), true));
        // Alpha 0 premultiplies every byte to (200 * 1) >> 8 = 0.
        EXPECT_EQ(std::vector<uint8_t>(kxhost::PicturePixel(*h, withAlpha, 0, 0),
                                       kxhost::PicturePixel(*h, withAlpha, 0, 0) + 4),
                  (std::vector<uint8_t>{0, 0, 0, 0}));
        // Alpha 255 keeps the gray: 200 * 256 >> 8 = 200.
        EXPECT_EQ(std::vector<uint8_t>(kxhost::PicturePixel(*h, withAlpha, 1, 0),
                                       kxhost::PicturePixel(*h, withAlpha, 1, 0) + 4),
                  (std::vector<uint8_t>{200, 200, 200, 255}));
        // The default favours the mask: white where transparent, black where opaque.
        Ref masked(
            *h, h->CallShared("RawBitmapConverter",
                              "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = false) as Picture",
                              raw.get()));
        Ref mask(*h, h->Call(masked, kGetMask, false));
        ASSERT_TRUE(mask);
        // The masked picture keeps the gray 200 even where the pixel is fully transparent. Index 2
        // is the red byte.
        EXPECT_EQ(kxhost::PicturePixel(*h, masked, 0, 0)[2], 200);
        EXPECT_EQ(kxhost::PicturePixel(*h, mask, 0, 0)[2], 255);
        EXPECT_EQ(kxhost::PicturePixel(*h, mask, 1, 0)[2], 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, ToPictureNilForNilOrInvalid) {
    auto h = ConverterHost();
    {
        // A nil image gives nil.
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kToPicture, nullptr, true).IsNil());
        // Format 13 lies past the last layout, so the bitmap is invalid.
        Ref invalid(*h, h->Construct("RawBitmap", kBlockCtor, nullptr, 10, 5, 0, 13));
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kToPicture, invalid.get(), false).IsNil());
        // Larger than any picture the host makes.
        Ref huge(*h, h->Construct("RawBitmap", kBlockCtor, nullptr, 40000, 1, 0, 0));
        // This confirms that the nil below comes from the picture size and not from an invalid
        // bitmap.
        ASSERT_TRUE(h->Get(huge, "IsValid").Boolean());
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kToPicture, huge.get(), false).IsNil());
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, FromPictureWithAlphaUnpremultiplies) {
    auto h = ConverterHost();
    {
        // This is the alpha picture kind, which FillRandom recognises as ARGB32.
        Ref pic(*h, kxhost::NewAlphaPicture(*h, 300, 260));
        FillRandom(*h, pic, 7);
        // Premultiplied 100 at alpha 127 unpremultiplies to 100 * 256 / 128 = 200, as the check of
        // the first four bytes expects.
        const uint8_t fixed[] = {100, 100, 100, 127};
        std::memcpy(kxhost::PicturePixel(*h, pic, 0, 0), fixed, 4);
        cairo_surface_mark_dirty(kxhost::PictureSurface(*h, pic));
        Ref raw(*h, h->CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        ASSERT_TRUE(raw);
        const RawBitmapData& d = Raw(*h, raw);
        // Format 5 is RGBA. The rows are 4 * 300 = 1200 bytes, with no padding.
        EXPECT_EQ(h->Get(raw, "ImageFormat").Integer(), 5);
        EXPECT_EQ(d.rowBytes, 300 * 4);
        EXPECT_EQ(std::vector<uint8_t>(d.pixels, d.pixels + 4), (std::vector<uint8_t>{200, 200, 200, 127}));
        int wrong = 0;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 300; ++x) {
                const uint8_t* p = kxhost::PicturePixel(*h, pic, x, y);
                const uint8_t* r = RawPixel(d, x, y);
                const unsigned a = p[3];
                // Unpremultiplication is c * 256 / (a + 1). Because FillRandom keeps c <= a, the
                // result stays below 256. Picture bytes B, G, R become raw R, G, B.
                wrong += r[0] != static_cast<uint8_t>(p[2] * 256u / (a + 1)) ||
                         r[1] != static_cast<uint8_t>(p[1] * 256u / (a + 1)) ||
                         r[2] != static_cast<uint8_t>(p[0] * 256u / (a + 1)) || r[3] != a;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, FromPictureWithoutAlphaGivesRGBOrMaskedRGBA) {
    auto h = ConverterHost();
    {
        // A 32-bit picture with no mask converts to RGB (format 3) with unpadded rows of 290 * 3 =
        // 870 bytes.
        Ref pic(*h, kxhost::NewPicture(*h, 290, 250, 32));
        FillRandom(*h, pic, 3);
        Ref rgb(*h, h->CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        ASSERT_TRUE(rgb);
        EXPECT_EQ(h->Get(rgb, "ImageFormat").Integer(), 3);
        EXPECT_EQ(h->Get(rgb, "RowBytes").Integer(), 290 * 3);

        Ref mask(*h, kxhost::NewPicture(*h, 290, 250, 32));
        FillRandom(*h, mask, 4);
        // Once a mask is set, the result becomes RGBA and its alpha is taken from the mask.
        h->Assign(pic, kSetMask, mask.get());
        Ref rgba(*h, h->CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        ASSERT_TRUE(rgba);
        EXPECT_EQ(h->Get(rgba, "ImageFormat").Integer(), 5);
        EXPECT_EQ(h->Get(rgba, "RowBytes").Integer(), 290 * 4);
        const RawBitmapData& d3 = Raw(*h, rgb);
        const RawBitmapData& d4 = Raw(*h, rgba);
        int wrong = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 290; ++x) {
                const uint8_t* p = kxhost::PicturePixel(*h, pic, x, y);
                const uint8_t* m = kxhost::PicturePixel(*h, mask, x, y);
                const uint8_t* r3 = RawPixel(d3, x, y);
                const uint8_t* r4 = RawPixel(d4, x, y);
                wrong += r3[0] != p[2] || r3[1] != p[1] || r3[2] != p[0];
                // The mask's three colour bytes are random and differ from each other. This checks
                // that alpha is 255 minus the byte at index 2 alone.
                wrong += r4[0] != p[2] || r4[1] != p[1] || r4[2] != p[0] || r4[3] != 255 - m[2];
            }
        EXPECT_EQ(wrong, 0);

        // Back again: the mask carries the alpha unchanged.
        Ref back(*h, h->CallShared("RawBitmapConverter", kToPicture, rgba.get(), false));
        Ref again(*h, h->CallShared("RawBitmapConverter", kFromPicture, back.get()));
        ASSERT_TRUE(again);
        const RawBitmapData& d5 = Raw(*h, again);
        // ToPicture writes 255 - a into the mask and FromPicture reads 255 minus that, giving back
        // a. Colours are unscaled both ways, and with no padding the whole buffer must match.
        EXPECT_EQ(std::memcmp(d4.pixels, d5.pixels, static_cast<size_t>(d4.rowBytes * d4.height)), 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, FromPictureRefusals) {
    auto h = ConverterHost();
    {
        // A nil picture gives nil.
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kFromPicture, nullptr).IsNil());
        Ref pic(*h, kxhost::NewPicture(*h, 20, 10, 32));
        // A picture claiming two images is refused. The count is set back to 1 so that the next
        // refusal is due to the mask alone.
        kxhost::SetImageCount(*h, pic, 2);
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kFromPicture, pic.get()).IsNil());
        kxhost::SetImageCount(*h, pic, 1);
        // A mask smaller than the picture would be read past its end.
        Ref small(*h, kxhost::NewPicture(*h, 20, 9, 32));
        // The mask has 9 rows against the picture's 10.
        h->Assign(pic, kSetMask, small.get());
        EXPECT_TRUE(h->CallShared("RawBitmapConverter", kFromPicture, pic.get()).IsNil());
    }
    EXPECT_HOST_CLEAN(*h);
}

// An 8-bit picture is drawn into a new 24-bit one before it is read; a 1-bit
// mask likewise.
TEST(RawBitmapConverter, FromPictureRedrawsShallowPictures) {
    auto h = ConverterHost();
    {
        Ref a8(*h, kxhost::NewPicture(*h, 16, 4, 8));
        ASSERT_TRUE(a8);
        cairo_surface_t* s = kxhost::PictureSurface(*h, a8);
        // Pending drawing is flushed before the surface bytes are written directly, and the
        // surface is marked dirty afterwards.
        cairo_surface_flush(s);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                cairo_image_surface_get_data(s)[y * cairo_image_surface_get_stride(s) + x] =
                    static_cast<uint8_t>(x * 17);
        cairo_surface_mark_dirty(s);
        Ref raw(*h, h->CallShared("RawBitmapConverter", kFromPicture, a8.get()));
        ASSERT_TRUE(raw);
        // The redrawn picture has no alpha, so the result is RGB.
        EXPECT_EQ(h->Get(raw, "ImageFormat").Integer(), 3);
        const RawBitmapData& d = Raw(*h, raw);
        for (int x = 0; x < 16; ++x) {
            // Coverage x * 17 of black over the new picture's white.
            const uint8_t v = static_cast<uint8_t>(255 - x * 17);
            EXPECT_EQ(std::vector<uint8_t>(RawPixel(d, x, 3), RawPixel(d, x, 3) + 3), (std::vector<uint8_t>{v, v, v}))
                << x;
        }

        Ref pic(*h, kxhost::NewPicture(*h, 16, 4, 32));
        Ref a1(*h, kxhost::NewPicture(*h, 16, 4, 1));
        cairo_surface_t* bits = kxhost::PictureSurface(*h, a1);
        cairo_surface_flush(bits);
        uint8_t* row2 = cairo_image_surface_get_data(bits) + 2 * cairo_image_surface_get_stride(bits);
        // Clears all four rows of the 1-bit surface before the single bit is set.
        std::memset(cairo_image_surface_get_data(bits), 0,
                    static_cast<size_t>(4 * cairo_image_surface_get_stride(bits)));
        row2[0] = 1 << 5;  // pixel (5, 2) set
        cairo_surface_mark_dirty(bits);
        h->Assign(pic, kSetMask, a1.get());
        Ref masked(*h, h->CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        ASSERT_TRUE(masked);
        // Because the picture has a mask, the result is RGBA.
        EXPECT_EQ(h->Get(masked, "ImageFormat").Integer(), 5);
        // A set bit draws black (opaque), a clear one leaves white (transparent).
        EXPECT_EQ(RawPixel(Raw(*h, masked), 5, 2)[3], 255);
        // The neighbours of (5, 2) in its row and in its column stay transparent.
        EXPECT_EQ(RawPixel(Raw(*h, masked), 4, 2)[3], 0);
        EXPECT_EQ(RawPixel(Raw(*h, masked), 5, 1)[3], 0);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(RawBitmapConverter, ShallowPictureWithoutTheHostsHelpGivesNil) {
    // Each run drops one host entry: one for drawing a picture and one for reading an object
    // property.
    for (const char* missing : {"RuntimeGraphicsDrawPicture", "REALGetPropValueObject"}) {
        SCOPED_TRACE(missing);
        kxhost::HostOptions options;
        options.withoutEntries = {missing};
        auto h = ConverterHost(options);
        {
            Ref a8(*h, kxhost::NewPicture(*h, 16, 4, 8));
            // Without the dropped entry, the 8-bit picture cannot be redrawn, so the result is
            // nil.
            EXPECT_TRUE(h->CallShared("RawBitmapConverter", kFromPicture, a8.get()).IsNil());
            Ref rgb(*h, kxhost::NewPicture(*h, 16, 4, 32));
            Ref raw(*h, h->CallShared("RawBitmapConverter", kFromPicture, rgb.get()));
            // A 32-bit picture needs no redraw and still converts.
            EXPECT_TRUE(raw);
        }
        EXPECT_HOST_CLEAN(*h);
    }
}

// Without the block's Size the raw bitmap keeps no buffer: the converter must
// see that its new bitmap is invalid rather than write through a nil pointer.
TEST(RawBitmapConverter, FromPictureNilWhenItsRawBitmapIsInvalid) {
    kxhost::HostOptions options;
    // Without this entry the bitmap cannot read its block's Size.
    options.withoutEntries = {"REALGetPropValueInteger"};
    auto h = ConverterHost(options);
    {
        // Both the alpha path and the opaque path of FromPicture are covered.
        for (bool alpha : {false, true}) {
            Ref pic(*h, alpha ? kxhost::NewAlphaPicture(*h, 8, 4) : kxhost::NewPicture(*h, 8, 4, 32));
            EXPECT_TRUE(h->CallShared("RawBitmapConverter", kFromPicture, pic.get()).IsNil()) << alpha;
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

namespace {

// Every byte the converter writes for one fixed set of inputs.
std::vector<uint8_t> ConversionBytes(Host& h) {
    std::vector<uint8_t> out;
    auto append = [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
    auto appendPicture = [&](REALobject pic) {
        cairo_surface_t* s = kxhost::PictureSurface(h, pic);
        // Flushes before the raw surface data is copied. The copy takes each row's full stride,
        // padding included.
        cairo_surface_flush(s);
        append(cairo_image_surface_get_data(s),
               static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s));
    };
    // The formats are gA, BGRA and BGRX, which cover a gray layout with alpha, a four-channel
    // layout with alpha, and one with an X byte.
    for (int64_t format : {1, 7, 11}) {
        // The odd size, padding and fixed seed give both hosts identical input.
        Ref raw(h, RandomRaw(h, format, 701, 499, 3, 11));
        for (bool favorAlpha : {false, true}) {
            Ref pic(h, h.CallShared("RawBitmapConverter", kToPicture, raw.get(), favorAlpha));
            appendPicture(pic);
            // A mask exists only for the alpha layouts when favorAlpha is false.
            if (Ref mask(h, h.Call(pic, kGetMask, false)); mask) appendPicture(mask);
        }
    }
    for (bool alpha : {false, true}) {
        // Odd sizes again, on both an opaque picture and an alpha picture.
        Ref pic(h, alpha ? kxhost::NewAlphaPicture(h, 699, 503) : kxhost::NewPicture(h, 699, 503, 32));
        FillRandom(h, pic, 12);
        Ref raw(h, h.CallShared("RawBitmapConverter", kFromPicture, pic.get()));
        const RawBitmapData& d = Raw(h, raw);
        append(d.pixels, static_cast<size_t>(d.rowBytes * d.height));
    }
    return out;
}

}  // namespace

// Each host loads its own copy of the plug-ins, which reads KX_THREADS on its
// first parallel run: one copy works serially, the other splits rows.
TEST(RawBitmapConverter, OneThreadAndManyAgree) {
    std::vector<uint8_t> serial, parallel;
    for (const char* threads : {"1", "7"}) {
        // Each host is created inside this scope, so the plug-in copy it loads sees this thread
        // count.
        kxtest::ThreadCount scope(threads);
        auto h = ConverterHost();
        (threads[0] == '1' ? serial : parallel) = ConversionBytes(*h);
        EXPECT_HOST_CLEAN(*h);
    }
    // An empty result would make the comparison below pass trivially.
    ASSERT_FALSE(serial.empty());
    EXPECT_TRUE(serial == parallel);
}
