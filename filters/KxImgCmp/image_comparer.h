// ImageComparer: instance record, work context, row parts and the methods the
// definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "sdk/xojo_plugin.h"

// Own instance data of ImageComparer, directly after the base's seven slots.
struct ImageComparerData {
    REALobject Mask;  // a held reference, or nil
};

static_assert(offsetof(ImageComparerData, Mask) == 0);

// The work context both Compare forms build for RunFilterParts: the runner's
// header up to the passed-through pointer, then a layout only the parts below
// read. Every picture here has 4 bytes per pixel.
struct CompareContext {
    int32_t width;
    int32_t height;
    int32_t rowsDone;
    uint32_t passValue;
    void* passPointer;
    const uint8_t* firstPixels;
    uint8_t* resultPixels;      // picture Compare only
    const uint8_t* maskPixels;  // with a mask only
    int32_t firstRowBytes;
    int32_t resultRowSkip;
    int32_t resultRowBytes;
    int32_t maskRowBytes;
    int32_t maskRowSkip;
    int32_t maskBytesPerPixel;
    int32_t bytesPerPixel;
    const uint8_t* secondPixels;
    int32_t secondRowBytes;
    uint8_t differencePixel[4];  // the difference colour laid out as a pixel
    // Picture Compare: differing positions, added once per part. Boolean
    // Compare: 1 once a difference is found. cairo surfaces hold at most
    // 32767 x 32767 pixels, so the count fits.
    int32_t total;
    uint8_t channelPositions[3];  // red, green, blue in a compared pixel
    // A position differs when dR² + dG² + dB² reaches this: d > t for the
    // integer square root d of the sum is the sum at or above (t + 1)².
    int32_t toleranceLimit;
};

static_assert(offsetof(CompareContext, width) == offsetof(MPFilterContext, width));
static_assert(offsetof(CompareContext, height) == offsetof(MPFilterContext, height));
static_assert(offsetof(CompareContext, rowsDone) == offsetof(MPFilterContext, rowsDone));
static_assert(offsetof(CompareContext, passValue) == offsetof(MPFilterContext, passValue));
static_assert(offsetof(CompareContext, passPointer) == offsetof(MPFilterContext, passPointer));
static_assert(offsetof(CompareContext, firstPixels) == 24);
static_assert(offsetof(CompareContext, resultPixels) == 32);
static_assert(offsetof(CompareContext, maskPixels) == 40);
static_assert(offsetof(CompareContext, firstRowBytes) == 48);
static_assert(offsetof(CompareContext, resultRowSkip) == 52);
static_assert(offsetof(CompareContext, resultRowBytes) == 56);
static_assert(offsetof(CompareContext, maskRowBytes) == 60);
static_assert(offsetof(CompareContext, maskRowSkip) == 64);
static_assert(offsetof(CompareContext, maskBytesPerPixel) == 68);
static_assert(offsetof(CompareContext, bytesPerPixel) == 72);
static_assert(offsetof(CompareContext, secondPixels) == 80);
static_assert(offsetof(CompareContext, secondRowBytes) == 88);
static_assert(offsetof(CompareContext, differencePixel) == 92);
static_assert(offsetof(CompareContext, total) == 96);
static_assert(offsetof(CompareContext, channelPositions) == 100);
static_assert(offsetof(CompareContext, toleranceLimit) == 104);

// Accepted tolerances: 0 to kMaxTolerance.
constexpr int64_t kMaxTolerance = 442;

// Row parts handed to RunFilterParts. The picture parts write their rows of
// the result and add their count to `total`; the Boolean parts set `total` to
// 1 at the first difference and skip their rows once it is set.
int32_t ComparePart(MPParamBlock* block);
int32_t ComparePartMask(MPParamBlock* block);
int32_t CompareWithTolerancePart(MPParamBlock* block);
int32_t CompareWithTolerancePartMask(MPParamBlock* block);
int32_t CompareSimplePart(MPParamBlock* block);
int32_t CompareSimplePartMask(MPParamBlock* block);

extern REALclassDefinition ImageComparerClass;

void ImageComparerConstructor(REALobject self);
void ImageComparerDestructor(REALobject self);
void SetMask(REALobject self, intptr_t param, REALobject value);
REALobject ComparePicture(REALobject self, REALobject p1, REALobject p2, RBColor diffColor, RBInteger tolerance,
                          RBInteger* changedPixelCount, RBInteger* difference);
RBBoolean ComparePicture2(REALobject self, REALobject p1, REALobject p2);
