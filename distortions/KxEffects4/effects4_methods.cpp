// The methods of KxEffects4: argument checks, locks, plans and work contexts,
// the runs and the results.
#include "effects4_methods.h"

#include <algorithm>
#include <ctime>

#include "common/module_effect.h"
#include "common/pixel_words.h"
#include "common/row_runner.h"
#include "diffuse_kernels.h"
#include "polar_interlace_kernels.h"

namespace {

constexpr int32_t kDiffuseProgressRows = 20;
constexpr int32_t kPolarRunHint = 4;
constexpr int32_t kInterlaceRunHint = 2;

// A code is one of the three interlace codes; the test is made on the whole
// Integer, so that no larger value passes once narrowed.
bool IsInterlaceCode(RBInteger code) { return static_cast<uint64_t>(code) <= INTERLACE_EVEN; }

InterlaceData* InterlaceDataOf(REALobject self) { return ClassData<InterlaceData>(self, &InterlaceEffectClass); }

PolarCoordinatesData* PolarDataOf(REALobject self) {
    return ClassData<PolarCoordinatesData>(self, &PolarCoordinatesEffectClass);
}

// Apply (a new picture) and ApplyInPlace of InterlaceEffect, after the
// none/none case.
REALobject InterlaceRun(REALobject self, REALobject source, RBInteger horizontal, RBInteger vertical, RBColor backColor,
                        REALobject mask, bool inPlace) {
    MPImageFilterData* filter = FilterDataBefore(self, &InterlaceEffectClass);
    if (!filter) return nullptr;
    if (!source || !IsInterlaceCode(horizontal) || !IsInterlaceCode(vertical)) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    MPRunFilter run = inPlace ? filter->RunFilterInPlace : filter->RunFilterNew;
    if (!run) return nullptr;
    InterlaceContext context{};
    context.horizontal = static_cast<int32_t>(horizontal);
    context.vertical = static_cast<int32_t>(vertical);
    StorePixel(context.backPixel, backColor & kRGBBits);  // blue, green, red, then 0
    REALobject result = run(filter, &context.header, InterlacePart, InterlaceMaskPart, source, mask, kInterlaceRunHint);
    if (inPlace || !result || InterlaceDataOf(self)->IgnoreAlpha) return result;
    CopyPictureMask(source, result);
    return result;
}

}  // namespace

REALobject Diffuse(REALobject src, RBInteger radius, RBBoolean blur, REALobject mask, REALobject progress) {
    // The radius counts as its low 32 bits.
    const auto r = static_cast<int32_t>(radius);
    if (r <= 0) return nullptr;
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, mask, progress,
                           ModuleEffectFrame{.resultDepth = 32, .accepts24 = true, .sourceReleasedFirst = true}))
        return nullptr;
    const int32_t width = KWidth(call.source), height = KHeight(call.source);
    const DiffusePlan plan{PlanesOf(call), r, static_cast<bool>(blur)};

    // The copy has no order; the pass is one raster walk, since each pixel
    // may read what earlier ones moved.
    RunRows(height, width, [&](int32_t first, int32_t end) { DiffuseCopyCode(plan, first, end); });
    DiffuseRandom random(static_cast<unsigned>(std::time(nullptr)));
    for (int32_t first = 0; first < height;) {
        // Progress after rows 0, 20, 40 ...
        const int32_t end = first == 0 ? 1 : std::min(height, first + kDiffuseProgressRows);
        DiffuseCode(plan, random, first, end);
        if (call.proc && (end - 1) % kDiffuseProgressRows == 0) call.proc(call.progress, end - 1, height);
        first = end;
    }
    return FinishModuleEffect(call, height);
}

void PolarCoordinatesConstructor(REALobject self) {
    PolarCoordinatesData* data = PolarDataOf(self);
    data->RectangularToPolar = true;
    data->FlipMapping = true;
    data->BackColor = 0xFFFFFFFFu;
}

REALobject PolarApplyEffect(REALobject self, REALobject src, RBBoolean rectangularToPolar, RBBoolean flipMapping,
                            RBColor backColor) {
    MPImageFilterData* filter = FilterDataBefore(self, &PolarCoordinatesEffectClass);
    if (!filter) return nullptr;
    if (!src) {
        filter->FilterError = kFilterErrorArgument;
        return nullptr;
    }
    if (!filter->RunFilterNew) return nullptr;
    PolarCoordinatesContext context{};
    context.flipMapping = flipMapping;
    context.rectangularToPolar = rectangularToPolar;
    StorePixel(context.backPixel, backColor & kRGBBits);  // blue, green, red, then 0
    REALobject result =
        filter->RunFilterNew(filter, &context.header, PolarCoordinatesPart, nullptr, src, nullptr, kPolarRunHint);
    FreePolarColumns(context);
    return result;
}

REALobject PolarIEffectApply(REALobject self, REALobject source) {
    const PolarCoordinatesData* data = PolarDataOf(self);
    return PolarApplyEffect(self, source, data->RectangularToPolar, data->FlipMapping, data->BackColor);
}

void InterlaceConstructor(REALobject self) { InterlaceDataOf(self)->IgnoreAlpha = false; }

REALobject InterlaceApplyEffect(REALobject self, REALobject source, RBInteger horizontal, RBInteger vertical,
                                RBColor backColor, REALobject mask) {
    if (source && horizontal == INTERLACE_NONE && vertical == INTERLACE_NONE) {
        // The picture itself, with the reference a result carries.
        if (!KLockObject) return nullptr;
        KLockObject(source);
        return source;
    }
    return InterlaceRun(self, source, horizontal, vertical, backColor, mask, false);
}

void InterlaceApplyEffectInPlace(REALobject self, REALobject source, RBInteger horizontal, RBInteger vertical,
                                 RBColor backColor, REALobject mask) {
    if (source && horizontal == INTERLACE_NONE && vertical == INTERLACE_NONE) return;
    InterlaceRun(self, source, horizontal, vertical, backColor, mask, true);
}
