// TrimEffect's and NTSCColorFilter's methods: argument checks, locks, the work
// context, the runner call and the result.
#include "common/picture_access.h"
#include "trim_ntsc.h"
#include "types/rect_data.h"

namespace {

TrimEffectData* TrimData(REALobject self) { return ClassData<TrimEffectData>(self, &TrimEffectClass); }

NTSCColorFilterData* NTSCData(REALobject self) { return ClassData<NTSCColorFilterData>(self, &NTSCColorFilterClass); }

// Steps shared by Apply and GetTrimBounds: reach the base's data, lock the
// source and scan it. True: bounds found, the source still locked. False:
// nothing left locked; a nil or unusable source sets "unusable picture".
// Pictures other than 24 and 32 bits are refused: the scan reads 4 bytes per
// pixel.
bool LockAndScan(REALobject self, REALobject source, RBColor trimColor, RBInteger edgePixelCount,
                 MPImageFilterData** filter, KBitmap* src, TrimBounds* bounds) {
    *filter = FilterDataByRef(self, &MPImageFilterRef);
    if (!*filter) return false;
    if (!source || !LockKPixels(source, src)) {
        (*filter)->FilterError = kFilterErrorPicture;
        return false;
    }
    if (!KHasFourBytePixels(*src)) {
        UnlockKPixels(src);
        (*filter)->FilterError = kFilterErrorPicture;
        return false;
    }
    if (!TrimScanCode(src->pixels, KRowBytes(*src), KWidth(*src), KHeight(*src), trimColor, edgePixelCount, bounds)) {
        UnlockKPixels(src);
        return false;
    }
    return true;
}

// A new Rect holding the four values; nil without the class "Rect".
REALobject NewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    REALobject rect = NewInstanceOfClass(RectangleRef, "Rect");
    if (!rect) return nullptr;
    auto* data = static_cast<RectData*>(REALGetPluginData(rect, CachedClassRef(RectangleRef, "Rect")));
    if (!data) {
        ReleaseObject(rect);
        return nullptr;
    }
    *data = RectData{left, top, right, bottom};
    return rect;
}

// Apply and ApplyInPlace of NTSCColorFilter, with the mask to use (nil: none).
// New pictures get the source's mask unless IgnoreAlpha is set.
REALobject NTSCRun(REALobject self, REALobject source, REALobject mask, bool inPlace) {
    MPImageFilterData* filter = FilterDataBefore(self, &NTSCColorFilterClass);
    if (!filter) return nullptr;
    if (!source) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    MPRunFilter run = inPlace ? filter->RunFilterInPlace : filter->RunFilterNew;
    if (!run) return nullptr;
    MPFilterContext context{};
    REALobject result = run(filter, &context, NTSCColorFilterPart, NTSCColorFilterMaskPart, source, mask, 2);
    if (inPlace || !result || NTSCData(self)->IgnoreAlpha) return result;
    CopyPictureMask(source, result);
    return result;
}

}  // namespace

void TrimEffectConstructor(REALobject self) {
    TrimEffectData* data = TrimData(self);
    data->IgnoreAlpha = false;
    for (int32_t& v : data->LastBounds) v = 0;
}

REALobject IEffectApply(REALobject self, REALobject source) {
    const TrimEffectData* data = TrimData(self);
    return ApplyEffect(self, source, data->TrimColor, data->EdgePixelCount);
}

REALobject ApplyEffect(REALobject self, REALobject source, RBColor trimColor, RBInteger edgePixelCount) {
    MPImageFilterData* filter;
    KBitmap src;
    TrimBounds b;
    if (!LockAndScan(self, source, trimColor, edgePixelCount, &filter, &src, &b)) return nullptr;
    int32_t* last = TrimData(self)->LastBounds;
    last[0] = b.left;
    last[1] = b.top;
    last[2] = b.left + b.width;
    last[3] = b.top + b.height;

    // Every failure from here releases the result as well as the source.
    KBitmap dst;
    REALobject result = filter->RunFilterParts ? CreateLockedPicture(b.width, b.height, 32, &dst) : nullptr;
    if (!result) {
        UnlockKPixels(&src);
        return nullptr;
    }
    TrimContext context{};  // the passed-through value stays zero
    context.width = b.width;
    context.height = b.height;
    context.passPointer = filter->passPointer;
    context.srcPixels = src.pixels;
    context.dstPixels = dst.pixels;
    context.srcRowBytes = KRowBytes(src);
    context.dstRowBytes = KRowBytes(dst);
    context.bytesPerPixel = kBytesPerPixel;
    context.copyLength = kBytesPerPixel * b.width;
    context.top = b.top;
    context.left = b.left;
    filter->RunFilterParts(reinterpret_cast<MPFilterContext*>(&context), TrimPicturePart, 4);
    UnlockKPixels(&src);
    FinishImageManipulation(&dst);
    return result;
}

REALobject GetTrimBounds(REALobject self, REALobject source, RBColor trimColor, RBInteger edgePixelCount) {
    MPImageFilterData* filter;
    KBitmap src;
    TrimBounds b;
    if (!LockAndScan(self, source, trimColor, edgePixelCount, &filter, &src, &b)) return nullptr;
    UnlockKPixels(&src);
    return NewRect(b.left, b.top, b.left + b.width, b.top + b.height);
}

REALobject GetLastTrimBounds(REALobject self) {
    const int32_t* last = TrimData(self)->LastBounds;
    return NewRect(last[0], last[1], last[2], last[3]);
}

void NTSCColorFilterConstructor(REALobject self) {
    NTSCColorFilterData* data = NTSCData(self);
    data->IgnoreAlpha = false;
    data->Mask = nullptr;
}

void NTSCColorFilterDestructor(REALobject self) {
    NTSCColorFilterData* data = NTSCData(self);
    ReleaseObject(data->Mask);
    data->Mask = nullptr;
}

REALobject NTSCApplyWithMask(REALobject self, REALobject source, REALobject mask) {
    return NTSCRun(self, source, mask, false);
}

void NTSCApplyInPlaceWithMask(REALobject self, REALobject source, REALobject mask) {
    NTSCRun(self, source, mask, true);
}

REALobject NTSCApply(REALobject self, REALobject source) { return NTSCRun(self, source, NTSCData(self)->Mask, false); }

void NTSCApplyInPlace(REALobject self, REALobject source) { NTSCRun(self, source, NTSCData(self)->Mask, true); }
