/*
 * Prepares and finishes one module effect call. BeginModuleEffect locks the source, checks its
 * depth and size, creates a locked result of the same size and locks an optional covering mask;
 * PlanesOf gives the kernels pointers and row bytes; FinishModuleEffect unlocks and returns the
 * finished result. Begin must succeed before the other two are used, and each failed step unlocks
 * what was already locked.
 */
#include "module_effect.h"

bool BeginModuleEffect(ModuleEffectCall& call, REALobject src, REALobject mask, REALobject progress,
                       int32_t resultDepth) {
    // Uses a frame with only resultDepth set, every other frame field at its default.
    return BeginModuleEffect(call, src, mask, progress, ModuleEffectFrame{.resultDepth = resultDepth});
}

bool BeginModuleEffect(ModuleEffectCall& call, REALobject src, REALobject mask, REALobject progress,
                       const ModuleEffectFrame& frame) {
    // Reset first, so a failed call leaves maskLocked false and no pointers from an earlier use.
    call = ModuleEffectCall{};
    if (!src || (frame.maskRequired && !mask)) return false;
    if (!LockKPixels(src, &call.source)) return false;
    call.proc = GetProgressProc(progress);
    call.progress = progress;
    call.sourceReleasedFirst = frame.sourceReleasedFirst;
    int32_t sourceDepth = KDepth(call.source);
    // Rejects anything but 32-bit, or 24-bit when the frame accepts it, pixels that are not four
    // bytes, and a side below minSize; the source is unlocked before returning.
    if (!(sourceDepth == 32 || (frame.accepts24 && sourceDepth == 24)) || !KHasFourBytePixels(call.source) ||
        KWidth(call.source) < frame.minSize || KHeight(call.source) < frame.minSize) {
        UnlockKPixels(&call.source);
        return false;
    }
    int32_t width = KWidth(call.source), height = KHeight(call.source);
    // A resultDepth of 0 gives the result the source's depth, so a 24-bit source with accepts24
    // gets a 24-bit result.
    REALobject result =
        CreateLockedPicture(width, height, frame.resultDepth ? frame.resultDepth : sourceDepth, &call.result);
    if (!result) {
        UnlockKPixels(&call.source);
        return false;
    }
    if (mask) {
        // On failure the result is unlocked and released before the source is unlocked, so nothing
        // stays locked or held.
        if (!LockCoveringPicture(mask, width, height, &call.mask)) {
            UnlockKPixels(&call.result);
            ReleaseObject(result);
            UnlockKPixels(&call.source);
            return false;
        }
        call.maskLocked = true;
    }
    return true;
}

EffectPlanes PlanesOf(const ModuleEffectCall& call) {
    EffectPlanes p{};
    p.src = call.source.pixels;
    p.srcRowBytes = KRowBytes(call.source);
    p.dst = call.result.pixels;
    p.dstRowBytes = KRowBytes(call.result);
    if (call.maskLocked) {
        // cairo keeps 24-bit masks in 4 bytes a pixel too.
        p.mask = call.mask.pixels;
        p.maskRowBytes = KRowBytes(call.mask);
    }
    p.width = KWidth(call.source);
    p.height = KHeight(call.source);
    return p;
}

REALobject FinishModuleEffect(ModuleEffectCall& call, int32_t total) {
    if (call.maskLocked) UnlockKPixels(&call.mask);
    call.maskLocked = false;
    // sourceReleasedFirst decides whether the source is unlocked before or after the result is
    // finished.
    if (call.sourceReleasedFirst) UnlockKPixels(&call.source);
    REALobject result = FinishPictureManipulation(&call.result, total, call.proc, call.progress);
    if (!call.sourceReleasedFirst) UnlockKPixels(&call.source);
    return result;
}
