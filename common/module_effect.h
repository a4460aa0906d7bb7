// The frame every module-style effect shares: lock the source, create and
// lock a 32-bit result, lock and check the mask; then, after the kernel,
// release everything in order and hand back the result.
#pragma once

#include <initializer_list>

#include "effect_planes.h"
#include "picture_access.h"

struct ModuleEffectCall {
    KBitmap source;
    KBitmap result;
    KBitmap mask;
    bool maskLocked;  // a mask is given and in use: locked, at least as large
                      // as the source, 24 or 32 bits deep
    ProgressProc proc;
    REALobject progress;
    bool sourceReleasedFirst;  // the source is unlocked before the result is finished
};

// Steps before the kernel. False: the call yields nil, and nothing is left
// locked or referenced. A mask that is given but cannot be used (not
// lockable, smaller than the source, not 24 or 32 bits deep) yields nil too:
// an unwritten picture would report a failure as success. On success, width
// and height are the source's.
bool BeginModuleEffect(ModuleEffectCall& call, REALobject src, REALobject mask, REALobject progress,
                       int32_t resultDepth = 32);

// What differs between the effects' frames.
struct ModuleEffectFrame {
    int32_t resultDepth = 32;   // 0: the source's depth
    bool accepts24 = false;     // 24-bit sources as well as 32-bit ones
    int32_t minSize = 1;        // narrower or shorter sources yield nil
    bool maskRequired = false;  // a nil mask yields nil as well
    // At the end, unlock the source before the result is finished, so that the
    // last progress call sees no lock open (else the source is unlocked last).
    bool sourceReleasedFirst = false;
};
bool BeginModuleEffect(ModuleEffectCall& call, REALobject src, REALobject mask, REALobject progress,
                       const ModuleEffectFrame& frame);

// The call's source, result and mask (nil when none is in use).
EffectPlanes PlanesOf(const ModuleEffectCall& call);

// Releases the mask and the source and finishes the result with the last
// progress call (total, total), in the frame's order; returns the result.
REALobject FinishModuleEffect(ModuleEffectCall& call, int32_t total);
