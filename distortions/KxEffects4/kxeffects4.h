// KxEffects4: the Diffuse module and the InterlaceEffect and
// PolarCoordinatesEffect classes. Instance records, work contexts, row
// workers and the functions the definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "sdk/xojo_plugin.h"

// Own instance data of PolarCoordinatesEffect, after the base's seven slots.
struct PolarCoordinatesData {
    RBBoolean RectangularToPolar;
    RBBoolean FlipMapping;
    RBColor BackColor;  // &hTTRRGGBB; TT is ignored
};

static_assert(offsetof(PolarCoordinatesData, RectangularToPolar) == 0);
static_assert(offsetof(PolarCoordinatesData, FlipMapping) == 1);
static_assert(offsetof(PolarCoordinatesData, BackColor) == 4);

// Own instance data of InterlaceEffect.
struct InterlaceData {
    RBBoolean IgnoreAlpha;  // False: Apply gives its result the source's mask
};

static_assert(offsetof(InterlaceData, IgnoreAlpha) == 0);

// Interlace codes: the lines painted in one direction.
enum : int32_t {
    INTERLACE_NONE = 0,
    INTERLACE_ODD = 1,   // the first line and every second one after it
    INTERLACE_EVEN = 2,  // the second line and every second one after it
};

// Work contexts: the runner's header, then each effect's own fields. A back
// colour pixel holds the colour's blue, green and red at their pixel offsets
// and 0 in the fourth byte.
struct PolarCoordinatesContext {
    MPFilterContext header;
    RBBoolean flipMapping;
    RBBoolean rectangularToPolar;
    uint8_t backPixel[4];
};

static_assert(offsetof(PolarCoordinatesContext, flipMapping) == sizeof(MPFilterContext));
static_assert(offsetof(PolarCoordinatesContext, rectangularToPolar) == 81);
static_assert(offsetof(PolarCoordinatesContext, backPixel) == 82);

struct InterlaceContext {
    MPFilterContext header;
    int32_t horizontal;  // code of the rows
    int32_t vertical;    // code of the columns
    uint8_t backPixel[4];
};

static_assert(offsetof(InterlaceContext, horizontal) == sizeof(MPFilterContext));
static_assert(offsetof(InterlaceContext, vertical) == 84);
static_assert(offsetof(InterlaceContext, backPixel) == 88);

// The back colour pixel of a Xojo colour: blue, green, red, then 0.
void BackPixel(RBColor color, uint8_t pixel[4]);

// Row workers (the context is one of the records above).
int32_t PolarCoordinatesPart(MPParamBlock* block);
int32_t InterlacePart(MPParamBlock* block);
int32_t InterlaceMaskPart(MPParamBlock* block);

extern REALclassDefinition InterlaceEffectClass;
extern REALclassDefinition PolarCoordinatesEffectClass;

// DiffuseModule.
REALobject Diffuse(REALobject src, RBInteger radius, RBBoolean blur, REALobject mask, REALobject progress);

// PolarCoordinatesEffect.
void PolarCoordinatesConstructor(REALobject self);
REALobject PolarApplyEffect(REALobject self, REALobject src, RBBoolean rectangularToPolar, RBBoolean flipMapping,
                            RBColor backColor);
REALobject PolarIEffectApply(REALobject self, REALobject source);

// InterlaceEffect.
void InterlaceConstructor(REALobject self);
REALobject InterlaceApplyEffect(REALobject self, REALobject source, RBInteger horizontal, RBInteger vertical,
                                RBColor backColor, REALobject mask);
void InterlaceApplyEffectInPlace(REALobject self, REALobject source, RBInteger horizontal, RBInteger vertical,
                                 RBColor backColor, REALobject mask);
