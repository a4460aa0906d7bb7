/*
 * Implements RawBitmap's methods over a RawBitmapData record whose pixel buffer is a host
 * MemoryBlock. Each constructor first checks sizes for overflow, then creates or takes a
 * MemoryBlock and passes it to AdoptBlock. Only after that does it record the dimensions, and it
 * chooses a layout from RawBitmapFormats, whose ops pointer later serves Pixel and FillRect. A
 * bitmap counts as valid only once a buffer is adopted, and every pixel method checks validity and
 * bounds before it touches memory. The MemoryBlock class and method lookups are cached in
 * file-level pointers that ClearMemoryBlockBindings resets.
 */
#include "raw_bitmap_methods.h"

#include <algorithm>

#include "common/picture_access.h"
#include "raw_bitmap_pixels.h"

namespace {

// These three lookups are shared by every bitmap. ClearMemoryBlockBindings sets all three back to
// null.
REALclassRef MemoryBlockRef = nullptr;
REALproc KMemoryBlockConstructor = nullptr;
REALproc KMemoryBlockToPtr = nullptr;

// ClassData's result is tested for null by every caller before use.
RawBitmapData* Data(REALobject self) { return ClassData<RawBitmapData>(self, &RawBitmapClass); }

// A new host MemoryBlock of `bytes` bytes, with its one reference; nil when the
// host cannot make one.
REALobject NewMemoryBlock(RBInteger bytes) {
    REALproc constructor;
    REALobject block = NewInstanceForConstructor(MemoryBlockRef, "MemoryBlock", KMemoryBlockConstructor,
                                                 "Constructor(bytes as Integer)", &constructor);
    // The constructor runs only on an instance that was actually made; when none was made, nil
    // goes back to the caller.
    if (block) reinterpret_cast<void (*)(REALobject, RBInteger)>(constructor)(block, bytes);
    return block;
}

uint8_t* BlockAddress(REALobject block) {
    // The conversion method is looked up through the first block seen and then reused for every
    // later block.
    REALproc toPtr =
        CachedOnFirstUse(KMemoryBlockToPtr, [&] { return REALLoadObjectMethod(block, "Operator_Convert() As Ptr"); });
    if (!toPtr) return nullptr;
    return static_cast<uint8_t*>(reinterpret_cast<void* (*)(REALobject)>(toPtr)(block));
}

// Hands `block` (one reference already owned) to the bitmap when it has an
// address and at least `bytes` bytes; otherwise drops it. The bitmap is valid
// only once it has its buffer.
bool AdoptBlock(RawBitmapData* d, REALobject block, RBInteger bytes) {
    if (!block) return false;
    uint8_t* address = BlockAddress(block);
    RBInteger size = -1;
    // A block smaller than the layout needs is refused, so accesses bounded by width, height and
    // rowBytes stay inside the buffer. The reference is released on every failure path, so the
    // caller must not release it again.
    if (!address || !REALGetPropValueInteger(block, "Size", &size) || size < bytes) {
        ReleaseObject(block);
        return false;
    }
    d->block = block;
    d->pixels = address;
    d->valid = 1;
    return true;
}

void SetLayout(RawBitmapData* d, RBInteger format) {
    // format must already lie in 0 to 12. One caller range-checks it, and the other takes it from
    // a fixed table. Copying the entry into d lets the pixel ops read offsets without going back
    // to the table.
    const RawBitmapFormatInfo& f = RawBitmapFormats[format];
    d->pixelBytes = f.pixelBytes;
    d->channels = f.channels;
    d->redOffset = f.red;
    d->greenOffset = f.green;
    d->blueOffset = f.blue;
    d->alphaOffset = f.alpha;
    d->ops = f.ops;
    d->format = format;
}

// Address of pixel (x, y), or nil outside the buffer or on an invalid bitmap.
uint8_t* PixelAddress(RawBitmapData* d, RBInteger x, RBInteger y) {
    if (!d || !d->valid || !d->ops || !d->pixels) return nullptr;
    if (x < 0 || y < 0 || x >= d->width || y >= d->height) return nullptr;
    // For example, with rowBytes 40 and pixelBytes 4, pixel (3, 2) lies at 2 * 40 + 3 * 4 = 92.
    return d->pixels + y * d->rowBytes + x * d->pixelBytes;
}

// Inclusive rectangle of FillRect(x, y, w, h) inside the bitmap; false when
// nothing is left. Wide arithmetic: any Integer arguments are safe.
bool ClipFillRect(const RawBitmapData* d, RBInteger x, RBInteger y, RBInteger w, RBInteger h, RBInteger* left,
                  RBInteger* top, RBInteger* right, RBInteger* bottom) {
    // x + w - 1 can leave the Integer range for large arguments, hence the 128-bit sum. Example:
    // width 10, x = -3, w = 5 gives right = min(1, 9) = 1 and left = max(-3, 0) = 0, so columns 0
    // to 1 are filled. With w = 0, right is x - 1, which is below left, so nothing is filled.
    const __int128 r = std::min<__int128>(static_cast<__int128>(x) + w - 1, d->width - 1);
    const __int128 b = std::min<__int128>(static_cast<__int128>(y) + h - 1, d->height - 1);
    const RBInteger l = std::max<RBInteger>(x, 0), t = std::max<RBInteger>(y, 0);
    if (l > r || t > b) return false;
    *left = l;
    *top = t;
    *right = static_cast<RBInteger>(r);
    *bottom = static_cast<RBInteger>(b);
    return true;
}

}  // namespace

void ClearMemoryBlockBindings() {
    MemoryBlockRef = nullptr;
    KMemoryBlockConstructor = nullptr;
    KMemoryBlockToPtr = nullptr;
}

void RawBitmapInitialize(REALobject self) {
    RawBitmapData* d = Data(self);
    if (!d) return;
    *d = RawBitmapData{};
    d->horizontalResolution = 72;
    d->verticalResolution = 72;
}

void RawBitmapDestroy(REALobject self) {
    RawBitmapData* d = Data(self);
    // There is nothing to release when no constructor adopted a buffer.
    if (!d || !d->block) return;
    ReleaseObject(d->block);
    d->block = nullptr;
    // Clearing the pixel pointer and valid makes any later call on this object skip the released
    // block.
    d->pixels = nullptr;
    d->valid = 0;
}

void RawBitmapConstructorRowBytes(REALobject self, RBInteger width, RBInteger height, RBInteger channels,
                                  RBInteger rowBytes) {
    RawBitmapData* d = Data(self);
    RBInteger minRowBytes, bytes;
    // Only 1 to 4 channels have a matching layout. Any other count leaves the bitmap invalid.
    if (!d || width < 1 || height < 1 || channels < 1 || channels > 4) return;
    // rowBytes may exceed width * channels to allow padded rows, but it may not be smaller.
    if (__builtin_mul_overflow(width, channels, &minRowBytes) || rowBytes < minRowBytes) return;
    if (!RawBitmapBufferBytes(height, rowBytes, &bytes)) return;
    // Width, height and rowBytes are stored only after the buffer is adopted. A failure at any
    // earlier step leaves them as RawBitmapInitialize set them.
    if (!AdoptBlock(d, NewMemoryBlock(bytes), bytes)) return;
    d->width = width;
    d->height = height;
    d->rowBytes = rowBytes;
    // Channel counts 1 to 4 give g, gA, RGB, RGBA, whose pixel size equals the count.
    static constexpr RBInteger kFormatOfChannels[] = {0, 0, 1, 3, 5};
    SetLayout(d, kFormatOfChannels[channels]);
}

void RawBitmapConstructorSize(REALobject self, RBInteger width, RBInteger height) {
    RBInteger rowBytes;
    // The channel count is fixed at four, so width 100 gives rowBytes 400. The product is checked
    // for overflow before it is passed on.
    if (__builtin_mul_overflow(width, RBInteger{4}, &rowBytes)) return;
    RawBitmapConstructorRowBytes(self, width, height, 4, rowBytes);
}

void RawBitmapConstructorChannels(REALobject self, RBInteger width, RBInteger height, RBInteger channels) {
    RBInteger rowBytes;
    // Rows are tightly packed: width 10 with 3 channels gives rowBytes 30.
    if (__builtin_mul_overflow(width, channels, &rowBytes)) return;
    RawBitmapConstructorRowBytes(self, width, height, channels, rowBytes);
}

void RawBitmapConstructorBlock(REALobject self, REALobject srcBlock, RBInteger width, RBInteger height,
                               RBInteger rowBytes, RBInteger imageFormat) {
    RawBitmapData* d = Data(self);
    if (!d) return;
    // The offsets are cleared before the format check, so an out-of-range format leaves all four
    // offsets at 0.
    d->redOffset = d->greenOffset = d->blueOffset = d->alphaOffset = 0;
    if (imageFormat < 0 || imageFormat >= kRawBitmapFormatCount) return;
    SetLayout(d, imageFormat);
    RBInteger minRowBytes, bytes;
    if (__builtin_mul_overflow(width, d->pixelBytes, &minRowBytes)) return;
    // rowBytes 0 asks for tightly packed rows. Width 10 in BGR (pixelBytes 3) gives 30.
    if (rowBytes == 0) rowBytes = minRowBytes;
    if (width < 1 || height < 1 || rowBytes < minRowBytes) return;
    if (!RawBitmapBufferBytes(height, rowBytes, &bytes)) return;
    if (srcBlock) {
        // srcBlock gets a reference of the bitmap's own before adoption, because AdoptBlock takes
        // an owned reference and releases it when it refuses the block. The caller's reference is
        // left as it was. Without KLockObject the block is not taken at all.
        if (!KLockObject) return;
        KLockObject(srcBlock);
        if (!AdoptBlock(d, srcBlock, bytes)) return;
    } else if (!AdoptBlock(d, NewMemoryBlock(bytes), bytes)) {
        return;
    }
    d->width = width;
    d->height = height;
    d->rowBytes = rowBytes;
}

RBColor RawBitmapGetPixel(REALobject self, RBInteger x, RBInteger y) {
    RawBitmapData* d = Data(self);
    const uint8_t* p = PixelAddress(d, x, y);
    // Outside the bitmap, or on an invalid one, the result is 0, which is opaque black under the
    // &hTTRRGGBB rule.
    return p ? d->ops->GetPixel(d, p) : 0;
}

void RawBitmapSetPixel(REALobject self, RBInteger x, RBInteger y, RBColor color) {
    RawBitmapData* d = Data(self);
    // Writes outside the bitmap, or to an invalid one, are ignored.
    if (uint8_t* p = PixelAddress(d, x, y)) d->ops->SetPixel(d, p, color);
}

void RawBitmapFillRect(REALobject self, RBInteger x, RBInteger y, RBInteger width, RBInteger height,
                       RBColor fillColor) {
    RawBitmapData* d = Data(self);
    if (!d || !d->valid || !d->ops || !d->pixels) return;
    RBInteger left, top, right, bottom;
    // FillArea receives an inclusive rectangle that is already clipped, and the layout fills do no
    // bounds checks of their own.
    if (ClipFillRect(d, x, y, width, height, &left, &top, &right, &bottom))
        d->ops->FillArea(d, left, top, right, bottom, fillColor);
}

REALobject RawBitmapMemoryBlock(REALobject self, RBInteger) {
    RawBitmapData* d = Data(self);
    if (!d || !d->block) return nullptr;
    // A reference is added for the caller, so the bitmap keeps its own. The result is nil when no
    // buffer was ever adopted.
    if (KLockObject) KLockObject(d->block);
    return d->block;
}
