/*
 * Converts between the host's RawBitmap objects and pictures, both ways. ToPicture reads a raw
 * bitmap's instance record, makes a 32-bit picture (one with an alpha channel, or one plus a
 * separate mask), locks them and fills a RawToPictureJob, which RawToPictureCode works through in
 * row ranges handed out by RunRows. FromPicture first makes sure the picture has at least 24 bits,
 * then picks a mode (unpremultiply, mask or opaque) and builds an RGBA or RGB raw bitmap through
 * the host constructor. It checks that bitmap's layout before PictureToRawCode writes into its
 * buffer. On each failure path in these routines, what was locked is unlocked and what was made is
 * released.
 */
#include "raw_bitmap_converter_methods.h"

#include "common/picture_access.h"
#include "common/row_runner.h"
#include "raw_bitmap_converter_kernels.h"
#include "rawbitmap/raw_bitmap_data.h"

namespace {

// Cached class reference and constructors. They start null, and ClearConverterBindings sets them
// back to null.
REALproc KPictureConstructorWithAlpha = nullptr;
REALclassRef RawBitmapRef = nullptr;
REALproc RawBitmapConstructor = nullptr;

using DrawPictureEntry = void (*)(REALobject graphics, REALobject picture, RBInteger x, RBInteger y, RBInteger width,
                                  RBInteger height, RBInteger sourceX, RBInteger sourceY, RBInteger sourceWidth,
                                  RBInteger sourceHeight);
// Passed for every size argument of the draw call in EnsurePictureBits.
constexpr RBInteger kOwnSize = -10000;

// The plug-in data of a RawBitmap object, seen as the RawBitmapData record. The class reference is
// cached in RawBitmapRef.
RawBitmapData* GetRawBitmapData(REALobject object) {
    return static_cast<RawBitmapData*>(REALGetPluginData(object, CachedClassRef(RawBitmapRef, "RawBitmap")));
}

// A new picture with an alpha channel, or nil.
REALobject CreateAlphaPicture(RBInteger width, RBInteger height) {
    // NewInstanceForConstructor returns the bound constructor through this out-parameter. It is
    // called only when an instance was made, with the signature named in the string.
    REALproc constructor;
    REALobject picture = NewInstanceForConstructor(PictureRef, "Picture", KPictureConstructorWithAlpha,
                                                   "Constructor(width as Integer, height as Integer)", &constructor);
    if (picture) reinterpret_cast<void (*)(REALobject, RBInteger, RBInteger)>(constructor)(picture, width, height);
    return picture;
}

// A raw bitmap that makes its own buffer, or nil.
REALobject CreateRawBitmap(RBInteger width, RBInteger height, RBInteger rowBytes, RBInteger format) {
    // The null source block passed below is what makes the raw bitmap allocate its own buffer.
    REALproc constructor;
    REALobject bitmap = NewInstanceForConstructor(
        RawBitmapRef, "RawBitmap", RawBitmapConstructor,
        "Constructor(srcBlock as MemoryBlock, width as Integer,height as Integer,rowBytes as Integer,imageFormat "
        "as RawBitmap.RawBitmapFormat)",
        &constructor);
    if (bitmap)
        reinterpret_cast<void (*)(REALobject, REALobject, RBInteger, RBInteger, RBInteger, RBInteger)>(constructor)(
            bitmap, nullptr, width, height, rowBytes, format);
    return bitmap;
}

// Bits per pixel by cairo format. ARGB32, RGB24 and RGB30 are all stored in 32 bits, and every
// other format counts as 16.
int SurfaceBits(cairo_format_t format) {
    switch (format) {
        case CAIRO_FORMAT_ARGB32:
        case CAIRO_FORMAT_RGB24:
        case CAIRO_FORMAT_RGB30: return 32;
        case CAIRO_FORMAT_A8: return 8;
        case CAIRO_FORMAT_A1: return 1;
        default: return 16;
    }
}

// Locks a picture whose pixels are 4 bytes each, whose description is at
// least width x height and no larger than its surface; false (nothing left
// locked) otherwise.
bool LockFourBytePixels(REALobject picture, RBInteger width, RBInteger height, KBitmap* bitmap) {
    // Checking the description against the surface keeps row addressing by description inside the
    // surface. RawBitmapFromBits passes 0 x 0, so any size is accepted there.
    if (!LockKPixels(picture, bitmap)) return false;
    cairo_surface_t* s = bitmap->cairoSurface;
    const RBInteger w = bitmap->description.width, h = bitmap->description.height;
    if (SurfaceBits(cairo_image_surface_get_format(s)) == 32 && w >= width && h >= height &&
        w <= cairo_image_surface_get_width(s) && h <= cairo_image_surface_get_height(s))
        return true;
    UnlockKPixels(bitmap);
    return false;
}

// `picture` itself (one more reference) when it already has at least `depth`
// bits per pixel, else a new picture of that depth with `picture` drawn into
// it; nil when neither can be had.
REALobject EnsurePictureBits(REALobject picture, RBInteger depth, RBInteger* width, RBInteger* height) {
    // The picture is locked only to read its size and format. It is unlocked before it is returned
    // or drawn from.
    KBitmap bits;
    if (!LockKPixels(picture, &bits)) return nullptr;
    const RBInteger w = bits.description.width, h = bits.description.height;
    if (width) *width = w;
    if (height) *height = h;
    const bool deepEnough = SurfaceBits(cairo_image_surface_get_format(bits.cairoSurface)) >= depth;
    UnlockKPixels(&bits);
    if (deepEnough) {
        // The caller releases whatever this returns, so returning the picture itself needs the
        // extra reference. Without KLockObject the result is nil.
        if (!KLockObject) return nullptr;
        KLockObject(picture);
        return picture;
    }
    // Example: an A8 picture (8 bits) asked for 24 bits is drawn into a new w x h picture of 24
    // bits.
    auto draw = reinterpret_cast<DrawPictureEntry>(REALResolveEntry("RuntimeGraphicsDrawPicture"));
    if (!draw) return nullptr;
    REALobject copy = CreatePicture(w, h, depth);
    if (!copy) return nullptr;
    REALobject graphics = nullptr;
    if (!REALGetPropValueObject(copy, "Graphics", &graphics) || !graphics) {
        ReleaseObject(copy);
        return nullptr;
    }
    draw(graphics, picture, 0, 0, kOwnSize, kOwnSize, 0, 0, kOwnSize, kOwnSize);
    ReleaseObject(graphics);
    return copy;
}

// The raw bitmap the converter asked for: valid, of the size, row bytes and
// layout it expects (red, green, blue, alpha at bytes 0 to 3).
bool IsExpectedRawBitmap(const RawBitmapData* d, RBInteger width, RBInteger height, RBInteger pixelBytes) {
    // The kernels write rows packed and in a fixed byte order. Example: a 10 x 5 RGBA bitmap needs
    // rowBytes 40, channels 4 and offsets 0 to 3. For RGB, the alpha offset is not checked.
    return d && d->valid && d->pixels && d->width == width && d->height == height && d->pixelBytes == pixelBytes &&
           d->rowBytes == width * pixelBytes && d->channels == pixelBytes && d->redOffset == 0 &&
           d->greenOffset == 1 && d->blueOffset == 2 && (pixelBytes == 3 || d->alphaOffset == 3);
}

// Steps of FromPicture after the picture has at least 24 bits: `picture` is
// read, not released.
REALobject RawBitmapFromBits(REALobject picture, bool hasAlpha, REALobject mask) {
    KBitmap source;
    if (!LockFourBytePixels(picture, 0, 0, &source)) return nullptr;
    const RBInteger w = KWidth(source), h = KHeight(source);
    PictureToRawJob job{};
    // An alpha channel takes precedence over a mask. Only a mask without alpha gives kMask, and
    // neither gives kOpaque with 3 bytes per pixel.
    job.mode = hasAlpha ? PictureToRawJob::kUnpremultiply : mask ? PictureToRawJob::kMask : PictureToRawJob::kOpaque;
    const RBInteger pixelBytes = job.mode == PictureToRawJob::kOpaque ? 3 : 4;
    REALobject result = CreateRawBitmap(w, h, w * pixelBytes,
                                        pixelBytes == 3 ? kRawBitmapFormatRGB : kRawBitmapFormatRGBA);
    // d stays null when the host made no bitmap, and IsExpectedRawBitmap then fails.
    RawBitmapData* d = result ? GetRawBitmapData(result) : nullptr;
    if (!IsExpectedRawBitmap(d, w, h, pixelBytes)) {
        UnlockKPixels(&source);
        ReleaseObject(result);
        return nullptr;
    }
    // The mask is read 4 bytes a pixel: one of fewer bits is redrawn first.
    REALobject maskBits = mask ? EnsurePictureBits(mask, 24, nullptr, nullptr) : nullptr;
    KBitmap maskPixels;
    // The mask must cover at least w x h, since the kernel reads it row for row with the source.
    if (mask && (!maskBits || !LockFourBytePixels(maskBits, w, h, &maskPixels))) {
        ReleaseObject(maskBits);
        UnlockKPixels(&source);
        ReleaseObject(result);
        return nullptr;
    }
    job.picture = source.pixels;
    job.pictureStride = KRowBytes(source);
    job.mask = mask ? maskPixels.pixels : nullptr;
    job.maskStride = mask ? KRowBytes(maskPixels) : 0;
    job.width = static_cast<int32_t>(w);
    job.raw = d->pixels;
    job.rawRowBytes = d->rowBytes;
    // PictureToRawCode handles the rows [first, end) of each range given by RunRows.
    RunRows(static_cast<int32_t>(h), job.width, [&](int32_t first, int32_t end) { PictureToRawCode(job, first, end); });
    if (mask) {
        UnlockKPixels(&maskPixels);
        ReleaseObject(maskBits);
    }
    UnlockKPixels(&source);
    return result;
}

}  // namespace

// The cached references are reset first. The common entry points are then loaded again for the
// running host version.
void ClearConverterBindings() {
    PictureRef = nullptr;
    KPictureConstructor = nullptr;
    KPictureSetMask = nullptr;
    KPictureGetMask = nullptr;
    KPictureConstructorWithAlpha = nullptr;
    RawBitmapRef = nullptr;
    RawBitmapConstructor = nullptr;
    LoadCommonEntryPoints(REALGetRBVersion());
}

REALobject ToPicture(REALobject image, bool favorAlphaChannelOverMask) {
    if (!image) return nullptr;
    const RawBitmapData* d = GetRawBitmapData(image);
    // An invalid bitmap has no pixels to give: nil, not an empty picture.
    if (!d || !d->valid || !d->pixels) return nullptr;
    // 2 channels is gray plus alpha, and 4 is RGBA. Example: channels 4 with
    // favorAlphaChannelOverMask true gives an alpha picture and no mask. With it false, the result
    // is a 32-bit picture plus a mask of 255 - alpha. Channels 1 and 3 get neither.
    const bool carriesAlpha = d->channels == 2 || d->channels == 4;
    const bool alphaChannel = favorAlphaChannelOverMask && carriesAlpha;
    REALobject picture =
        alphaChannel ? CreateAlphaPicture(d->width, d->height) : CreatePicture(d->width, d->height, 32);
    if (!picture) return nullptr;
    KBitmap target;
    // The target must hold the raw bitmap's full size, because the kernel writes d->height rows of
    // d->width pixels.
    if (!LockFourBytePixels(picture, d->width, d->height, &target)) {
        ReleaseObject(picture);
        return nullptr;
    }
    REALobject mask = nullptr;
    KBitmap maskPixels;
    if (carriesAlpha && !alphaChannel) {
        mask = CreatePicture(d->width, d->height, 32);
        if (!mask || !LockFourBytePixels(mask, d->width, d->height, &maskPixels)) {
            // Without its mask the picture would look opaque: no result at all.
            ReleaseObject(mask);
            UnlockKPixels(&target);
            ReleaseObject(picture);
            return nullptr;
        }
    }
    RawToPictureJob job{};
    job.raw = d->pixels;
    job.rawRowBytes = d->rowBytes;
    job.pixelBytes = static_cast<int32_t>(d->pixelBytes);
    job.channels = static_cast<int32_t>(d->channels);
    job.red = d->redOffset;
    job.green = d->greenOffset;
    job.blue = d->blueOffset;
    job.alpha = d->alphaOffset;
    job.width = static_cast<int32_t>(d->width);
    job.picture = target.pixels;
    job.pictureStride = KRowBytes(target);
    job.alphaChannel = alphaChannel;
    job.mask = mask ? maskPixels.pixels : nullptr;
    job.maskStride = mask ? KRowBytes(maskPixels) : 0;
    RunRows(static_cast<int32_t>(d->height), job.width,
            [&](int32_t first, int32_t end) { RawToPictureCode(job, first, end); });
    // The mask's pixels are finished before it is set on the picture. Then the local reference to
    // it is released.
    if (mask) {
        FinishImageManipulation(&maskPixels);
        SetPictureMask(picture, mask);
        ReleaseObject(mask);
    }
    FinishImageManipulation(&target);
    return picture;
}

// A picture with more than one image gives nil. If ImageCount cannot be read, count stays 0 and
// conversion goes on.
REALobject FromPicture(REALobject image) {
    if (!image) return nullptr;
    RBInteger count = 0;
    REALGetPropValueInteger(image, "ImageCount", &count);
    if (count > 1) return nullptr;
    REALobject bits = EnsurePictureBits(image, 24, nullptr, nullptr);
    if (!bits) return nullptr;
    bool hasAlpha = false;
    // When HasAlphaChannel cannot be read, the picture is treated as having no alpha, so its mask
    // (if any) is used.
    if (!REALGetPropValueBool(bits, "HasAlphaChannel", &hasAlpha)) hasAlpha = false;
    REALobject mask = hasAlpha ? nullptr : GetPictureMask(bits, false);
    REALobject result = RawBitmapFromBits(bits, hasAlpha, mask);
    ReleaseObject(mask);
    ReleaseObject(bits);
    return result;
}
