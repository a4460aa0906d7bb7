// The stand-in image-filter base class: its slots, the row runner and the
// picture entries, driven with workers of the test's own.
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <vector>

#include "common/mp_image_filter.h"
#include "host/picture.h"
#include "test_support.h"

using kxhost::Host;
using kxhost::Ref;

namespace {

// A work context with a tail the workers record into.
struct RecordingContext {
    // The workers get only the header's address and cast it back to RecordingContext, so the
    // header must stay the first member; the fields after it are the "tail" the runner must not
    // touch.
    MPFilterContext header;
    // Points into a vector the test owns, indexed by row number, so a row handed out twice or
    // never shows up as a count other than 1.
    std::atomic<int>* rowHits;   // one counter per row
    std::atomic<int> blocks;
    std::atomic<int> maskRuns;
    // Set to a known value before a run and checked afterwards, so any write by the runner past
    // the header would change it.
    int64_t tailMarker;
};

// Counts one block per call, then bumps every row in the half-open range [firstRow, endRow) and
// reports each through CountRowDone, so after a full run header.rowsDone should equal the picture
// height.
int32_t RecordRows(MPParamBlock* block) {
    auto* c = reinterpret_cast<RecordingContext*>(block->context);
    c->blocks.fetch_add(1);
    for (int32_t r = block->firstRow; r < block->endRow; ++r) {
        c->rowHits[r].fetch_add(1);
        CountRowDone(c->header.rowsDone);
    }
    return 0;
}

// Counts itself as a mask run and then does the same work as RecordRows, so maskRuns equals blocks
// only when every block went through this worker.
int32_t RecordMaskRows(MPParamBlock* block) {
    reinterpret_cast<RecordingContext*>(block->context)->maskRuns.fetch_add(1);
    return RecordRows(block);
}

// A host with only the MPImageFilter class loaded, one instance of it, and that instance's data
// block; a null data pointer means the class data was not found.
struct FilterFixture {
    std::unique_ptr<Host> h = kxtest::MakeHost({"MPImageFilter"});
    Ref filter{*h, h->NewInstance("MPImageFilter")};
    MPImageFilterData* data = h->DataAs<MPImageFilterData>(filter, "MPImageFilter");
};

}  // namespace

TEST(MPImageFilter, ConstructorFillsTheThreeRunnerSlotsOnly) {
    FilterFixture f;
    ASSERT_TRUE(f.data);
    EXPECT_TRUE(f.data->RunFilterParts && f.data->RunFilterNew && f.data->RunFilterInPlace);
    EXPECT_EQ(f.data->unused, nullptr);
    EXPECT_EQ(f.data->passValue, 0);
    EXPECT_EQ(f.data->FilterError, 0);
    EXPECT_EQ(f.data->passPointer, nullptr);
    f.filter.Reset();
    EXPECT_HOST_CLEAN(*f.h);
}

TEST(MPImageFilter, RunFilterPartsHandsOutEveryRowOnceAndCountsThemAll) {
    FilterFixture f;
    Host::ActiveScope scope(f.h.get());
    struct Case {
        int32_t width, height, hint;
    };
    // Cases include a single pixel, fewer rows than workers, a zero hint, and 4096x301 = 1,232,896
    // pixels, which is the only case at or above the one-million threshold checked below.
    for (Case c : {Case{1, 1, 4}, Case{7, 3, 2}, Case{4096, 301, 2}, Case{1, 5000, 8}, Case{300, 300, 0}}) {
        std::vector<std::atomic<int>> hits(c.height);
        RecordingContext ctx{};
        ctx.header.width = c.width;
        ctx.header.height = c.height;
        // A stale value left from an earlier run; the check that rowsDone equals the height shows
        // the runner resets the count and does not add to it.
        ctx.header.rowsDone = 12345;  // stale count from an earlier run
        ctx.rowHits = hits.data();
        ctx.tailMarker = 0x5A5A;
        f.data->RunFilterParts(&ctx.header, RecordRows, c.hint);
        int wrong = 0;
        for (auto& n : hits) wrong += n.load() != 1;
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
        EXPECT_EQ(ctx.header.rowsDone, c.height);
        EXPECT_EQ(ctx.tailMarker, 0x5A5A);
        const char* threads = std::getenv("KX_THREADS");
        // The split is expected only for big pictures and only when KX_THREADS is not set to 1,
        // since a single thread takes every row in one block.
        if (c.width * c.height >= 1'000'000 && !(threads && std::atoi(threads) == 1)) {
            EXPECT_GT(ctx.blocks.load(), 1);  // big runs are split over the pool
        }
    }
}

TEST(MPImageFilter, PictureEntriesFillTheWholeHeader) {
    FilterFixture f;
    Host::ActiveScope scope(f.h.get());
    Host& h = *f.h;
    // A 64-bit value whose low 32 bits are 0x56789ABC; the header check further down expects only
    // those bits to arrive.
    f.data->passValue = 0x1234'5678'9ABCLL;
    int anchor = 0;
    f.data->passPointer = &anchor;
    Ref src(h, kxhost::NewPicture(h, 13, 9));
    Ref mask(h, kxhost::NewPicture(h, 20, 11));
    const int32_t srcStride = cairo_image_surface_get_stride(kxhost::PictureSurface(h, src));
    const int32_t maskStride = cairo_image_surface_get_stride(kxhost::PictureSurface(h, mask));

    std::vector<std::atomic<int>> hits(9);
    RecordingContext ctx;
    // Fills only the header with 0xCD, so every header field checked below must have been written
    // by the runner rather than left from the fill.
    std::memset(static_cast<void*>(&ctx), 0xCD, sizeof ctx.header);  // garbage the runner must overwrite
    ctx.rowHits = hits.data();
    ctx.blocks = 0;
    ctx.maskRuns = 0;
    // The 20x11 mask is larger than the 13x9 source and is accepted; the result is a new picture
    // the caller owns, hence the reference count of 1.
    Ref result(h, f.data->RunFilterNew(f.data, &ctx.header, RecordRows, RecordMaskRows, src, mask, 2));
    ASSERT_TRUE(result);
    EXPECT_NE(result.get(), src.get());
    EXPECT_EQ(h.RefCount(result), 1);
    EXPECT_EQ(h.Get(result, "Width").Integer(), 13);
    EXPECT_EQ(h.Get(result, "Height").Integer(), 9);
    EXPECT_EQ(h.Get(result, "Depth").Integer(), 32);
    const MPFilterContext& c = ctx.header;
    EXPECT_EQ(c.width, 13);
    EXPECT_EQ(c.height, 9);
    EXPECT_EQ(c.rowsDone, 9);
    EXPECT_EQ(c.passValue, 0x56789ABCu);
    EXPECT_EQ(c.passPointer, &anchor);
    EXPECT_EQ(c.srcPixels, kxhost::PicturePixel(h, src, 0, 0));
    EXPECT_EQ(c.dstPixels, kxhost::PicturePixel(h, result, 0, 0));
    EXPECT_EQ(c.maskPixels, kxhost::PicturePixel(h, mask, 0, 0));
    EXPECT_EQ(c.bytesPerPixel, 4);
    EXPECT_EQ(c.maskBytesPerPixel, 4);
    EXPECT_EQ(c.srcRowBytes, srcStride);
    EXPECT_EQ(c.srcRowSkip, srcStride - 13 * 4);
    EXPECT_EQ(c.dstRowSkip, c.dstRowBytes - 13 * 4);
    EXPECT_EQ(c.maskRowBytes, maskStride);
    // The skip uses the source width, not the mask's: the mask stride minus 13 pixels of 4 bytes.
    EXPECT_EQ(c.maskRowSkip, maskStride - 13 * 4);
    EXPECT_EQ(ctx.maskRuns.load(), ctx.blocks.load());

    // In place: destination = source. Without a mask worker a mask is ignored.
    ctx.blocks = 0;
    ctx.maskRuns = 0;
    for (auto& n : hits) n = 0;
    // The in-place entry returns no picture and writes into the source; with a null mask worker
    // the mask is dropped and maskPixels stays null.
    EXPECT_EQ(f.data->RunFilterInPlace(f.data, &ctx.header, RecordRows, nullptr, src, mask, 2), nullptr);
    EXPECT_EQ(c.dstPixels, c.srcPixels);
    EXPECT_EQ(c.dstRowBytes, srcStride);
    EXPECT_EQ(c.maskPixels, nullptr);
    EXPECT_EQ(c.rowsDone, 9);
    EXPECT_EQ(ctx.maskRuns.load(), 0);
    EXPECT_EQ(f.data->FilterError, 0);

    result.Reset();
    src.Reset();
    mask.Reset();
    f.filter.Reset();
    EXPECT_HOST_CLEAN(h);
}

TEST(MPImageFilter, UnusablePicturesSetTheErrorWordAndLeaveNothingBehind) {
    FilterFixture f;
    Host::ActiveScope scope(f.h.get());
    Host& h = *f.h;
    Ref good(h, kxhost::NewPicture(h, 8, 8));
    Ref alpha(h, kxhost::NewAlphaPicture(h, 8, 8));
    Ref shallow(h, kxhost::NewPicture(h, 8, 8, 16));
    Ref small(h, kxhost::NewPicture(h, 8, 7));
    struct Case {
        const char* what;
        REALobject source, mask;
        MPFilterWorker worker;
        intptr_t error;
    };
    // Each case names the error word the entries should set: picture errors for a nil or 16-bit
    // source, mask errors for a mask that is too small or 16-bit, an argument error without a
    // worker, and 0 for an alpha picture used as its own mask.
    const Case cases[] = {
        {"nil source", nullptr, nullptr, RecordRows, kFilterErrorPicture},
        {"16-bit source", shallow, nullptr, RecordRows, kFilterErrorPicture},
        {"mask smaller than the source", good, small, RecordRows, kFilterErrorMask},
        {"16-bit mask", good, shallow, RecordRows, kFilterErrorMask},
        {"no worker", good, nullptr, nullptr, kFilterErrorArgument},
        {"alpha picture and its own mask", alpha, alpha, RecordRows, 0},
    };
    std::vector<std::atomic<int>> hits(8);
    for (const Case& c : cases) {
        // Both entries must reject the same inputs in the same way, so every case runs through
        // each.
        for (MPRunFilter run : {f.data->RunFilterNew, f.data->RunFilterInPlace}) {
            f.data->FilterError = 0;
            RecordingContext ctx{};
            ctx.rowHits = hits.data();
            REALobject out = run(f.data, &ctx.header, c.worker, RecordMaskRows, c.source, c.mask, 2);
            EXPECT_EQ(f.data->FilterError, c.error) << c.what;
            // On any error nothing is returned and no worker block ran, so the check happens
            // before any work is handed out.
            if (c.error) {
                EXPECT_EQ(out, nullptr) << c.what;
                EXPECT_EQ(ctx.blocks.load(), 0) << c.what;
            }
            if (out) h.Release(out);
            // Each run, failed or not, must release every picture lock it took.
            EXPECT_EQ(h.OpenPictureLocks(), 0) << c.what;
        }
    }
    good.Reset();
    alpha.Reset();
    shallow.Reset();
    small.Reset();
    f.filter.Reset();
    EXPECT_HOST_CLEAN(h);
}
