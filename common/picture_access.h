// Direct access to the pixels of a host Picture (a cairo image surface here).
#pragma once

#include <cairo.h>

#include <cstdint>

#include "sdk/xojo_plugin.h"

// Byte offsets inside a 32-bit pixel: cairo ARGB32 words stored little-endian.
constexpr int BLUE_PIX = 0;
constexpr int GREEN_PIX = 1;
constexpr int RED_PIX = 2;
constexpr int ALPHA_PIX = 3;

// A picture locked for direct pixel access; owned by the call that locks it.
struct KBitmap {
    REALobject picture;
    REALpictureDescription description;
    uint8_t* pixels;
    cairo_t* cairoContext;           // the description's handle
    cairo_surface_t* cairoSurface;   // its target
};

inline int32_t KWidth(const KBitmap& b) { return static_cast<int32_t>(b.description.width); }
inline int32_t KHeight(const KBitmap& b) { return static_cast<int32_t>(b.description.height); }
inline int32_t KDepth(const KBitmap& b) { return static_cast<int32_t>(b.description.depth); }
inline int32_t KRowBytes(const KBitmap& b) { return cairo_image_surface_get_stride(b.cairoSurface); }
// cairo holds 24- and 32-bit pictures in 4 bytes per pixel.
constexpr int32_t kBytesPerPixel = 4;
inline uint8_t* KRow(const KBitmap& b, int32_t y) {
    return b.pixels + static_cast<intptr_t>(y) * KRowBytes(b);
}

// A bound "OnProgress(value as Integer,total as Integer)", or nil.
typedef void (*ProgressProc)(REALobject progress, RBInteger value, RBInteger total);

// Cached class reference, bound methods and host entries of this plug-in.
extern REALclassRef PictureRef;
extern REALproc KPictureConstructor;
extern REALproc KPictureGetMask;
extern REALproc KPictureSetMask;
extern void (*KLockObject)(REALobject);
extern void (*KUnlockObject)(REALobject);

// The description lock: clears the description and asks the host for the
// native lock; false when the entry is missing or leaves a nil handle.
bool LockPictureDescription(REALobject picture, REALpictureDescription* description);
bool LockKPixels(REALobject picture, KBitmap* bitmap);
// For a description the caller has already locked; on failure that lock is
// already released.
bool LockKPixels(REALobject picture, const REALpictureDescription* description, KBitmap* bitmap);
void UnlockKPixels(KBitmap* bitmap);           // pixels were only read
void FinishImageManipulation(KBitmap* bitmap); // pixels were written
REALobject FinishPictureManipulation(KBitmap* bitmap, int32_t total, ProgressProc proc, REALobject progress);
REALobject CreatePicture(RBInteger width, RBInteger height, RBInteger depth);
REALobject GetPictureMask(REALobject picture, bool create);
void SetPictureMask(REALobject picture, REALobject mask);
ProgressProc GetProgressProc(REALobject progress);
void LoadCommonEntryPoints(double version);

// Drops one reference on a host object through KUnlockObject; nil is fine.
inline void ReleaseObject(REALobject o) {
    if (o && KUnlockObject) KUnlockObject(o);
}

// Makes `slot` hold a reference on `next` (nil is fine) in place of what it
// held. The new reference is taken before the old one is dropped, so that
// assigning the object already held cannot free it.
inline void HoldObject(REALobject& slot, REALobject next) {
    if (next && KLockObject) KLockObject(next);
    REALobject previous = slot;
    slot = next;
    ReleaseObject(previous);
}

// Gives `result` the mask of `source`, when it has one.
void CopyPictureMask(REALobject source, REALobject result);

// A new instance of the class `ref` caches (looked up by `className` while
// nil), with its constructor bound by `declaration` into `constructor` on
// first use and given in *bound; the caller calls that constructor next
// (through *bound: another thread may be filling the cache). Nil, with
// nothing left referenced, when the class, the instance or the constructor
// is missing.
REALobject NewInstanceForConstructor(REALclassRef& ref, const char* className, REALproc& constructor,
                                     const char* declaration, REALproc* bound);

// Entry steps shared by every effect plug-in: the version gate, the cache
// reset and the common entry points. False: register nothing.
bool EffectPluginEntry();

// 24- and 32-bit pictures: 4 bytes per pixel, the one layout the kernels walk.
inline bool KHasFourBytePixels(const KBitmap& b) {
    cairo_format_t format = cairo_image_surface_get_format(b.cairoSurface);
    return (KDepth(b) == 24 || KDepth(b) == 32) && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24);
}

// A new picture of width x height and `depth`, locked into *bitmap with four
// bytes a pixel; nil, with nothing left held or locked, when it cannot be
// made or locked or comes out otherwise.
REALobject CreateLockedPicture(int32_t width, int32_t height, RBInteger depth, KBitmap* bitmap);

// Locks a picture read beside a source of width x height (a mask, a
// background): it must be at least that large and 24 or 32 bits deep. False,
// with nothing left locked, for nil or any other picture.
bool LockCoveringPicture(REALobject picture, int32_t width, int32_t height, KBitmap* bitmap);
