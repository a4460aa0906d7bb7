// The shared picture helpers, called through a test plug-in the way effects
// call them.

#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;
using kxtest::ProgressRecorder;

namespace {

// The probe plug-in exposes the shared picture helpers as module methods that the tests call by
// their full signatures below.
constexpr const char* kProbe = KX_TEST_PLUGIN_DIR "/libKxCommonProbe.so";
constexpr const char* kNew = "NewPicture(width as Integer,height as Integer,depth as Integer) as Picture";
constexpr const char* kCopyMask = "CopyMask(src as Picture,dst as Picture) as Boolean";
constexpr const char* kRowBytes = "RowBytes(p as Picture) as Integer";
constexpr const char* kRowBytesPrelocked = "RowBytesPrelocked(p as Picture) as Integer";
constexpr const char* kFill = "Fill(p as Picture,c as Color,total as Integer,progress as IProgressHandler) as Picture";

// Stream interfaces are loaded before the probe; EXPECT rather than ASSERT lets a failed load
// still reach the checks that follow.
std::unique_ptr<Host> ProbeHost(kxhost::HostOptions options = {}) {
    auto h = std::make_unique<Host>(options);
    EXPECT_TRUE(h->Load("KxStreamInterfaces"));
    EXPECT_TRUE(h->Load(kProbe));
    return h;
}

}  // namespace

TEST(PictureHelpers, CreatePictureAndLock) {
    auto h = ProbeHost();
    {
        Ref p32(*h, h->CallModule("CommonProbe", kNew, 13, 4, 32));
        Ref p24(*h, h->CallModule("CommonProbe", kNew, 13, 4, 24));
        ASSERT_TRUE(p32 && p24);
        EXPECT_EQ(h->RefCount(p32), 1);
        EXPECT_EQ(h->Get(p32, "Depth").Integer(), 32);
        EXPECT_EQ(h->Get(p24, "Depth").Integer(), 24);
        // cairo's stride: 4 bytes a pixel for both depths.
        for (const char* form : {kRowBytes, kRowBytesPrelocked}) {
            EXPECT_EQ(h->CallModule("CommonProbe", form, p32.get()).Integer(), 52);
            EXPECT_EQ(h->CallModule("CommonProbe", form, p24.get()).Integer(), 52);
        }
        // A size the host refuses: a picture object that cannot be locked.
        Ref empty(*h, h->CallModule("CommonProbe", kNew, 0, 4, 32));
        for (const char* form : {kRowBytes, kRowBytesPrelocked}) {
            EXPECT_EQ(h->CallModule("CommonProbe", form, empty.get()).Integer(), -1);
            EXPECT_EQ(h->CallModule("CommonProbe", form, nullptr).Integer(), -1);
        }
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PictureHelpers, HostWithoutTheEntriesGivesNothing) {
    kxhost::HostOptions noLock;
    // Each host lacks one host entry: without the lock entry RowBytes gives -1, and without the
    // object-type entry NewPicture gives nil.
    noLock.withoutEntries = {"lockPictureDescription"};
    auto h = ProbeHost(noLock);
    kxhost::HostOptions noClass;
    noClass.withoutEntries = {"pluginObjectType"};
    auto h2 = ProbeHost(noClass);
    {
        Ref pic(*h, kxhost::NewPicture(*h, 4, 4));
        EXPECT_EQ(h->CallModule("CommonProbe", kRowBytes, pic.get()).Integer(), -1);
        EXPECT_TRUE(h2->CallModule("CommonProbe", kNew, 4, 4, 32).IsNil());
    }
    EXPECT_HOST_CLEAN(*h);
    EXPECT_HOST_CLEAN(*h2);
}

TEST(PictureHelpers, MaskCopiedWithBalancedReferences) {
    auto h = ProbeHost();
    {
        Ref src(*h, kxhost::NewPicture(*h, 4, 4));
        Ref dst(*h, kxhost::NewPicture(*h, 4, 4));
        // The source has no mask yet, so CopyMask reports false.
        EXPECT_FALSE(h->CallModule("CommonProbe", kCopyMask, src.get(), dst.get()).Boolean());
        Ref mask(*h, h->Call(src, "Mask(Create as Boolean) as Picture", true));
        EXPECT_TRUE(h->CallModule("CommonProbe", kCopyMask, src.get(), dst.get()).Boolean());
        Ref copied(*h, h->Call(dst, "Mask(Create as Boolean) as Picture", false));
        // The destination now holds the very same mask object, not a copy of its pixels.
        EXPECT_EQ(copied.get(), mask.get());
        EXPECT_EQ(h->RefCount(mask), 4);  // our two, the source's, the copy's
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST(PictureHelpers, FinishMakesOneLastProgressCall) {
    auto h = ProbeHost();
    {
        Ref pic(*h, kxhost::NewPicture(*h, 3, 2));
        // Fill returns the picture it was given; the colour 0x00A0B0C0 is stored blue first, so
        // the bytes of pixel (2,1), the last one, read C0, B0, A0.
        Ref same(*h, h->CallModule("CommonProbe", kFill, pic.get(), 0x00A0B0C0u, 77, nullptr));
        EXPECT_EQ(same.get(), pic.get());
        uint8_t* p = kxhost::PicturePixel(*h, pic, 2, 1);
        EXPECT_EQ(p[0], 0xC0);
        EXPECT_EQ(p[1], 0xB0);
        EXPECT_EQ(p[2], 0xA0);
        ProgressRecorder progress(*h);
        Ref again(*h, h->CallModule("CommonProbe", kFill, pic.get(), 0u, 77, progress.object()));
        // Whatever steps run before, finishing makes exactly one more progress call, with done
        // equal to the total, here 77 of 77.
        EXPECT_EQ(progress.calls(), (std::vector<ProgressRecorder::Call>{{77, 77}}));
        // An object without OnProgress is silent, not an error.
        Ref silent(*h, h->CallModule("CommonProbe", kFill, pic.get(), 0u, 77, pic.get()));
        EXPECT_TRUE(silent);
    }
    EXPECT_HOST_CLEAN(*h);
}
