// KxEffects4: the Diffuse module and the InterlaceEffect and
// PolarCoordinatesEffect classes. Instance records and the functions the
// definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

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
