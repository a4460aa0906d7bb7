// TrimEffect and NTSCColorFilter: instance records, work contexts, kernels
// and the methods the definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "sdk/xojo_plugin.h"

// Own instance data of TrimEffect, directly after the base's seven slots.
struct TrimEffectData {
    RBBoolean IgnoreAlpha;      // registered; no method reads it
    RBColor TrimColor;          // &hTTRRGGBB; TT is ignored
    RBInteger EdgePixelCount;   // margin of the one-argument Apply
    int32_t LastBounds[4];      // Left, Top, Right, Bottom (exclusive) of the last cut
};

static_assert(offsetof(TrimEffectData, IgnoreAlpha) == 0);
static_assert(offsetof(TrimEffectData, TrimColor) == 4);
static_assert(offsetof(TrimEffectData, EdgePixelCount) == 8);
static_assert(offsetof(TrimEffectData, LastBounds) == 16);

// Own instance data of NTSCColorFilter.
struct NTSCColorFilterData {
    RBBoolean IgnoreAlpha;      // False: new pictures get the source's mask
    REALobject Mask;            // a held reference, or nil
};

static_assert(offsetof(NTSCColorFilterData, IgnoreAlpha) == 0);
static_assert(offsetof(NTSCColorFilterData, Mask) == 8);

// TrimEffect's own work context for RunFilterParts: the header's fields up to
// the destination pixels, then its own.
struct TrimContext {
    int32_t width;              // kept width
    int32_t height;             // kept height
    int32_t rowsDone;
    uint32_t passValue;         // left unset (zero)
    void* passPointer;
    uint8_t* srcPixels;
    uint8_t* dstPixels;
    int32_t srcRowBytes;
    int32_t dstRowBytes;
    int32_t bytesPerPixel;
    int32_t copyLength;         // bytes per kept row
    int32_t top;                // kept rectangle in the source
    int32_t left;
};

static_assert(offsetof(TrimContext, width) == offsetof(MPFilterContext, width));
static_assert(offsetof(TrimContext, height) == offsetof(MPFilterContext, height));
static_assert(offsetof(TrimContext, rowsDone) == offsetof(MPFilterContext, rowsDone));
static_assert(offsetof(TrimContext, passValue) == offsetof(MPFilterContext, passValue));
static_assert(offsetof(TrimContext, passPointer) == offsetof(MPFilterContext, passPointer));
static_assert(offsetof(TrimContext, srcPixels) == offsetof(MPFilterContext, srcPixels));
static_assert(offsetof(TrimContext, dstPixels) == offsetof(MPFilterContext, dstPixels));
static_assert(offsetof(TrimContext, srcRowBytes) == 40);
static_assert(offsetof(TrimContext, dstRowBytes) == 44);
static_assert(offsetof(TrimContext, bytesPerPixel) == 48);
static_assert(offsetof(TrimContext, copyLength) == 52);
static_assert(offsetof(TrimContext, top) == 56);
static_assert(offsetof(TrimContext, left) == 60);

// The kept rectangle: left and top inclusive, width and height at least 2.
struct TrimBounds {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Content scan over a width x height picture of 4-byte pixels. False: no
// bounds (the widened content is not at least 2 x 2).
bool TrimScanCode(const uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, RBColor trimColor,
                  RBInteger margin, TrimBounds* bounds);
int32_t TrimPicturePart(MPParamBlock* block);
int32_t NTSCColorFilterPart(MPParamBlock* block);
int32_t NTSCColorFilterMaskPart(MPParamBlock* block);

// Cached class references, fetched again by name while nil.
extern REALclassRef RectangleRef;
extern REALclassRef MPImageFilterRef;

extern REALclassDefinition TrimEffectClass;
extern REALclassDefinition NTSCColorFilterClass;

// TrimEffect.
REALobject IEffectApply(REALobject self, REALobject source);
REALobject ApplyEffect(REALobject self, REALobject source, RBColor trimColor, RBInteger edgePixelCount);
REALobject GetTrimBounds(REALobject self, REALobject source, RBColor trimColor, RBInteger edgePixelCount);
REALobject GetLastTrimBounds(REALobject self);
void TrimEffectConstructor(REALobject self);

// NTSCColorFilter.
REALobject NTSCApplyWithMask(REALobject self, REALobject source, REALobject mask);
void NTSCApplyInPlaceWithMask(REALobject self, REALobject source, REALobject mask);
REALobject NTSCApply(REALobject self, REALobject source);
void NTSCApplyInPlace(REALobject self, REALobject source);
void NTSCColorFilterConstructor(REALobject self);
void NTSCColorFilterDestructor(REALobject self);
