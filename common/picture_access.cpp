/*
 * Gives direct access to a host picture's pixels through its cairo image surface, and creates
 * pictures and binds their methods. A pixel lock has two layers: LockPictureDescription takes the
 * host's description lock, and LockKPixels checks that the handle's target is an image surface
 * with a data pointer, releasing the description lock on any failure. Readers end with
 * UnlockKPixels; writers end with FinishImageManipulation, which marks the surface dirty before
 * unlocking. Host methods are bound lazily into globals that EffectPluginEntry clears.
 */
#include "picture_access.h"

#include "sdk/plugin_frame.h"

// Filled on first use by the functions below, and reset to nil by EffectPluginEntry.
REALclassRef PictureRef = nullptr;
REALproc KPictureConstructor = nullptr;
REALproc KPictureGetMask = nullptr;
REALproc KPictureSetMask = nullptr;
void (*KLockObject)(REALobject) = nullptr;
void (*KUnlockObject)(REALobject) = nullptr;

namespace {

using DescriptionLock = void (*)(REALobject, REALpictureDescription*);
using DescriptionUnlock = void (*)(REALobject);

void UnlockDescription(REALobject picture) {
    // Resolved once, at the first call; when the host lacks the entry, unlocking does nothing.
    static const auto KUnlockPictureDescription =
        reinterpret_cast<DescriptionUnlock>(REALResolveEntry("unlockPictureDescription"));
    if (KUnlockPictureDescription) KUnlockPictureDescription(picture);
}

}  // namespace

bool LockPictureDescription(REALobject picture, REALpictureDescription* description) {
    static const auto KLockPictureDescription =
        reinterpret_cast<DescriptionLock>(REALResolveEntry("lockPictureDescription"));
    *description = REALpictureDescription{};
    if (!KLockPictureDescription || !picture) return false;
    KLockPictureDescription(picture, description);
    // The host can leave the handle nil, and a nil handle counts as failure.
    return description->pictureData != nullptr;
}

bool LockKPixels(REALobject picture, const REALpictureDescription* description, KBitmap* bitmap) {
    bitmap->picture = picture;
    bitmap->description = *description;
    bitmap->cairoContext = static_cast<cairo_t*>(description->pictureData);
    // A nil handle means the description lock gave nothing: nothing to release,
    // and cairo must not be asked about a nil context.
    if (!bitmap->cairoContext) return false;
    // Only an image surface has a pixel buffer, stride and format to read; any other target is
    // refused.
    bitmap->cairoSurface = cairo_get_target(bitmap->cairoContext);
    if (!bitmap->cairoSurface || cairo_surface_get_type(bitmap->cairoSurface) != CAIRO_SURFACE_TYPE_IMAGE) {
        UnlockDescription(picture);
        return false;
    }
    // Flushing first puts any drawing still pending on the surface into memory before the buffer
    // is read or written.
    cairo_surface_flush(bitmap->cairoSurface);
    bitmap->pixels = cairo_image_surface_get_data(bitmap->cairoSurface);
    if (!bitmap->pixels) {
        UnlockDescription(picture);
        return false;
    }
    return true;
}

bool LockKPixels(REALobject picture, KBitmap* bitmap) {
    REALpictureDescription description;
    if (!LockPictureDescription(picture, &description)) return false;
    return LockKPixels(picture, &description, bitmap);
}

void UnlockKPixels(KBitmap* bitmap) { UnlockDescription(bitmap->picture); }

void FinishImageManipulation(KBitmap* bitmap) {
    // Tells cairo the buffer was changed outside it, so this must happen while the picture is
    // still locked.
    cairo_surface_mark_dirty(bitmap->cairoSurface);
    UnlockKPixels(bitmap);
}

REALobject FinishPictureManipulation(KBitmap* bitmap, int32_t total, ProgressProc proc, REALobject progress) {
    FinishImageManipulation(bitmap);
    // Value and total are equal to mark completion, and the call comes only after the lock is
    // released.
    if (proc) proc(progress, total, total);
    return bitmap->picture;
}

REALobject NewInstanceForConstructor(REALclassRef& ref, const char* className, REALproc& constructor,
                                     const char* declaration, REALproc* bound) {
    REALobject object = NewInstanceOfClass(ref, className);
    if (!object) return nullptr;
    // The first call binds the constructor by its declaration from this new instance; later calls
    // reuse the cached method. If binding fails, the instance is released.
    REALproc method = CachedOnFirstUse(constructor, [&] { return REALLoadObjectMethod(object, declaration); });
    if (!method) {
        ReleaseObject(object);
        return nullptr;
    }
    *bound = method;
    return object;
}

REALobject CreatePicture(RBInteger width, RBInteger height, RBInteger depth) {
    REALproc constructor;
    REALobject picture =
        NewInstanceForConstructor(PictureRef, "Picture", KPictureConstructor,
                                  "Constructor(width as Integer, height as Integer, Depth as Integer)", &constructor);
    // The bound constructor runs only on a real instance; a nil picture is returned as it stands.
    if (picture)
        reinterpret_cast<void (*)(REALobject, RBInteger, RBInteger, RBInteger)>(constructor)(picture, width, height,
                                                                                             depth);
    return picture;
}

REALobject GetPictureMask(REALobject picture, bool create) {
    if (!picture) return nullptr;
    REALproc getMask = CachedOnFirstUse(
        KPictureGetMask, [&] { return REALLoadObjectMethod(picture, "Mask(Create as Boolean) as Picture"); });
    if (!getMask) return nullptr;
    return reinterpret_cast<REALobject (*)(REALobject, bool)>(getMask)(picture, create);
}

void SetPictureMask(REALobject picture, REALobject mask) {
    if (!picture) return;
    REALproc setMask = CachedOnFirstUse(
        KPictureSetMask, [&] { return REALLoadObjectMethod(picture, "Mask(assigns newMask as Picture)"); });
    if (setMask) reinterpret_cast<void (*)(REALobject, REALobject)>(setMask)(picture, mask);
}

void CopyPictureMask(REALobject source, REALobject result) {
    // With create false, no mask is made for a picture that has none. The reference returned here
    // is dropped after the assignment.
    if (REALobject mask = GetPictureMask(source, false)) {
        SetPictureMask(result, mask);
        ReleaseObject(mask);
    }
}

REALobject CreateLockedPicture(int32_t width, int32_t height, RBInteger depth, KBitmap* bitmap) {
    REALobject picture = CreatePicture(width, height, depth);
    if (!picture || !LockKPixels(picture, bitmap)) {
        ReleaseObject(picture);
        return nullptr;
    }
    // The new picture must match exactly. For example, asking for 100 x 50 and locking a surface
    // 99 pixels wide unlocks and releases it, giving nil.
    if (KWidth(*bitmap) != width || KHeight(*bitmap) != height || !KHasFourBytePixels(*bitmap)) {
        UnlockKPixels(bitmap);
        ReleaseObject(picture);
        return nullptr;
    }
    return picture;
}

bool LockCoveringPicture(REALobject picture, int32_t width, int32_t height, KBitmap* bitmap) {
    if (!picture || !LockKPixels(picture, bitmap)) return false;
    // Larger pictures pass because rows are addressed by their own stride: a 200 x 150 mask covers
    // a 100 x 100 source.
    if (KWidth(*bitmap) < width || KHeight(*bitmap) < height || !KHasFourBytePixels(*bitmap)) {
        UnlockKPixels(bitmap);
        return false;
    }
    return true;
}

ProgressProc GetProgressProc(REALobject progress) {
    // A nil progress object gives a nil proc, so callers skip every progress call.
    if (!progress) return nullptr;
    return reinterpret_cast<ProgressProc>(
        REALLoadObjectMethod(progress, "OnProgress(value as Integer,total as Integer)"));
}

void LoadCommonEntryPoints(double) {
    KLockObject = reinterpret_cast<void (*)(REALobject)>(REALResolveEntry("REALLockObject"));
    KUnlockObject = reinterpret_cast<void (*)(REALobject)>(REALResolveEntry("REALUnlockObject"));
}

bool EffectPluginEntry() {
    double version = REALGetRBVersion();
    if (!PassesEffectGate(version)) return false;
    // Cleared before the entry points load, so each cache is refilled on first use after this
    // entry.
    PictureRef = nullptr;
    KPictureConstructor = nullptr;
    KPictureGetMask = nullptr;
    KPictureSetMask = nullptr;
    LoadCommonEntryPoints(version);
    return true;
}
