// The texturers and the row parts that run them over a picture.
#include "texture_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "render_methods.h"

namespace {

using perlin::kPi;

// Pins the decimal constant to exactly 2^-31, the scale DrawSeedOffset writes as 0x1p-31.
static_assert(4.656612873077393e-10 == 0x1p-31);

// The colour bytes of a pixel that the mix writes, red, green, blue.
constexpr int kColorChannels[3] = {RED_PIX, GREEN_PIX, BLUE_PIX};

// srand from the clock, one rand drawn, scaled by 2^-31 (rand here is 31-bit,
// at most 2^31 - 1) to 0 to 4998.
int32_t DrawSeedOffset() {
    // Every texturer construction reseeds the process's rand from the clock in whole seconds. Two
    // texturers built within the same second therefore draw the same offset, and other rand users
    // see their sequence restart.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // A draw of 2^30 gives 0.5 × 4999 = 2499.5, which truncates to 2499. The top draw, 2^31 - 1,
    // stays below 1 before scaling, so the result never reaches 4999.
    return static_cast<int32_t>(static_cast<double>(std::rand()) * 0x1p-31 * 4999.0);
}

// A mixed channel value as a byte: 255 above 255, else truncated toward zero.
inline uint8_t TextureByte(float v) {
    // A NaN fails both comparisons and becomes 0. For example, 254.9 truncates to 254, and -3
    // becomes 0.
    return v > 255.0f ? 255 : v >= 0.0f ? static_cast<uint8_t>(static_cast<int32_t>(v)) : 0;
}

// One row of a render call.
struct TextureRow {
    int32_t width;
    int32_t row;
    const uint8_t* source;
    uint8_t* destination;
    const uint8_t* mask;  // nil: no mask
    // These are the pixel strides of the source and destination rows; the mask row steps by
    // maskBytesPerPixel, which is 0 when no mask is given.
    int32_t bytesPerPixel;
    int32_t maskBytesPerPixel;
    const uint8_t* colorPixel;  // nil: the plain mix of the levels
};

// Writes pixels x0 to x0 + count - 1 of the row from their texture values.
void MixTexture(const TexturerTables& tables, const TextureRow& r, int32_t x0, int32_t count, const float* t) {
    // The strides are widened to intptr_t so that x0 × bpp is computed at pointer width.
    const intptr_t bpp = r.bytesPerPixel, mbpp = r.maskBytesPerPixel;
    const uint8_t* s = r.source + x0 * bpp;
    uint8_t* d = r.destination + x0 * bpp;
    const uint8_t* m = r.mask ? r.mask + x0 * mbpp : nullptr;
    // The array is indexed by the channel byte offsets, so RED_PIX, GREEN_PIX and BLUE_PIX must
    // each be below 4. The mix writes only those three bytes of each destination pixel and leaves
    // every other byte as it was.
    float color[4] = {};  // by byte offset, as the pixels
    if (r.colorPixel)
        for (int c : kColorChannels) color[c] = r.colorPixel[c];
    const bool useColor = r.colorPixel != nullptr;
    for (int32_t i = 0; i < count; ++i, s += bpp, d += bpp) {
        const float ti = t[i];
        if (useColor) {
            const float rest = 1.0f - ti;
            // Colour mode: colour × t + source × (1 - t). For example, colour 255, source 100 and
            // t 0.25 give 63.75 + 75 = 138.75, stored as 138.
            for (int c : kColorChannels) d[c] = TextureByte(color[c] * ti + static_cast<float>(s[c]) * rest);
        } else {
            // Plain mode works out to s × (textureLevel × t + originalLevel) from the two tables.
            // For example, s 200 with levels 0.3 and 0.7 and t 0.5 gives 30 + 140 = 170.
            for (int c : kColorChannels)
                d[c] = TextureByte(tables.scaledTexture[s[c]] * ti + tables.scaledOriginal[s[c]]);
        }
        if (m) {
            // The mask blend runs after the mix, so it receives the finished destination pixel
            // together with the untouched source pixel.
            BlendThroughMask(d, s, m);
            m += mbpp;
        }
    }
}

// The render operations of every texturer: the row's noise in chunks
// through the exact row tables, the texturer's values, then the mix.
template <class Texturer>
void RenderTextureRow(const Texturer& texturer, const TextureRow& r) {
    // The row is worked in stack buffers of 256 values. For example, a width of 600 runs as chunks
    // of 256, 256 and 88 pixels.
    constexpr int32_t kChunk = 256;
    double noiseValues[kChunk];
    float t[kChunk];
    for (int32_t x0 = 0; x0 < r.width; x0 += kChunk) {
        const int32_t count = std::min(kChunk, r.width - x0);
        const TexturerFields& f = texturer.fields;
        // Both coordinates are shifted by the same seed offset, which moves the noise pattern
        // diagonally between renders.
        Function2DRow(f.noise, f.tables.noiseRows, x0 + f.seedOffset, r.row + f.seedOffset, count, noiseValues);
        // TextureValues receives absolute columns and rows, so position-based texturers stay
        // continuous across chunks and across row blocks.
        texturer.TextureValues(r.width, r.row, x0, count, noiseValues, t);
        MixTexture(f.tables, r, x0, count, t);
    }
}

}  // namespace

// The base does nothing. Clouds, labyrinth and textile depend only on noise and pixel position, so
// they never need the picture's size.
void BaseTexturer::SetSize(int32_t, int32_t) {}

TexturerTables::TexturerTables(float originalLevel, float textureLevel, const PerlinNoise& noise)
    : noiseRows(MakeNoiseRowTables(noise)) {
    // One entry is kept per possible byte value, so the plain mix costs one lookup per channel
    // instead of a multiply by each level.
    for (int s = 0; s < 256; ++s) {
        scaledTexture[s] = static_cast<float>(s) * textureLevel;
        scaledOriginal[s] = originalLevel * static_cast<float>(s);
    }
}

// Members are initialised in their declaration order. DrawSeedOffset therefore runs once per
// texturer, before the tables are built from the constructor's arguments.
TexturerFields::TexturerFields(float originalLevel, float textureLevel, const PerlinNoise& noise)
    : originalLevel(originalLevel),
      textureLevel(textureLevel),
      noise(noise),
      seedOffset(DrawSeedOffset()),
      tables(originalLevel, textureLevel, noise) {}

// Each texturer gets the four overrides by packing its arguments into a TextureRow. A nil mask
// comes with a mask stride of 0, and a nil colour selects the plain mix. RenderTextureRow is
// instantiated for the concrete type, so TextureValues is called directly, with no virtual
// dispatch per chunk.
#define KX_TEXTURER_RENDER_DEFINITIONS(Texturer)                                                                     \
    void Texturer::RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,            \
                                 int32_t bytesPerPixel) const {                                                      \
        RenderTextureRow(*this, {width, row, source, destination, nullptr, bytesPerPixel, 0, nullptr});              \
    }                                                                                                                \
    void Texturer::RenderTexture(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,            \
                                 int32_t bytesPerPixel, const uint8_t* colorPixel) const {                           \
        RenderTextureRow(*this, {width, row, source, destination, nullptr, bytesPerPixel, 0, colorPixel});           \
    }                                                                                                                \
    void Texturer::RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,        \
                                     const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel) const {  \
        RenderTextureRow(*this, {width, row, source, destination, mask, bytesPerPixel, maskBytesPerPixel, nullptr}); \
    }                                                                                                                \
    void Texturer::RenderTextureMask(int32_t width, int32_t row, const uint8_t* source, uint8_t* destination,        \
                                     const uint8_t* mask, int32_t bytesPerPixel, int32_t maskBytesPerPixel,          \
                                     const uint8_t* colorPixel) const {                                              \
        RenderTextureRow(*this,                                                                                      \
                         {width, row, source, destination, mask, bytesPerPixel, maskBytesPerPixel, colorPixel});     \
    }

KX_TEXTURER_RENDER_DEFINITIONS(CloudsTexturer)
KX_TEXTURER_RENDER_DEFINITIONS(LabyrinthTexturer)
KX_TEXTURER_RENDER_DEFINITIONS(MarbleTexturer)
KX_TEXTURER_RENDER_DEFINITIONS(TextileTexturer)
KX_TEXTURER_RENDER_DEFINITIONS(WoodTexturer)

#undef KX_TEXTURER_RENDER_DEFINITIONS

CloudsTexturer::CloudsTexturer(float originalLevel, float textureLevel)
    : fields(originalLevel, textureLevel, PerlinNoise(0.03125, 1.0, 0.5, 8)) {}

void CloudsTexturer::TextureValues(int32_t, int32_t, int32_t, int32_t count, const double* n, float* t) const {
    // Noise is mapped so that -1 gives 0, 0 gives 0.5 and 0.4 gives 0.7. The clamp catches values
    // outside [-1, 1].
    for (int32_t i = 0; i < count; ++i) t[i] = ClampTexture(static_cast<float>(n[i]) * 0.5f + 0.5f);
}

LabyrinthTexturer::LabyrinthTexturer(float originalLevel, float textureLevel)
    : fields(originalLevel, textureLevel, PerlinNoise(0.0625, 1.0, 0.65, 1)) {}

void LabyrinthTexturer::TextureValues(int32_t, int32_t, int32_t, int32_t count, const double* n, float* t) const {
    // t is |n|, so it falls to 0 wherever the noise crosses zero and those crossings show as thin
    // lines.
    for (int32_t i = 0; i < count; ++i) t[i] = ClampTexture(static_cast<float>(std::fabs(n[i])));
}

MarbleTexturer::MarbleTexturer(float originalLevel, float textureLevel)
    : fields(originalLevel, textureLevel, PerlinNoise(0.03125, 1.0, 0.65, 2)) {}

void MarbleTexturer::SetSize(int32_t width, int32_t height) {
    // This must run before any row is rendered, because TextureValues divides by pictureHeight,
    // which is still 0 until then.
    pictureHeight = height;
    xScale = static_cast<float>(width) / 96.0f;
    yScale = static_cast<float>(height) / 48.0f;
}

void MarbleTexturer::TextureValues(int32_t width, int32_t row, int32_t x0, int32_t count, const double* n,
                                   float* t) const {
    // When the render width equals the picture width, xStep is 1/96 and rowTerm is row/48.
    // |sin(π(n + p))| repeats each time p rises by 1, giving one stripe every 96 columns and every
    // 48 rows. For example, column 48, row 0 and n 0 give p 0.5 and t 1.
    const float xStep = xScale / static_cast<float>(width);
    const float rowTerm = static_cast<float>(row) * (yScale / static_cast<float>(pictureHeight));
    for (int32_t i = 0; i < count; ++i) {
        const float p = static_cast<float>(x0 + i) * xStep + rowTerm;
        t[i] = ClampTexture(static_cast<float>(std::fabs(std::sin((n[i] + static_cast<double>(p)) * kPi))));
    }
}

TextileTexturer::TextileTexturer(float originalLevel, float textureLevel)
    : fields(originalLevel, textureLevel, PerlinNoise(0.125, 1.0, 0.65, 3)) {}

void TextileTexturer::TextureValues(int32_t, int32_t row, int32_t x0, int32_t count, const double* n, float* t) const {
    for (int32_t i = 0; i < count; ++i) {
        // Both sines take radians, so each lies in [-1, 1] and (a + b) × 0.25 + 0.5 stays within
        // [0, 1]. For example, a = b = 1 gives 1, and a = -1 with b = 1 gives 0.5.
        const float a = static_cast<float>(std::sin(n[i] + static_cast<double>(x0 + i)));
        const float b = static_cast<float>(std::sin(n[i] + static_cast<double>(row)));
        t[i] = ClampTexture((a + b) * 0.25f + 0.5f);
    }
}

WoodTexturer::WoodTexturer(float originalLevel, float textureLevel, float rings)
    : fields(originalLevel, textureLevel, PerlinNoise(0.03125, 0.05, 0.5, 8)), rings(rings) {}

void WoodTexturer::SetSize(int32_t width, int32_t height) {
    pictureHeight = height;
    // The centre uses integer halves; for example, a width of 101 gives centerX 50.
    centerX = width / 2;
    centerY = height / 2;
}

void WoodTexturer::TextureValues(int32_t width, int32_t row, int32_t x0, int32_t count, const double* n,
                                 float* t) const {
    // dy is scaled by the height and dx by the width, so d measures distance in fractions of each
    // side and the rings stretch to the picture's aspect.
    const float dy = static_cast<float>(row - centerY) / static_cast<float>(pictureHeight);
    const float dy2 = dy * dy;
    const double turns = static_cast<double>(rings);
    for (int32_t i = 0; i < count; ++i) {
        const float dx = static_cast<float>(x0 + i - centerX) / static_cast<float>(width);
        const double d = std::sqrt(static_cast<double>(dx * dx + dy2));
        // t is |sin(2π × rings × (n + d))|, which is zero each time n + d grows by 1/(2 × rings).
        // With 12 rings, n 0 and d 0.25, sin(6π) is 0, so t is 0.
        t[i] = ClampTexture(static_cast<float>(std::fabs(std::sin((((n[i] + d) * kPi) * 2.0) * turns))));
    }
}

namespace {

// The row parts of TextureRenderer: each row of the block through the
// texturer's render operation of the variant.
template <bool kMasked>
int32_t RenderTextureRows(MPParamBlock* block) {
    auto* c = reinterpret_cast<TextureContext*>(block->context);
    const MPFilterContext& h = c->header;
    // The colour choice is made once per block, and the overload chosen for it is then used for
    // every row.
    const uint8_t* color = c->useTextureColor ? c->colorPixel : nullptr;
    for (int32_t row = block->firstRow; row < block->endRow; ++row) {
        const uint8_t* src = h.srcPixels + static_cast<intptr_t>(row) * h.srcRowBytes;
        uint8_t* dst = h.dstPixels + static_cast<intptr_t>(row) * h.dstRowBytes;
        // Several blocks may share one texturer, and rendering calls only its const methods.
        const BaseTexturer& t = *c->texturer;
        if constexpr (kMasked) {
            // The mask row is addressed with the mask's own row bytes, which can differ from the
            // source's.
            const uint8_t* mask = h.maskPixels + static_cast<intptr_t>(row) * h.maskRowBytes;
            if (color)
                t.RenderTextureMask(h.width, row, src, dst, mask, h.bytesPerPixel, h.maskBytesPerPixel, color);
            else
                t.RenderTextureMask(h.width, row, src, dst, mask, h.bytesPerPixel, h.maskBytesPerPixel);
        } else {
            if (color)
                t.RenderTexture(h.width, row, src, dst, h.bytesPerPixel, color);
            else
                t.RenderTexture(h.width, row, src, dst, h.bytesPerPixel);
        }
        // Progress is counted after each row has been fully written.
        CountRowDone(c->header.rowsDone);
    }
    // The block always reports 0, whatever was rendered.
    return 0;
}

}  // namespace

// This entry and the masked one below are the two row parts that RenderTexture hands to
// RunFilterNew.
int32_t RenderTexturePart(MPParamBlock* block) { return RenderTextureRows<false>(block); }

int32_t RenderTextureMaskPart(MPParamBlock* block) { return RenderTextureRows<true>(block); }
