// CrystallizeEffect: Apply, the accessors, the class constructor and
// destructor.
#include "common/picture_access.h"
#include "perlin_noise.h"
#include "render_methods.h"

namespace {

constexpr int32_t kCrystallizeRunHint = 8;

CrystallizeEffectData* EffectData(REALobject self) {
    return ClassData<CrystallizeEffectData>(self, &CrystallizeEffectClass);
}

struct Shape {
    ShapeProc proc;
    int32_t pointsPerCell;
};

// By Type, from TRIANGLE (1) to BIGANDSMALL (4).
constexpr Shape kShapes[4] = {{TriangleProc, 2}, {SquareProc, 1}, {HexagonProc, 1}, {OctagonProc, 2}};

}  // namespace

REALobject ApplyEffect(REALobject self, REALobject source, REALobject mask) {
    MPImageFilterData* filter = FilterDataBefore(self, &CrystallizeEffectClass);
    CrystallizeEffectData* data = EffectData(self);
    if (!filter || !data) return nullptr;
    // A Size that is not a number is taken as the smallest.
    data->Size = !(data->Size >= 1.0f) ? 1.0f : data->Size > 300.0f ? 300.0f : data->Size;
    if (!source) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    if (!filter->RunFilterNew) return nullptr;
    const PerlinNoise noise;
    CrystallizeParams params{};
    params.aspect = 1.0f;
    params.transform[0] = 1.0f;
    params.transform[1] = 0.0f;
    params.transform[2] = 0.0f;
    params.transform[3] = 1.0f;
    params.power = 2.0f;
    params.noise = &noise;
    params.effectData = data;
    REALobject result = filter->RunFilterNew(filter, &params.header, CrystallizePart, CrystallizeMaskPart, source, mask,
                                             kCrystallizeRunHint);
    if (result && !data->IgnoreAlpha) {
        if (REALobject sourceMask = GetPictureMask(source, false)) {
            SetPictureMask(result, sourceMask);
            ReleaseObject(sourceMask);
        }
    }
    return result;
}

REALobject IEffectApply(REALobject self, REALobject source) {
    const CrystallizeEffectData* data = EffectData(self);
    return ApplyEffect(self, source, data ? data->Mask : nullptr);
}

void SetType(REALobject self, RBInteger, RBInteger value) {
    if (value < TRIANGLE || value > BIGANDSMALL) return;
    CrystallizeEffectData* data = EffectData(self);
    data->Type = value;
    data->shapeProc = kShapes[value - 1].proc;
    data->pointsPerCell = kShapes[value - 1].pointsPerCell;
}

RBColor GetEdgeColor(REALobject self, RBInteger) {
    const uint8_t* p = EffectData(self)->edgePixel;
    return static_cast<RBColor>(p[RED_PIX]) << 16 | static_cast<RBColor>(p[GREEN_PIX]) << 8 | p[BLUE_PIX];
}

void SetEdgeColor(REALobject self, RBInteger, RBColor color) {
    uint8_t* p = EffectData(self)->edgePixel;
    p[RED_PIX] = static_cast<uint8_t>(color >> 16);
    p[GREEN_PIX] = static_cast<uint8_t>(color >> 8);
    p[BLUE_PIX] = static_cast<uint8_t>(color);
}

void CrystallizeConstructor(REALobject self) {
    CrystallizeEffectData* data = EffectData(self);
    *data = CrystallizeEffectData{};
    data->Size = 16.0f;
    data->Disorder = 0.0f;
    data->Type = HEXAGON;
    data->shapeProc = HexagonProc;
    data->pointsPerCell = 1;
    data->EdgeWidth = 0.4f;
}

void CrystallizeDestructor(REALobject self) {
    CrystallizeEffectData* data = EffectData(self);
    ReleaseObject(data->Mask);
    data->Mask = nullptr;
}
