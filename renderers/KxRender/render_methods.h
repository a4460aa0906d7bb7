// KxRender: TextureRenderer and CrystallizeEffect, two subclasses of the
// image-filter base class. Instance records, work contexts and the functions
// the definition tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "sdk/xojo_plugin.h"

class BaseTexturer;
class PerlinNoise;

// ---- TextureRenderer ----

// Own instance data, directly after the base's seven slots; the host reads and
// writes the first three fields itself.
struct TextureRendererData {
    RBBoolean IgnoreAlpha;      // False: the result gets the source's mask
    RBColor TextureColor;       // &h00RRGGBB
    RBBoolean UseTextureColor;  // the colour variants of the texturers
    float OriginalLevel;        // 0 to 1
    float TextureLevel;         // 0 to 1
};

static_assert(offsetof(TextureRendererData, IgnoreAlpha) == 0);
static_assert(offsetof(TextureRendererData, TextureColor) == 4);
static_assert(offsetof(TextureRendererData, UseTextureColor) == 8);
static_assert(offsetof(TextureRendererData, OriginalLevel) == 12);
static_assert(offsetof(TextureRendererData, TextureLevel) == 16);
static_assert(sizeof(TextureRendererData) == 20);

// The work context of one render: the runner's header, then this tail.
struct TextureContext {
    MPFilterContext header;
    BaseTexturer* texturer;  // renders every row
    uint8_t colorPixel[4];   // TextureColor as one pixel, when used
    RBBoolean useTextureColor;
};

static_assert(offsetof(TextureContext, texturer) == sizeof(MPFilterContext));
static_assert(offsetof(TextureContext, colorPixel) == 88);
static_assert(offsetof(TextureContext, useTextureColor) == 92);

extern REALclassDefinition TextureRendererClass;

int32_t RenderTexturePart(MPParamBlock* block);
int32_t RenderTextureMaskPart(MPParamBlock* block);

REALobject RenderClouds(REALobject self, REALobject source, REALobject mask);
REALobject RenderWood2(REALobject self, REALobject source, REALobject mask);
REALobject RenderWood(REALobject self, REALobject source, double rings, REALobject mask);
REALobject RenderMarble(REALobject self, REALobject source, REALobject mask);
REALobject RenderTextile(REALobject self, REALobject source, REALobject mask);
REALobject RenderLabyrinth(REALobject self, REALobject source, REALobject mask);
double GetOriginalLevel(REALobject self, RBInteger param);
void SetOriginalLevel(REALobject self, RBInteger param, double value);
double GetTextureLevel(REALobject self, RBInteger param);
void SetTextureLevel(REALobject self, RBInteger param, double value);
void DefaultConstructor(REALobject self);

// ---- CrystallizeEffect ----

// Places point `index` of cell (cellX, cellY) at (*x, *y) in the unit cell;
// may set its distance weight.
typedef void (*ShapeProc)(float* x, float* y, float* weight, int32_t cellX, int32_t cellY, int32_t index);

// Own instance data, directly after the base's seven slots.
struct CrystallizeEffectData {
    RBBoolean IgnoreAlpha;  // False: Apply gives the result the source's mask
    float Size;             // cell size in pixels, 1 to 300 at each Apply
    float Disorder;         // how far the noise moves the points, in cells
    RBInteger Type;         // TRIANGLE, SQUARE, HEXAGON or BIGANDSMALL
    float EdgeWidth;
    RBBoolean HideEdges;   // edges towards the two cells' midpoint colour
    REALobject Mask;       // a held reference, or nil
    uint8_t edgePixel[4];  // EdgeColor as one pixel; the fourth byte 0, never read
    ShapeProc shapeProc;   // the shape procedure of Type
    int32_t pointsPerCell;
};

static_assert(offsetof(CrystallizeEffectData, IgnoreAlpha) == 0);
static_assert(offsetof(CrystallizeEffectData, Size) == 4);
static_assert(offsetof(CrystallizeEffectData, Disorder) == 8);
static_assert(offsetof(CrystallizeEffectData, Type) == 16);
static_assert(offsetof(CrystallizeEffectData, EdgeWidth) == 24);
static_assert(offsetof(CrystallizeEffectData, HideEdges) == 28);
static_assert(offsetof(CrystallizeEffectData, Mask) == 32);
static_assert(offsetof(CrystallizeEffectData, edgePixel) == 40);
static_assert(offsetof(CrystallizeEffectData, shapeProc) == 48);
static_assert(offsetof(CrystallizeEffectData, pointsPerCell) == 56);

// The work record of one Apply: the runner's header, then this tail.
struct CrystallizeParams {
    MPFilterContext header;
    float aspect;              // 1
    float transform[4];        // t1 t2 t3 t4: 1 0 0 1
    float power;               // 2: Euclidean distance
    const PerlinNoise* noise;  // moves the points when Disorder is not 0
    const CrystallizeEffectData* effectData;
};

static_assert(offsetof(CrystallizeParams, aspect) == sizeof(MPFilterContext));
static_assert(offsetof(CrystallizeParams, transform) == 84);
static_assert(offsetof(CrystallizeParams, power) == 100);
static_assert(offsetof(CrystallizeParams, noise) == 104);
static_assert(offsetof(CrystallizeParams, effectData) == 112);

enum : RBInteger { TRIANGLE = 1, SQUARE = 2, HEXAGON = 3, BIGANDSMALL = 4 };

void TriangleProc(float* x, float* y, float* weight, int32_t cellX, int32_t cellY, int32_t index);
void SquareProc(float* x, float* y, float* weight, int32_t cellX, int32_t cellY, int32_t index);
void HexagonProc(float* x, float* y, float* weight, int32_t cellX, int32_t cellY, int32_t index);
void OctagonProc(float* x, float* y, float* weight, int32_t cellX, int32_t cellY, int32_t index);

extern REALclassDefinition CrystallizeEffectClass;

int32_t CrystallizePart(MPParamBlock* block);
int32_t CrystallizeMaskPart(MPParamBlock* block);

REALobject ApplyEffect(REALobject self, REALobject source, REALobject mask);
REALobject IEffectApply(REALobject self, REALobject source);
void SetType(REALobject self, RBInteger param, RBInteger value);
RBColor GetEdgeColor(REALobject self, RBInteger param);
void SetEdgeColor(REALobject self, RBInteger param, RBColor color);
void CrystallizeConstructor(REALobject self);
void CrystallizeDestructor(REALobject self);
