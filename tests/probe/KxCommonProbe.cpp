// A test-only plug-in that hands the shared picture helpers to Xojo-style
// calls, so that tests reach them through the host like any effect does.
#include "common/picture_access.h"
#include "sdk/plugin_frame.h"

namespace {

// Sizes and depth go to CreatePicture unchanged, so tests reach its checks through a module call.
REALobject ProbeNewPicture(RBInteger width, RBInteger height, RBInteger depth) {
    return CreatePicture(width, height, depth);
}

bool ProbeCopyMask(REALobject src, REALobject dst) {
    // Create false means no mask is made, so the probe answers false for a picture that has none.
    REALobject mask = GetPictureMask(src, false);
    if (!mask) return false;
    SetPictureMask(dst, mask);
    // The reference that GetPictureMask returned is dropped once SetPictureMask has been given the
    // mask.
    KUnlockObject(mask);
    return true;
}

RBInteger ProbeRowBytes(REALobject picture) {
    KBitmap b;
    // -1 stands for a failed lock, a value no row size takes.
    if (!LockKPixels(picture, &b)) return -1;
    RBInteger rowBytes = KRowBytes(b);
    UnlockKPixels(&b);
    return rowBytes;
}

RBInteger ProbeRowBytesPrelocked(REALobject picture) {
    REALpictureDescription description;
    KBitmap b;
    // The description is locked first and handed to LockKPixels, so this reaches the form that
    // takes a lock already made.
    if (!LockPictureDescription(picture, &description) || !LockKPixels(picture, &description, &b)) return -1;
    RBInteger rowBytes = KRowBytes(b);
    UnlockKPixels(&b);
    return rowBytes;
}

// Paints the picture in one colour and finishes it with the last progress
// call; the picture goes back to the caller with a reference of its own.
REALobject ProbeFill(REALobject picture, RBColor color, RBInteger total, REALobject progress) {
    KBitmap b;
    if (!LockKPixels(picture, &b)) return nullptr;
    for (int32_t y = 0; y < KHeight(b); ++y)
        for (int32_t x = 0; x < KWidth(b); ++x) {
            uint8_t* p = KRow(b, y) + kBytesPerPixel * x;
            // The colour's bits 16-23 are red, bits 8-15 green and bits 0-7 blue: 0x336699 gives
            // red 0x33, green 0x66 and blue 0x99; the fourth byte is left as it was.
            p[RED_PIX] = static_cast<uint8_t>(color >> 16);
            p[GREEN_PIX] = static_cast<uint8_t>(color >> 8);
            p[BLUE_PIX] = static_cast<uint8_t>(color);
        }
    // The progress proc comes from the handler object, and total is narrowed to 32 bits.
    REALobject result =
        FinishPictureManipulation(&b, static_cast<int32_t>(total), GetProgressProc(progress), progress);
    KLockObject(result);
    return result;
}

// Each declaration string is the text the host matches when Xojo-style code calls the probe.
const REALmethodDefinition CommonProbeMethods[] = {
    {(REALproc)ProbeNewPicture, nullptr, "NewPicture(width as Integer,height as Integer,depth as Integer) as Picture",
     kEffectModuleMethodFlags, 0, nullptr},
    {(REALproc)ProbeCopyMask, nullptr, "CopyMask(src as Picture,dst as Picture) as Boolean", kEffectModuleMethodFlags,
     0, nullptr},
    {(REALproc)ProbeRowBytes, nullptr, "RowBytes(p as Picture) as Integer", kEffectModuleMethodFlags, 0, nullptr},
    {(REALproc)ProbeRowBytesPrelocked, nullptr, "RowBytesPrelocked(p as Picture) as Integer",
     kEffectModuleMethodFlags, 0, nullptr},
    {(REALproc)ProbeFill, nullptr,
     "Fill(p as Picture,c as Color,total as Integer,progress as IProgressHandler) as Picture",
     kEffectModuleMethodFlags, 0, nullptr},
};

REALmoduleDefinition CommonProbeModule = {kCurrentREALControlVersion, "CommonProbe", CommonProbeMethods,
                                          CountOf(CommonProbeMethods)};

}  // namespace

void PluginEntry() {
    // The module is registered only when the shared effect setup succeeds, so the probe runs under
    // the same setup as the effects.
    if (!EffectPluginEntry()) return;
    REALRegisterModule(&CommonProbeModule);
}
