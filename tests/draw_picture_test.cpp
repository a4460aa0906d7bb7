// The host entry "RuntimeGraphicsDrawPicture".
#include <cairo.h>

#include "host/picture.h"
#include "test_support.h"

using kxhost::Ref;

namespace {

using DrawPictureEntry = void (*)(REALobject, REALobject, RBInteger, RBInteger, RBInteger, RBInteger, RBInteger,
                                  RBInteger, RBInteger, RBInteger);

// The top byte is masked off so that only the red, green and blue parts are compared.
uint32_t PixelAt(kxhost::Host& h, REALobject pic, int x, int y) { return kxtest::PixelWord(h, pic, x, y) & 0xFFFFFF; }

}  // namespace

TEST(DrawPicture, OwnSizeAndSourceRectangle) {
    kxhost::Host h;
    auto draw = reinterpret_cast<DrawPictureEntry>(h.Entry("RuntimeGraphicsDrawPicture"));
    ASSERT_TRUE(draw);
    {
        // The loop below gives pixel (x, y) the value 0x10 times its row-major position plus one,
        // so (1,1) is 0x50 and (2,1) is 0x60.
        Ref source(h, kxhost::NewPicture(h, 3, 2, 32));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                kxtest::SetPixelWord(h, source, x, y, 0xFF000000u | static_cast<uint32_t>(0x10 * (y * 3 + x + 1)));
        Ref target(h, kxhost::NewPicture(h, 6, 5, 32));
        Ref g(h, h.Get(target, "Graphics"));
        // The entries take no host argument, so the scope makes h the active host while they run.
        kxhost::Host::ActiveScope scope(&h);
        // With -10000 for both sizes, the whole 3 by 2 source is copied unscaled at (0,0), as the
        // check loop expects.
        draw(g, source, 0, 0, -10000, -10000, 0, 0, -10000, -10000);
        draw(g, source, 3, 3, 2, 1, 1, 1, 2, 1);  // source pixels (1, 1) and (2, 1) at (3, 3) and (4, 3)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Pixels that no draw reached keep the target's white.
                uint32_t want = 0xFFFFFF;
                if (x < 3 && y < 2) want = static_cast<uint32_t>(0x10 * (y * 3 + x + 1));
                if (y == 3 && x == 3) want = 0x50;
                if (y == 3 && x == 4) want = 0x60;
                EXPECT_EQ(PixelAt(h, target, x, y), want) << x << "," << y;
            }
        draw(source, source, 0, 0, -10000, -10000, 0, 0, -10000, -10000);  // a picture is no Graphics
    }
    // Nothing left behind; the one misuse recorded.
    EXPECT_EQ(kxtest::AccountingReport(h),
              "fault: RuntimeGraphicsDrawPicture: not a live Graphics of a picture and a live picture\n");
}
