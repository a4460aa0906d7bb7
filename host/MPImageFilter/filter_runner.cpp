/*
 * Runs a filter's row worker over a picture for the image-filter base. RunFilterNew and
 * RunFilterInPlace lock the source, an optional covering mask and, for a new picture, a 32-bit
 * destination, then fill the shared MPFilterContext header through FillHeader. RunFilterParts
 * splits the rows into chunks sized by RowsPerChunk and passes each chunk to the worker as an
 * MPParamBlock holding [first, end) and the context. Workers write through the header's pointers
 * and row strides, so the header must be filled before RunFilterParts runs; TrimEffect calls
 * RunFilterParts with its own context laid out like the header.
 */
#include "filter_runner.h"

#include <algorithm>

#include "common/picture_access.h"
#include "common/row_runner.h"

namespace {

// Work is counted in pixels times the run hint (the effect's relative cost
// per pixel). Below kMinParallelWork a run stays on the calling thread; above
// it, each chunk of rows holds about kChunkWork.
constexpr int64_t kMinParallelWork = 128 * 1024;
constexpr int64_t kChunkWork = 64 * 1024;

// Width 0 counts as 1 and the hint is clamped to 1..64. Width 100 at hint 2 costs 200 per row: 500
// rows (100000) stay one chunk of 500, while 1000 rows give 65536 / 200 = 327 rows per chunk. A
// row costing more than kChunkWork still gets a chunk of 1 row.
int64_t RowsPerChunk(int32_t width, int32_t height, int32_t runHint) {
    int64_t rowWork = static_cast<int64_t>(std::max(width, 1)) * std::clamp(runHint, 1, 64);
    if (rowWork * height < kMinParallelWork) return height;
    return std::clamp<int64_t>(kChunkWork / rowWork, 1, height);
}

void FillHeader(MPFilterContext* c, const MPImageFilterData* filter, const KBitmap& src, const KBitmap& dst,
                const KBitmap* mask) {
    *c = MPFilterContext{};
    c->width = KWidth(src);
    c->height = KHeight(src);
    c->passValue = static_cast<uint32_t>(filter->passValue);
    c->passPointer = filter->passPointer;
    c->bytesPerPixel = kBytesPerPixel;
    int32_t rowPixelBytes = c->width * kBytesPerPixel;
    c->srcPixels = src.pixels;
    c->srcRowBytes = KRowBytes(src);
    // Row skip is the padding after a row's pixels: its row bytes less width times the pixel size.
    c->srcRowSkip = c->srcRowBytes - rowPixelBytes;
    c->dstPixels = dst.pixels;
    c->dstRowBytes = KRowBytes(dst);
    c->dstRowSkip = c->dstRowBytes - rowPixelBytes;
    // Without a mask, the mask fields keep the zeros from the reset above.
    if (mask) {
        c->maskPixels = mask->pixels;
        c->maskBytesPerPixel = kBytesPerPixel;
        c->maskRowBytes = KRowBytes(*mask);
        c->maskRowSkip = c->maskRowBytes - rowPixelBytes;
    }
}

// RunFilterNew and RunFilterInPlace: lock, fill the header, run, release
// every lock on every path.
REALobject RunFilter(bool inPlace, MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                     MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint) {
    if (!filter) return nullptr;
    if (!context || !worker) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    KBitmap src;
    if (!source || !LockKPixels(source, &src)) {
        filter->FilterError = kFilterErrorPicture;
        return nullptr;
    }
    if (!KHasFourBytePixels(src)) {
        UnlockKPixels(&src);
        filter->FilterError = kFilterErrorPicture;
        return nullptr;
    }
    int32_t width = KWidth(src), height = KHeight(src);
    bool useMask = mask && maskWorker;
    KBitmap maskBits;
    // The mask must cover the source's width and height; if it cannot be locked that way, the
    // source is unlocked before the mask error is set.
    if (useMask && !LockCoveringPicture(mask, width, height, &maskBits)) {
        UnlockKPixels(&src);
        filter->FilterError = kFilterErrorMask;
        return nullptr;
    }
    REALobject result = nullptr;
    // In place, the destination is the source itself, so the workers overwrite the source's
    // pixels.
    KBitmap dst = src;
    if (!inPlace) {
        result = CreateLockedPicture(width, height, 32, &dst);
        if (!result) {
            if (useMask) UnlockKPixels(&maskBits);
            UnlockKPixels(&src);
            filter->FilterError = kFilterErrorPicture;
            return nullptr;
        }
    }
    FillHeader(context, filter, src, dst, useMask ? &maskBits : nullptr);
    RunFilterParts(context, useMask ? maskWorker : worker, runHint);
    if (useMask) UnlockKPixels(&maskBits);
    if (inPlace) {
        FinishImageManipulation(&src);
        return nullptr;
    }
    UnlockKPixels(&src);
    FinishImageManipulation(&dst);
    return result;
}

}  // namespace

void RunFilterParts(MPFilterContext* context, MPFilterWorker worker, int32_t runHint) {
    if (!context || !worker || context->height <= 0) return;
    // Reset before each run; a height of zero or less returns before touching it.
    context->rowsDone = 0;
    RunRanges(context->height, RowsPerChunk(context->width, context->height, runHint),
              [&](int64_t first, int64_t end) {
                  MPParamBlock block{static_cast<int32_t>(first), static_cast<int32_t>(end), context};
                  worker(&block);
              });
}

REALobject RunFilterNew(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                        MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint) {
    return RunFilter(false, filter, context, worker, maskWorker, source, mask, runHint);
}

REALobject RunFilterInPlace(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                            MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint) {
    return RunFilter(true, filter, context, worker, maskWorker, source, mask, runHint);
}
