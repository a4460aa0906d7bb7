// TextureRenderer: the level properties and the render methods with their
// driver; the row parts live beside the texturers.
#include <cmath>
#include <limits>

#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "render_methods.h"
#include "texture_kernels.h"

namespace {

constexpr int32_t kTextureRunHint = 2;

TextureRendererData* RendererData(REALobject self) {
    return ClassData<TextureRendererData>(self, &TextureRendererClass);
}

// A level as stored: 1 above 1, 0 below 0; a value that is not a number
// leaves the level as it was.
void StoreLevel(float* level, double value) {
    if (std::isnan(value)) return;
    *level = value > 1.0 ? 1.0f : value < 0.0 ? 0.0f : static_cast<float>(value);
}

// A Double narrowed to Single; beyond the Single range it becomes the
// infinity of its sign, as the narrowing would round it.
float NarrowToSingle(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The driver of the six render methods.
REALobject RenderTexture(REALobject self, REALobject source, REALobject mask, BaseTexturer* texturer) {
    MPImageFilterData* filter = FilterDataBefore(self, &TextureRendererClass);
    const TextureRendererData* data = RendererData(self);
    if (!filter || !data) return nullptr;
    if (!source) {
        filter->FilterError = kFilterErrorPicture;
        return nullptr;
    }
    TextureContext context{};
    if (data->UseTextureColor) StorePixel(context.colorPixel, data->TextureColor & kRGBBits);
    KBitmap src;
    if (!LockKPixels(source, &src)) {
        filter->FilterError = kFilterErrorPicture;
        return nullptr;
    }
    texturer->SetSize(KWidth(src), KHeight(src));
    context.useTextureColor = data->UseTextureColor;
    context.texturer = texturer;
    UnlockKPixels(&src);
    if (!filter->RunFilterNew) return nullptr;
    REALobject result = filter->RunFilterNew(filter, &context.header, RenderTexturePart, RenderTextureMaskPart, source,
                                             mask, kTextureRunHint);
    if (result && !data->IgnoreAlpha) CopyPictureMask(source, result);
    return result;
}

template <class Texturer, class... Extra>
REALobject RenderWith(REALobject self, REALobject source, REALobject mask, Extra... extra) {
    const TextureRendererData* data = RendererData(self);
    if (!data) return nullptr;
    Texturer texturer(data->OriginalLevel, data->TextureLevel, extra...);
    return RenderTexture(self, source, mask, &texturer);
}

}  // namespace

REALobject RenderClouds(REALobject self, REALobject source, REALobject mask) {
    return RenderWith<CloudsTexturer>(self, source, mask);
}

REALobject RenderWood2(REALobject self, REALobject source, REALobject mask) {
    return RenderWood(self, source, 12.0, mask);
}

// Rings beyond the Single range narrow to an infinity; infinite or
// not-a-number rings give a texture value of 0 at every pixel.
REALobject RenderWood(REALobject self, REALobject source, double rings, REALobject mask) {
    return RenderWith<WoodTexturer>(self, source, mask, NarrowToSingle(rings));
}

REALobject RenderMarble(REALobject self, REALobject source, REALobject mask) {
    return RenderWith<MarbleTexturer>(self, source, mask);
}

REALobject RenderTextile(REALobject self, REALobject source, REALobject mask) {
    return RenderWith<TextileTexturer>(self, source, mask);
}

REALobject RenderLabyrinth(REALobject self, REALobject source, REALobject mask) {
    return RenderWith<LabyrinthTexturer>(self, source, mask);
}

double GetOriginalLevel(REALobject self, RBInteger) { return RendererData(self)->OriginalLevel; }

void SetOriginalLevel(REALobject self, RBInteger, double value) {
    StoreLevel(&RendererData(self)->OriginalLevel, value);
}

double GetTextureLevel(REALobject self, RBInteger) { return RendererData(self)->TextureLevel; }

void SetTextureLevel(REALobject self, RBInteger, double value) { StoreLevel(&RendererData(self)->TextureLevel, value); }

void DefaultConstructor(REALobject self) {
    TextureRendererData* data = RendererData(self);
    data->IgnoreAlpha = false;
    data->TextureColor = 0x00FFFFFF;
    data->UseTextureColor = false;
    data->OriginalLevel = 0.7f;
    data->TextureLevel = 0.3f;
}
