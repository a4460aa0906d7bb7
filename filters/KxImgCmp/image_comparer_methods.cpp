// Methods of ImageComparer: argument checks, picture locks, the work context,
// the runner call and the results.
#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "image_comparer.h"

namespace {

ImageComparerData* ComparerData(REALobject self) { return ClassData<ImageComparerData>(self, &ImageComparerClass); }

// The difference codes both Compare forms stand on.
enum : RBInteger {
    kDifferenceError = -1,
    kDifferenceNone = 0,
    kDifferenceSize = 2,
    kDifferencePixels = 3,
};

// The two compared pictures and the mask, locked for one call.
struct ComparedPictures {
    KBitmap first;
    KBitmap second;
    KBitmap mask;
    bool maskLocked = false;
};

enum class PairState { kReady, kUnusable, kSizesDiffer };

// Locks p1 and p2 and checks them. kReady: both stay locked; otherwise
// nothing is left locked. Only 24- and 32-bit pictures are compared: the
// parts walk 4 bytes a pixel.
PairState LockPair(REALobject p1, REALobject p2, ComparedPictures& pics) {
    if (!LockKPixels(p1, &pics.first)) return PairState::kUnusable;
    if (!LockKPixels(p2, &pics.second)) {
        UnlockKPixels(&pics.first);
        return PairState::kUnusable;
    }
    PairState state = PairState::kReady;
    if (!KHasFourBytePixels(pics.first) || !KHasFourBytePixels(pics.second))
        state = PairState::kUnusable;
    else if (KWidth(pics.first) != KWidth(pics.second) || KHeight(pics.first) != KHeight(pics.second))
        state = PairState::kSizesDiffer;
    if (state != PairState::kReady) {
        UnlockKPixels(&pics.second);
        UnlockKPixels(&pics.first);
    }
    return state;
}

// Locks the held mask, when there is one. False: the mask cannot be used
// (not lockable, smaller than the pictures, not 24 or 32 bits deep), and
// nothing of it is held.
bool LockMask(REALobject mask, ComparedPictures& pics) {
    if (!mask) return true;
    if (!LockCoveringPicture(mask, KWidth(pics.first), KHeight(pics.first), &pics.mask)) return false;
    pics.maskLocked = true;
    return true;
}

void UnlockAll(ComparedPictures& pics) {
    if (pics.maskLocked) UnlockKPixels(&pics.mask);
    pics.maskLocked = false;
    UnlockKPixels(&pics.second);
    UnlockKPixels(&pics.first);
}

// The fields both forms fill: the header, the compared pictures and the mask.
CompareContext ContextFor(const MPImageFilterData& filter, const ComparedPictures& pics) {
    CompareContext c{};
    c.width = KWidth(pics.first);
    c.height = KHeight(pics.first);
    c.passValue = static_cast<uint32_t>(filter.passValue);
    c.passPointer = filter.passPointer;
    c.firstPixels = pics.first.pixels;
    c.firstRowBytes = KRowBytes(pics.first);
    c.secondPixels = pics.second.pixels;
    c.secondRowBytes = KRowBytes(pics.second);
    c.bytesPerPixel = kBytesPerPixel;
    c.channelPositions[0] = RED_PIX;
    c.channelPositions[1] = GREEN_PIX;
    c.channelPositions[2] = BLUE_PIX;
    if (pics.maskLocked) {
        c.maskPixels = pics.mask.pixels;
        c.maskRowBytes = KRowBytes(pics.mask);
        c.maskBytesPerPixel = kBytesPerPixel;
        c.maskRowSkip = c.maskRowBytes - c.width * kBytesPerPixel;
    }
    return c;
}

}  // namespace

void ImageComparerConstructor(REALobject self) {
    if (ImageComparerData* data = ComparerData(self)) data->Mask = nullptr;
}

void ImageComparerDestructor(REALobject self) {
    ImageComparerData* data = ComparerData(self);
    if (!data) return;
    ReleaseObject(data->Mask);
    data->Mask = nullptr;
}

void SetMask(REALobject self, intptr_t, REALobject value) {
    if (ImageComparerData* data = ComparerData(self)) HoldObject(data->Mask, value);
}

REALobject ComparePicture(REALobject self, REALobject p1, REALobject p2, RBColor diffColor, RBInteger tolerance,
                          RBInteger* changedPixelCount, RBInteger* difference) {
    MPImageFilterData* filter = FilterDataBefore(self, &ImageComparerClass);
    if (!filter || !filter->RunFilterParts) {
        *difference = kDifferenceError;
        return nullptr;
    }
    auto fail = [&](intptr_t error) -> REALobject {
        *difference = kDifferenceError;
        filter->FilterError = error;
        return nullptr;
    };
    // Tested on the whole Integer, so that no wider value passes as a small one.
    if (!p1 || !p2 || static_cast<uint64_t>(tolerance) > static_cast<uint64_t>(kMaxTolerance))
        return fail(kFilterErrorArgument);
    ComparedPictures pics;
    switch (LockPair(p1, p2, pics)) {
        case PairState::kUnusable:
            return fail(kFilterErrorPicture);
        case PairState::kSizesDiffer:
            *difference = kDifferenceSize;
            return nullptr;
        case PairState::kReady:
            break;
    }
    const int32_t width = KWidth(pics.first), height = KHeight(pics.first);
    KBitmap out;
    REALobject result = CreateLockedPicture(width, height, 32, &out);
    if (!result) {
        UnlockAll(pics);
        return fail(kFilterErrorPicture);
    }
    // An unusable mask gives nil: a picture no part wrote would say "no
    // difference" for a comparison that never ran.
    if (!LockMask(ComparerData(self)->Mask, pics)) {
        UnlockKPixels(&out);
        ReleaseObject(result);
        UnlockAll(pics);
        return fail(kFilterErrorMask);
    }
    CompareContext c = ContextFor(*filter, pics);
    c.resultPixels = out.pixels;
    c.resultRowBytes = KRowBytes(out);
    c.resultRowSkip = c.resultRowBytes - width * kBytesPerPixel;
    StorePixel(c.differencePixel, PixelWord(diffColor));
    if (tolerance != 0) c.toleranceLimit = static_cast<int32_t>((tolerance + 1) * (tolerance + 1));
    MPFilterWorker part = tolerance == 0 ? (pics.maskLocked ? ComparePartMask : ComparePart)
                                         : (pics.maskLocked ? CompareWithTolerancePartMask : CompareWithTolerancePart);
    filter->RunFilterParts(reinterpret_cast<MPFilterContext*>(&c), part, 2);
    *changedPixelCount = c.total;
    *difference = c.total > 0 ? kDifferencePixels : kDifferenceNone;
    UnlockAll(pics);
    FinishImageManipulation(&out);
    return result;
}

RBBoolean ComparePicture2(REALobject self, REALobject p1, REALobject p2) {
    MPImageFilterData* filter = FilterDataBefore(self, &ImageComparerClass);
    if (!filter || !filter->RunFilterParts) return false;
    if (!p1 || !p2) {
        filter->FilterError = kFilterErrorArgument;
        return false;
    }
    ComparedPictures pics;
    switch (LockPair(p1, p2, pics)) {
        case PairState::kUnusable:
            filter->FilterError = kFilterErrorPicture;
            return false;
        case PairState::kSizesDiffer:
            return true;  // pictures of different sizes cannot be the same
        case PairState::kReady:
            break;
    }
    if (!LockMask(ComparerData(self)->Mask, pics)) {
        UnlockAll(pics);
        filter->FilterError = kFilterErrorMask;
        return false;
    }
    CompareContext c = ContextFor(*filter, pics);
    filter->RunFilterParts(reinterpret_cast<MPFilterContext*>(&c),
                           pics.maskLocked ? CompareSimplePartMask : CompareSimplePart, 2);
    UnlockAll(pics);
    return c.total != 0;
}
