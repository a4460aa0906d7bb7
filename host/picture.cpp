/*
 * Serves the host's Picture class on cairo image surfaces whose pixel buffers the host allocates
 * and ties to each surface for freeing. The constructors build a surface through MakeSurface and
 * record it with Setup; a failed build leaves a picture without a surface, which the property
 * getters report as zero and NewPicture and NewAlphaPicture turn into nil. The mask is a second
 * Picture the picture holds a reference to. Lock and unlock hand plug-ins one shared cairo context
 * per picture, with the per-picture state guarded by gPictureStateMutex and the host's
 * openPictureLocks_ kept in step.
 */
#include "picture.h"

#include <cstdlib>
#include <mutex>

#include "buffers.h"
#include "graphics.h"

namespace kxhost {

namespace {

// Nil when no host owns the object; otherwise the Picture instance data the owning host gives for
// it.
PictureData* DataOf(REALobject o) {
    Host* h = Host::FromObject(o);
    return h ? h->DataAs<PictureData>(o, "Picture") : nullptr;
}

// Only the key's address matters: it attaches each pixel buffer to its surface so cairo calls
// std::free on the buffer when the surface is destroyed.
cairo_user_data_key_t gPixelsKey;

// Guards the lock count, lock contexts and mask of every picture: many
// threads may lock one picture to read it at once.
std::mutex gPictureStateMutex;

// Makes the surface for a picture of the given size and depth; nil for sizes
// that are not positive or whose buffer would not fit. A new opaque picture is
// white, as Xojo's are (all bits set, whatever the format); one with an alpha
// channel is transparent.
cairo_surface_t* MakeSurface(int64_t width, int64_t height, cairo_format_t format, bool alpha) {
    // For example a 40000 by 10 picture gets no surface, since cairo cannot make one that wide.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    // Bytes per row, rounded up by cairo: width 10 gives 40 for ARGB32 and RGB24, 20 for RGB16_565
    // and 4 for A1 (two bytes rounded to four).
    const int stride = cairo_format_stride_for_width(format, static_cast<int>(width));
    if (stride <= 0) return nullptr;
    // The host owns the pixel buffer (see AllocateFilled).
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    void* pixels = AllocateFilled(bytes, alpha ? 0x00 : 0xFF);
    if (!pixels) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format,
                                                             static_cast<int>(width), static_cast<int>(height), stride);
    // If the surface failed or the buffer could not be attached, cairo will not free the buffer,
    // so both are released here before returning nil.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &gPixelsKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    return s;
}

// The surface may be nil; depth and alpha are still recorded, and every picture starts with an
// image count of 1.
void Setup(PictureData* d, cairo_surface_t* s, int64_t depth, bool alpha) {
    d->surface = s;
    d->depth = depth;
    d->hasAlpha = alpha;
    d->imageCount = 1;
}

void PictureConstructorDepth(REALobject o, RBInteger width, RBInteger height, RBInteger depth) {
    PictureData* d = DataOf(o);
    // A picture that already has a surface keeps it, so running a constructor a second time
    // changes nothing.
    if (!d || d->surface) return;
    cairo_format_t format;
    // Depths 32 and 24 both map to RGB24, which has no alpha; any depth not listed, such as 4,
    // returns and leaves the picture without a surface.
    switch (depth) {
        case 32: case 24: format = CAIRO_FORMAT_RGB24; break;
        case 16: format = CAIRO_FORMAT_RGB16_565; break;
        case 8: format = CAIRO_FORMAT_A8; break;
        case 1: format = CAIRO_FORMAT_A1; break;
        default: return;
    }
    Setup(d, MakeSurface(width, height, format, false), depth, false);
}

void PictureConstructorAlpha(REALobject o, RBInteger width, RBInteger height) {
    PictureData* d = DataOf(o);
    if (!d || d->surface) return;
    Setup(d, MakeSurface(width, height, CAIRO_FORMAT_ARGB32, true), 32, true);
}

// A picture freed while locks are open still subtracts its locks from the host's count and frees
// the shared context, so the host's open-lock total does not stay raised.
void PictureDestructor(REALobject o) {
    Host* h = Host::FromObject(o);
    PictureData* d = DataOf(o);
    if (!d) return;
    if (d->locks) {
        h->Fault("picture destroyed while locked");
        h->openPictureLocks_ -= d->locks;
        cairo_destroy(d->lockContext);
    }
    if (d->mask) h->Release(d->mask);
    // Destroying the surface also frees its pixel buffer, through the user data attached in
    // MakeSurface.
    if (d->surface) cairo_surface_destroy(d->surface);
}

// A new black mask for a picture of this size; nil when it cannot be made.
REALobject NewMask(Host& h, cairo_surface_t* surface) {
    REALobject mask =
        NewPicture(h, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), 32);
    if (PictureData* m = mask ? DataOf(mask) : nullptr) {
        cairo_t* cr = cairo_create(m->surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return mask;
}

// "Mask(Create as Boolean) as Picture": the caller gets a reference. The mask
// is made under the lock, so that of two threads creating it at once one
// makes it and both get it.
REALobject PictureGetMask(REALobject o, bool create) {
    Host* h = Host::FromObject(o);
    PictureData* d = DataOf(o);
    // A picture with an alpha channel has no mask and always yields nil; with create false and no
    // mask yet, nil as well.
    if (!d || !d->surface || d->hasAlpha) return nullptr;
    std::lock_guard<std::mutex> lock(gPictureStateMutex);
    if (create && !d->mask) d->mask = NewMask(*h, d->surface);
    // A second reference, for the caller, on top of the one the picture keeps.
    if (d->mask) h->Retain(d->mask);
    return d->mask;
}

void PictureSetMask(REALobject o, REALobject mask) {
    Host* h = Host::FromObject(o);
    PictureData* d = DataOf(o);
    if (!d) return;
    if (mask && !h->IsA(mask, "Picture")) {
        h->Fault("Mask: not a picture");
        return;
    }
    // The new mask is retained before the swap and the old one released after it, outside the
    // lock; setting the mask a picture already has therefore retains before it releases and never
    // drops it to zero in between.
    if (mask) h->Retain(mask);
    REALobject old;
    {
        std::lock_guard<std::mutex> lock(gPictureStateMutex);
        old = d->mask;
        d->mask = mask;
    }
    if (old) h->Release(old);
}

// The property getters ignore their RBInteger argument and report 0 for a picture without a
// surface.
RBInteger PictureWidth(REALobject o, RBInteger) {
    PictureData* d = DataOf(o);
    return d && d->surface ? cairo_image_surface_get_width(d->surface) : 0;
}

RBInteger PictureHeight(REALobject o, RBInteger) {
    PictureData* d = DataOf(o);
    return d && d->surface ? cairo_image_surface_get_height(d->surface) : 0;
}

RBInteger PictureDepth(REALobject o, RBInteger) {
    PictureData* d = DataOf(o);
    return d && d->surface ? d->depth : 0;
}

bool PictureHasAlpha(REALobject o, RBInteger) {
    PictureData* d = DataOf(o);
    return d && d->hasAlpha;
}

// The image count does not depend on the surface: a picture whose surface failed still reports the
// 1 set by Setup.
RBInteger PictureImageCount(REALobject o, RBInteger) {
    PictureData* d = DataOf(o);
    return d ? d->imageCount : 0;
}

// "lockPictureDescription": a cairo context on the picture's surface, one for
// all the locks open at a time (threads may lock a picture at once to read it).
void LockPictureDescription(REALobject o, REALpictureDescription* desc) {
    Host* h = Host::FromObject(o);
    if (!desc) return;
    if (!h || !h->IsLive(o) || !h->IsA(o, "Picture")) {
        if (Host* a = Host::Active()) a->Fault("lockPictureDescription: not a live picture");
        return;
    }
    PictureData* d = DataOf(o);
    if (!d->surface) return;
    cairo_t* cr;
    {
        std::lock_guard<std::mutex> lock(gPictureStateMutex);
        // Only the first open lock flushes the surface and creates the context; later ones share
        // it. With two locks open, the first unlock takes the count from 2 to 1 and keeps the
        // context, the second frees it.
        if (d->locks++ == 0) {
            cairo_surface_flush(d->surface);
            d->lockContext = cairo_create(d->surface);
        }
        cr = d->lockContext;
    }
    h->openPictureLocks_++;
    desc->pictureType = kPictureTypeCairo;
    desc->pictureData = cr;
    desc->width = cairo_image_surface_get_width(d->surface);
    desc->height = cairo_image_surface_get_height(d->surface);
    desc->depth = d->depth;
}

void UnlockPictureDescription(REALobject o) {
    Host* h = Host::FromObject(o);
    if (!h || !h->IsLive(o) || !h->IsA(o, "Picture")) {
        if (Host* a = Host::Active()) a->Fault("unlockPictureDescription: not a live picture");
        return;
    }
    PictureData* d = DataOf(o);
    bool wasLocked;
    {
        std::lock_guard<std::mutex> lock(gPictureStateMutex);
        wasLocked = d->locks > 0;
        if (wasLocked && --d->locks == 0) {
            cairo_destroy(d->lockContext);
            d->lockContext = nullptr;
        }
    }
    // Unlocking a picture with no open lock records a fault and leaves both counts alone.
    if (!wasLocked) {
        h->Fault("unlockPictureDescription: picture is not locked");
        return;
    }
    h->openPictureLocks_--;
}

// The two Mask rows share a name and are told apart by "assigns" in the setter's declaration.
const REALmethodDefinition kPictureMethods[] = {
    {(REALproc)PictureConstructorDepth, nullptr, "Constructor(width as Integer, height as Integer, Depth as Integer)", 0, 0, nullptr},
    {(REALproc)PictureConstructorAlpha, nullptr, "Constructor(width as Integer, height as Integer)", 0, 0, nullptr},
    {(REALproc)PictureGetMask, nullptr, "Mask(Create as Boolean) as Picture", 0, 0, nullptr},
    {(REALproc)PictureSetMask, nullptr, "Mask(assigns newMask as Picture)", 0, 0, nullptr},
};

// Each row gives only a getter, so these properties are read through the functions above.
const REALproperty kPictureProperties[] = {
    {nullptr, "Width", "Integer", 0, (REALproc)PictureWidth, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Height", "Integer", 0, (REALproc)PictureHeight, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Depth", "Integer", 0, (REALproc)PictureDepth, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "HasAlphaChannel", "Boolean", 0, (REALproc)PictureHasAlpha, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "ImageCount", "Integer", 0, (REALproc)PictureImageCount, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "Graphics", "Graphics", 0, (REALproc)PictureGraphicsGetter, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

// dataSize gives every instance its own PictureData, and the destructor releases it when the
// object goes.
REALclassDefinition gPictureClass = {
    .version = kCurrentREALControlVersion,
    .name = "Picture",
    .dataSize = sizeof(PictureData),
    .destructor = (REALproc)PictureDestructor,
    .properties = kPictureProperties,
    .propertyCount = static_cast<uint32_t>(std::size(kPictureProperties)),
    .methods = kPictureMethods,
    .methodCount = static_cast<uint32_t>(std::size(kPictureMethods)),
};

}  // namespace

void InstallPictureService(Host& h) {
    h.RegisterHostClass(&gPictureClass);
    h.SetEntry("lockPictureDescription", reinterpret_cast<void*>(&LockPictureDescription));
    h.SetEntry("unlockPictureDescription", reinterpret_cast<void*>(&UnlockPictureDescription));
}

// Construct runs the depth constructor by its declaration; since that constructor reports failure
// only by leaving the surface nil, the object is released here. For example NewPicture(h, 0, 10)
// or a depth of 4 yields nil.
REALobject NewPicture(Host& h, int64_t width, int64_t height, int64_t depth) {
    REALobject o = h.Construct("Picture", "Constructor(width as Integer, height as Integer, Depth as Integer)",
                               width, height, depth);
    if (o && !DataOf(o)->surface) {
        h.Release(o);
        return nullptr;
    }
    return o;
}

REALobject NewAlphaPicture(Host& h, int64_t width, int64_t height) {
    REALobject o = h.Construct("Picture", "Constructor(width as Integer, height as Integer)", width, height);
    if (o && !DataOf(o)->surface) {
        h.Release(o);
        return nullptr;
    }
    return o;
}

// Nil for any object that is not a Picture.
PictureData* Picture(Host& h, REALobject picture) {
    return h.IsA(picture, "Picture") ? DataOf(picture) : nullptr;
}

cairo_surface_t* PictureSurface(Host& h, REALobject picture) {
    PictureData* d = Picture(h, picture);
    return d ? d->surface : nullptr;
}

uint8_t* PicturePixel(Host& h, REALobject picture, int x, int y) {
    cairo_surface_t* s = PictureSurface(h, picture);
    if (!s) return nullptr;
    // Flushed first, so drawing still pending in cairo is in the bytes the caller reads.
    cairo_surface_flush(s);
    // For x = 3, y = 2 and a stride of 40 the offset is 2 * 40 + 3 * 4 = 92; y * stride is widened
    // to ptrdiff_t so tall pictures do not overflow an int.
    return cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s) + x * 4;
}

void SetImageCount(Host& h, REALobject picture, int64_t count) {
    if (PictureData* d = Picture(h, picture)) d->imageCount = count;
}

REALobject LoadPNG(Host& h, const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // A failed load still returns an error surface, and it too must be destroyed.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    bool alpha = cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32;
    int w = cairo_image_surface_get_width(png), ht = cairo_image_surface_get_height(png);
    REALobject pic = alpha ? NewAlphaPicture(h, w, ht) : NewPicture(h, w, ht, 32);
    if (pic) {
        cairo_surface_t* s = PictureSurface(h, pic);
        cairo_t* cr = cairo_create(s);
        // SOURCE copies the PNG's pixels, alpha included, rather than blending them over the new
        // picture's white or transparent fill.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
    }
    cairo_surface_destroy(png);
    return pic;
}

bool SavePNG(Host& h, REALobject picture, const std::string& path) {
    cairo_surface_t* s = PictureSurface(h, picture);
    // False for anything that is not a picture with a surface; otherwise the result is only
    // whether cairo wrote the file.
    if (!s) return false;
    cairo_surface_mark_dirty(s);
    return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace kxhost
