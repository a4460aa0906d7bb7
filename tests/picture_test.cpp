// Pictures served by the stand-in host: sizes, properties, masks, the
// description lock and PNG files.
#include <cstring>
#include <filesystem>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::PixelWord;
using kxtest::SetPixelWord;

namespace {

// The depth constructor Xojo code itself calls, so these tests also reach pictures that were not
// made through NewPicture.
constexpr const char* kDepthConstructor = "Constructor(width as Integer, height as Integer, Depth as Integer)";

}  // namespace

// Each size is unusable in its own way: a zero or negative side, a side at or past 2^31, a side of
// 2^40, and 40000 x 40000, where each side is small but the 1,600,000,000 pixels take
// 6,400,000,000 bytes at four bytes a pixel.
TEST(HostPictures, UnusableSizesGiveNoPicture) {
    Host h;
    struct Size {
        int64_t w, ht;
    };
    for (Size s : {Size{0, 5}, Size{5, 0}, Size{-1, 5}, Size{5, -7}, Size{int64_t{1} << 31, 1},
                   Size{1, int64_t{1} << 40}, Size{40000, 40000}, Size{INT64_MIN, INT64_MIN}}) {
        // The trace puts the size into any failure message, because otherwise a failure names only
        // the loop.
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.ht);
        EXPECT_FALSE(kxhost::NewPicture(h, s.w, s.ht, 32));
        EXPECT_FALSE(kxhost::NewAlphaPicture(h, s.w, s.ht));
        // Constructed by Xojo code all the same: a picture object without
        // pixels, which reports size 0 and cannot be locked.
        Ref pic(h, h.Construct("Picture", kDepthConstructor, s.w, s.ht, 32));
        ASSERT_TRUE(pic);
        EXPECT_EQ(h.Get(pic, "Width").Integer(), 0);
        REALpictureDescription d{};
        // The lock entry is fetched raw and called through the plug-in's own signature, so the
        // test locks the picture the way a plug-in would; a picture without pixels must leave
        // pictureData null.
        reinterpret_cast<void (*)(REALobject, REALpictureDescription*)>(h.Entry("lockPictureDescription"))(pic, &d);
        EXPECT_EQ(d.pictureData, nullptr);
    }
    // These tests never make a picture at depths 0, 7, 31 or 64; the ones they do make use 24 or
    // 32.
    for (int64_t depth : {0, 7, 31, 64}) EXPECT_FALSE(kxhost::NewPicture(h, 4, 4, depth)) << depth;
    EXPECT_HOST_CLEAN(h);
}

TEST(HostPictures, PropertiesAndFreshPixels) {
    Host h;
    {
        struct Case {
            REALobject pic;
            int64_t depth;
            bool alpha;
            uint32_t pixel;   // what a new picture holds: white, or transparent
        };
        // The 2000 x 1100 picture holds 2,200,000 pixels, which is 8,800,000 bytes.
        Ref p32(h, kxhost::NewPicture(h, 7, 5, 32)), p24(h, kxhost::NewPicture(h, 7, 5, 24)),
            pa(h, kxhost::NewAlphaPicture(h, 7, 5)), big(h, kxhost::NewPicture(h, 2000, 1100, 32));
        for (Case c : {Case{p32, 32, false, 0xFFFFFFFF}, Case{p24, 24, false, 0xFFFFFFFF},
                       Case{pa, 32, true, 0x00000000}}) {
            EXPECT_EQ(h.Get(c.pic, "Width").Integer(), 7);
            EXPECT_EQ(h.Get(c.pic, "Height").Integer(), 5);
            EXPECT_EQ(h.Get(c.pic, "Depth").Integer(), c.depth);
            EXPECT_EQ(h.Get(c.pic, "HasAlphaChannel").Boolean(), c.alpha);
            EXPECT_EQ(h.Get(c.pic, "ImageCount").Integer(), 1);
            // (6, 4) is the last pixel of a 7 x 5 picture, so the check reaches the end of each
            // buffer; the 24-bit picture is also read as a full 32-bit word.
            EXPECT_EQ(PixelWord(h, c.pic, 6, 4), c.pixel);
        }
        EXPECT_EQ(PixelWord(h, big, 1999, 1099), 0xFFFFFFFFu);  // a buffer on huge pages
    }
    // The Refs live in the inner block so they are released before the check, which would
    // otherwise count the live pictures.
    EXPECT_HOST_CLEAN(h);
}

TEST(HostPictures, MaskIsCreatedOnRequestAndHeldByThePicture) {
    Host h;
    {
        Ref pic(h, kxhost::NewPicture(h, 6, 4, 32));
        // With Create false, a picture that has no mask answers nil and none is made.
        EXPECT_TRUE(h.Call(pic, "Mask(Create as Boolean) as Picture", false).IsNil());
        Ref created(h, h.Call(pic, "Mask(Create as Boolean) as Picture", true));
        ASSERT_TRUE(created);
        EXPECT_EQ(h.Get(created, "Width").Integer(), 6);
        EXPECT_EQ(PixelWord(h, created, 5, 3), 0xFF000000u);  // black: fully the picture
        Ref again(h, h.Call(pic, "Mask(Create as Boolean) as Picture", false));
        // A second request returns the very object that was created, so the picture holds its mask
        // and does not make a new one each time.
        EXPECT_EQ(again.get(), created.get());

        Ref other(h, kxhost::NewPicture(h, 6, 4, 32));
        h.Assign(pic, "Mask(assigns newMask as Picture)", other.get());
        Ref now(h, h.Call(pic, "Mask(Create as Boolean) as Picture", false));
        // After the assignment, the picture hands back the assigned picture itself, not a copy of
        // it.
        EXPECT_EQ(now.get(), other.get());
        // A picture with an alpha channel has no mask.
        Ref alpha(h, kxhost::NewAlphaPicture(h, 6, 4));
        EXPECT_TRUE(h.Call(alpha, "Mask(Create as Boolean) as Picture", true).IsNil());
    }
    EXPECT_HOST_CLEAN(h);
}

TEST(HostPictures, DescriptionLockGivesACairoContextOnThePicture) {
    Host h;
    {
        Ref pic(h, kxhost::NewPicture(h, 9, 3, 24));
        auto lock = reinterpret_cast<void (*)(REALobject, REALpictureDescription*)>(h.Entry("lockPictureDescription"));
        auto unlock = reinterpret_cast<void (*)(REALobject)>(h.Entry("unlockPictureDescription"));
        REALpictureDescription d{};
        lock(pic, &d);
        EXPECT_EQ(d.pictureType, 12);
        ASSERT_TRUE(d.pictureData);
        // The context draws on the picture's own surface, so anything drawn through pictureData
        // lands in the picture's pixels.
        EXPECT_EQ(cairo_get_target(static_cast<cairo_t*>(d.pictureData)), kxhost::PictureSurface(h, pic));
        EXPECT_EQ(d.width, 9);
        EXPECT_EQ(d.height, 3);
        EXPECT_EQ(d.depth, 24);
        // The host counts open locks, and each lock needs exactly one unlock.
        EXPECT_EQ(h.OpenPictureLocks(), 1);
        unlock(pic);
        EXPECT_EQ(h.OpenPictureLocks(), 0);
        unlock(pic);  // one unlock too many is misuse
        EXPECT_EQ(h.faults().size(), 1u);
    }
}

TEST(HostPictures, PNGRoundTrip) {
    Host h;
    // A fixed name in the temporary directory; the file is removed once the Refs are gone.
    const std::string path = (std::filesystem::temp_directory_path() / "kx_picture_test.png").string();
    {
        Ref pic(h, kxhost::NewPicture(h, 5, 4, 32));
        // Every pixel gets its own opaque colour, so a swapped row or column shows up; for (2, 1)
        // the low bits are 80 + 0x1200 + 0x30000 = 0x31250, giving 0xFF031250.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                SetPixelWord(h, pic, x, y, 0xFF000000u | static_cast<uint32_t>(x * 40 + y * 0x1200 + 0x30000));
        ASSERT_TRUE(kxhost::SavePNG(h, pic, path));
        Ref back(h, kxhost::LoadPNG(h, path));
        ASSERT_TRUE(back);
        // A picture that was saved fully opaque loads back without an alpha channel.
        EXPECT_FALSE(h.Get(back, "HasAlphaChannel").Boolean());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelWord(h, back, x, y), PixelWord(h, pic, x, y));
        // A file that is missing gives no picture.
        EXPECT_FALSE(kxhost::LoadPNG(h, path + ".missing"));
    }
    std::filesystem::remove(path);
    EXPECT_HOST_CLEAN(h);
}
