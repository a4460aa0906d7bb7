/*
 * Wave and Pixelate each turn host arguments into a plain plan record, run their row kernel over
 * the source height through RunRows, and return the picture from FinishModuleEffect. Both start
 * with BeginModuleEffect, which can refuse the call before any work. The plan's planes come from
 * the call record that it fills. Wave builds its column shifts once, before the rows run, so that
 * every worker reads the same table.
 */
#include "wave_methods.h"

#include <vector>

#include "common/module_effect.h"
#include "common/pixel_words.h"
#include "common/row_runner.h"
#include "wave_kernels.h"

namespace {

constexpr int32_t kWaveProgressRows = 40;
constexpr int32_t kPixelateProgressRows = 20;

}  // namespace

REALobject Wave(REALobject src, double waves, RBColor backColor, REALobject mask, REALobject progress) {
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, mask, progress)) return nullptr;
    const int32_t height = KHeight(call.source);
    WavePlan plan{PlanesOf(call), waves, PixelWord(backColor), nullptr};
    // The plan holds only a raw pointer into this vector, so the vector must stay alive until
    // RunRows returns; here it lasts to the end of the function.
    std::vector<double> shifts(static_cast<size_t>(plan.frame.width));
    WaveColumnShifts(waves, plan.frame.width, shifts.data());
    plan.columnShift = shifts.data();
    // The lambda captures the plan by reference. Each call it receives covers rows first to end -
    // 1 of the result.
    RunRows(
        height, plan.frame.width, [&](int32_t first, int32_t end) { WaveCode(plan, first, end); }, kWaveProgressRows,
        call.proc, call.progress, height);
    return FinishModuleEffect(call, height);
}

REALobject Pixelate(REALobject src, RBInteger pixelSize, RBBoolean renderGrid, RBColor gridColor, REALobject mask,
                    REALobject progress) {
    // The size counts as a 32-bit value; below 1 it makes no blocks (and 0
    // would divide by zero), so it is refused like any unsuitable argument.
    const auto size = static_cast<int32_t>(pixelSize);
    // The size is checked before BeginModuleEffect, so a refused size leaves the call untouched.
    if (size < 1) return nullptr;
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, mask, progress)) return nullptr;
    const int32_t height = KHeight(call.source);
    const PixelatePlan plan{PlanesOf(call), size, renderGrid, PixelWord(gridColor)};
    RunRows(
        height, plan.frame.width, [&](int32_t first, int32_t end) { PixelateCode(plan, first, end); },
        kPixelateProgressRows, call.proc, call.progress, height);
    return FinishModuleEffect(call, height);
}
