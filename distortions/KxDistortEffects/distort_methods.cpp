#include "distort_methods.h"

#include "common/module_effect.h"
#include "common/row_runner.h"
#include "distort_kernels.h"

namespace {

constexpr int32_t kProgressRows = 20;

// 24- and 32-bit sources (both 4 bytes a pixel here); the source is released
// before the result is finished.
constexpr ModuleEffectFrame kDistortFrame{.accepts24 = true, .sourceReleasedFirst = true};

DistortFrame FrameOf(const ModuleEffectCall& call) {
    const EffectPlanes p = PlanesOf(call);
    return {{p.src, p.srcRowBytes, p.width, p.height}, p.dst, p.dstRowBytes, p.mask, p.maskRowBytes};
}

// The frame of both effects: plan the call, run the rows reporting every 20,
// finish.
template <class Plan>
REALobject RunDistort(REALobject src, double parameter, REALobject mask, REALobject progress,
                      void (*plan)(Plan&, double, int32_t, int32_t), void (*code)(const Plan&, int32_t, int32_t)) {
    ModuleEffectCall call;
    if (!BeginModuleEffect(call, src, mask, progress, kDistortFrame)) return nullptr;
    const int32_t width = KWidth(call.source), height = KHeight(call.source);
    Plan p{};
    p.frame = FrameOf(call);
    plan(p, parameter, width, height);
    RunRows(
        height, width, [&](int32_t first, int32_t end) { code(p, first, end); }, kProgressRows, call.proc,
        call.progress, height);
    return FinishModuleEffect(call, height);
}

}  // namespace

REALobject SurfaceWave(REALobject src, double waves, REALobject mask, REALobject progress) {
    return RunDistort<SurfaceWavePlan>(src, waves, mask, progress, PlanSurfaceWave, SurfaceWaveCode);
}

REALobject Twirl(REALobject src, double angle, REALobject mask, REALobject progress) {
    return RunDistort<TwirlPlan>(src, angle, mask, progress, PlanTwirl, TwirlCode);
}
