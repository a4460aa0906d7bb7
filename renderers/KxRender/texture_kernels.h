// The texture generators of TextureRenderer: clouds, labyrinth, marble,
// textile and wood. Each computes a texture value t in [0, 1] per pixel from
// its own value noise and writes the source scaled by two levels, or the
// texture colour blended over the source by t, optionally weighted against
// the source by a mask. Rendering only reads the texturer, so one texturer
// serves rows on several threads at once.
#pragma once

#include <cstdint>

#include "perlin_noise.h"

class BaseTexturer {
 public:
    virtual ~BaseTexturer() = default;
    // Called once with the picture's size before any row is rendered.
    virtual void SetSize(int32_t width, int32_t height);
    // Pixels 0 to width - 1 of picture row `row` (0 at the top), from the
    // source row into the destination row; the colour pixel and the mask row
    // in the variants that take them.
    virtual void RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,
                               int32_t bytesPerPixel) const = 0;
    virtual void RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,
                               int32_t bytesPerPixel, const uint8_t* colorPixel) const = 0;
    virtual void RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,
                                   const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel) const = 0;
    virtual void RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,
                                   const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel,
                                   const uint8_t* colorPixel) const = 0;
};

// What a texturer works out once per render from its levels and its noise:
// the exact noise row tables and the two level products of every byte value.
struct TexturerTables {
    TexturerTables(float originalLevel, float textureLevel, const PerlinNoise& noise);
    NoiseRowTables noiseRows;
    float scaledTexture[256];   // s x textureLevel
    float scaledOriginal[256];  // originalLevel x s
};

// The fields every texturer starts with, in this order. Construction draws
// the seed offset from the clock (re-seeding the process's rand).
struct TexturerFields {
    TexturerFields(float originalLevel, float textureLevel, const PerlinNoise& noise);
    float originalLevel;  // weight of the source in the plain mix
    float textureLevel;   // weight of the texture in the plain mix
    PerlinNoise noise;
    int32_t seedOffset;  // 0 to 4998, added to both noise coordinates
    TexturerTables tables;
};

// The four render operations every texturer overrides.
#define KX_TEXTURER_RENDER_OPERATIONS                                                                                  \
    void RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination, int32_t bytesPerPixel) \
        const override;                                                                                                \
    void RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination, int32_t bytesPerPixel, \
                       const uint8_t* colorPixel) const override;                                                      \
    void RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,                    \
                           const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel) const override;      \
    void RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,                    \
                           const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel,                      \
                           const uint8_t* colorPixel) const override;                                                  \
    /* t of `count` pixels from column x0 of `row` (render width `width`), from their noise values */                  \
    void TextureValues(int32_t width, int32_t row, int32_t x0, int32_t count, const double* noiseValues, float* t)     \
        const;

class CloudsTexturer final : public BaseTexturer {
 public:
    CloudsTexturer(float originalLevel, float textureLevel);
    KX_TEXTURER_RENDER_OPERATIONS

    TexturerFields fields;
};

class LabyrinthTexturer final : public BaseTexturer {
 public:
    LabyrinthTexturer(float originalLevel, float textureLevel);
    KX_TEXTURER_RENDER_OPERATIONS

    TexturerFields fields;
};

class MarbleTexturer final : public BaseTexturer {
 public:
    MarbleTexturer(float originalLevel, float textureLevel);
    void SetSize(int32_t width, int32_t height) override;
    KX_TEXTURER_RENDER_OPERATIONS

    TexturerFields fields;
    int32_t pictureHeight = 0;
    float xScale = 0;  // width / 96
    float yScale = 0;  // height / 48
};

class TextileTexturer final : public BaseTexturer {
 public:
    TextileTexturer(float originalLevel, float textureLevel);
    KX_TEXTURER_RENDER_OPERATIONS

    TexturerFields fields;
};

class WoodTexturer final : public BaseTexturer {
 public:
    WoodTexturer(float originalLevel, float textureLevel, float rings);
    void SetSize(int32_t width, int32_t height) override;
    KX_TEXTURER_RENDER_OPERATIONS

    TexturerFields fields;
    float rings;
    int32_t pictureHeight = 0;
    int32_t centerX = 0;
    int32_t centerY = 0;
};

#undef KX_TEXTURER_RENDER_OPERATIONS

// A texture value clamped to [0, 1]; one that is not a number counts as 0
// (infinite or not-a-number wood rings), so no NaN reaches a byte.
inline float ClampTexture(float t) { return t > 1.0f ? 1.0f : t >= 0.0f ? t : 0.0f; }
