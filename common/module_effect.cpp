#include "module_effect.h"

#include <cstring>

bool BeginModuleEffect(ModuleEffectCall& call, REALobject src, REALobject mask, REALobject progress,
                       int32_t resultDepth) {
    call = ModuleEffectCall{};
    if (!src || !LockKPixels(src, &call.source)) return false;
    call.proc = GetProgressProc(progress);
    call.progress = progress;
    if (KDepth(call.source) != 32 || !KHasFourBytePixels(call.source)) {
        UnlockKPixels(&call.source);
        return false;
    }
    int32_t width = KWidth(call.source), height = KHeight(call.source);
    REALobject result = CreatePicture(width, height, resultDepth);
    if (!result || !LockKPixels(result, &call.result)) {
        if (result && KUnlockObject) KUnlockObject(result);
        UnlockKPixels(&call.source);
        return false;
    }
    if (KWidth(call.result) != width || KHeight(call.result) != height) {
        UnlockKPixels(&call.result);
        if (KUnlockObject) KUnlockObject(result);
        UnlockKPixels(&call.source);
        return false;
    }
    if (mask) {
        REALpictureDescription description;
        if (!LockPictureDescription(mask, &description) || !LockKPixels(mask, &description, &call.mask)) {
            UnlockKPixels(&call.result);
            if (KUnlockObject) KUnlockObject(result);
            UnlockKPixels(&call.source);
            return false;
        }
        call.maskLocked = true;
        call.maskAccepted =
            KWidth(call.mask) >= width && KHeight(call.mask) >= height && KHasFourBytePixels(call.mask);
        if (!call.maskAccepted) {
            UnlockKPixels(&call.mask);
            call.maskLocked = false;
        }
    }
    return true;
}

REALobject FinishModuleEffect(ModuleEffectCall& call, int32_t total) {
    if (call.maskLocked) UnlockKPixels(&call.mask);
    call.maskLocked = false;
    REALobject result = FinishPictureManipulation(&call.result, total, call.proc, call.progress);
    UnlockKPixels(&call.source);
    return result;
}
