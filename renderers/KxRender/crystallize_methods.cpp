// CrystallizeEffect: Apply, the accessors, the class constructor and
// destructor.
#include "common/picture_access.h"
#include "common/pixel_words.h"
#include "perlin_noise.h"
#include "render_methods.h"

namespace {

constexpr int32_t kCrystallizeRunHint = 8;

// Returns the instance's own record for CrystallizeEffectClass. ApplyEffect treats a null result
// as failure.
CrystallizeEffectData* EffectData(REALobject self) {
    return ClassData<CrystallizeEffectData>(self, &CrystallizeEffectClass);
}

struct Shape {
    ShapeProc proc;
    int32_t pointsPerCell;
};

// By Type, from TRIANGLE (1) to BIGANDSMALL (4).
constexpr Shape kShapes[4] = {{TriangleProc, 2}, {SquareProc, 1}, {HexagonProc, 1}, {OctagonProc, 2}};

// Type and the shape procedure and point count that go with it.
void UseShape(CrystallizeEffectData* data, RBInteger type) {
    // type must lie between 1 and 4, because kShapes is indexed by type - 1. For example, HEXAGON
    // (3) picks HexagonProc with one point per cell.
    data->Type = type;
    data->shapeProc = kShapes[type - 1].proc;
    data->pointsPerCell = kShapes[type - 1].pointsPerCell;
}

}  // namespace

// Clamps Size, then builds a work record with an identity transform, aspect 1 and power 2. The
// runner is handed CrystallizePart and CrystallizeMaskPart.
REALobject ApplyEffect(REALobject self, REALobject source, REALobject mask) {
    MPImageFilterData* filter = FilterDataBefore(self, &CrystallizeEffectClass);
    CrystallizeEffectData* data = EffectData(self);
    if (!filter || !data) return nullptr;
    // A Size that is not a number is taken as the smallest.
    data->Size = !(data->Size >= 1.0f) ? 1.0f : data->Size > 300.0f ? 300.0f : data->Size;
    // Size is already clamped at this point, even when Apply fails here.
    if (!source) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    if (!filter->RunFilterNew) return nullptr;
    // params.noise points at this local, which lives only until ApplyEffect returns.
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
    // When IgnoreAlpha is false, the result takes the source's mask, but only if the runner
    // produced a result.
    if (result && !data->IgnoreAlpha) CopyPictureMask(source, result);
    return result;
}

REALobject IEffectApply(REALobject self, REALobject source) {
    const CrystallizeEffectData* data = EffectData(self);
    // The stored Mask is the one used. A missing record passes nullptr, and ApplyEffect then
    // returns nullptr anyway.
    return ApplyEffect(self, source, data ? data->Mask : nullptr);
}

void SetType(REALobject self, RBInteger, RBInteger value) {
    // An out-of-range value is ignored and the previous Type kept, which keeps UseShape's index
    // inside kShapes.
    if (value < TRIANGLE || value > BIGANDSMALL) return;
    UseShape(EffectData(self), value);
}

RBColor GetEdgeColor(REALobject self, RBInteger) { return LoadPixel(EffectData(self)->edgePixel) & kRGBBits; }

void SetEdgeColor(REALobject self, RBInteger, RBColor color) {
    StorePixel(EffectData(self)->edgePixel, color & kRGBBits);
}

void CrystallizeConstructor(REALobject self) {
    CrystallizeEffectData* data = EffectData(self);
    *data = CrystallizeEffectData{};
    data->Size = 16.0f;
    data->Disorder = 0.0f;
    UseShape(data, HEXAGON);
    data->EdgeWidth = 0.4f;
}

void CrystallizeDestructor(REALobject self) {
    CrystallizeEffectData* data = EffectData(self);
    // The held Mask reference is released and the field cleared.
    ReleaseObject(data->Mask);
    data->Mask = nullptr;
}
