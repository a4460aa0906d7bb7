#include "rank_order_methods.h"

#include <atomic>
#include <functional>

#include "common/module_effect.h"
#include "common/row_runner.h"
#include "rank_order_kernels.h"

namespace {

// Rank-order and oil-paint: 24- or 32-bit sources of at least 2 x 2 pixels,
// a result of the source's depth, and an optional mask. All three filters
// release the source before the final progress call.
constexpr ModuleEffectFrame kFilterFrame = {
    .resultDepth = 0, .accepts24 = true, .minSize = 2, .maskRequired = false, .sourceReleasedFirst = true};
// Red-eye: any size, and its mask is required.
constexpr ModuleEffectFrame kRedEyeFrame = {
    .resultDepth = 0, .accepts24 = true, .minSize = 1, .maskRequired = true, .sourceReleasedFirst = true};

}  // namespace

REALobject RankOrderFilter(REALobject p, RBInteger method, REALobject mask, REALobject progress) {
    const bool known = method == RANK_MIN || method == RANK_MAX || method == RANK_MEDIAN;
    ModuleEffectCall call;
    // An unknown method leaves the mask alone.
    if (!BeginModuleEffect(call, p, known ? mask : nullptr, progress, kFilterFrame)) return nullptr;
    const int32_t height = KHeight(call.source);
    if (known) {
        RankOrderJob job{};
        static_cast<EffectPlanes&>(job) = PlanesOf(call);
        job.method = method;
        // Rows 20, 40 ... report, but neither the first row nor the last.
        std::function<void(int32_t)> report;
        if (call.proc)
            report = [&](int32_t y) {
                if (y >= 1 && y <= height - 2) call.proc(call.progress, y, height);
            };
        RunRows(
            height, job.width, [&](int32_t first, int32_t end) { RankOrderCode(job, first, end); }, 20, report);
    }
    return FinishModuleEffect(call, height);
}

REALobject OilPaintFilter(REALobject p, RBInteger brushSize, RBInteger smoothness, REALobject mask,
                          REALobject progress) {
    if (!p || brushSize < 1 || brushSize > 5 || smoothness < 10 || smoothness > 255) return nullptr;
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, p, mask, progress, kFilterFrame)) return nullptr;
    const int32_t height = KHeight(call.source);
    OilPaintJob job{};
    static_cast<EffectPlanes&>(job) = PlanesOf(call);
    job.brushSize = static_cast<int32_t>(brushSize);
    job.smoothness = static_cast<int32_t>(smoothness);
    PlanOilPaint(job);
    std::atomic<bool> shortOfMemory{false};
    job.shortOfMemory = &shortOfMemory;
    RunRows(
        height, job.width, [&](int32_t first, int32_t end) { OilPaintCode(job, first, end); }, 40, call.proc,
        call.progress, height);
    if (shortOfMemory) {
        // Rows left unwritten: no result rather than a partial one.
        REALobject result = FinishModuleEffect(call, height);
        ReleaseObject(result);
        return nullptr;
    }
    return FinishModuleEffect(call, height);
}

REALobject RedEyeReduction(REALobject p, RBInteger threshold, REALobject mask, REALobject progress) {
    if (threshold < -255 || threshold > 255) return nullptr;
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, p, mask, progress, kRedEyeFrame)) return nullptr;
    const int32_t height = KHeight(call.source);
    RedEyeJob job{};
    static_cast<EffectPlanes&>(job) = PlanesOf(call);
    job.threshold = static_cast<int32_t>(threshold);
    PlanRedEye(job);
    RunRows(
        height, job.width, [&](int32_t first, int32_t end) { RedEyeCode(job, first, end); }, 20, call.proc,
        call.progress, height);
    return FinishModuleEffect(call, height);
}
