/*
 * Provides the per-layout pixel operations and the format table that RawBitmap uses. There are
 * four operation sets, for gray, gray with alpha, RGB and RGBA. Each reads and writes channel
 * bytes at the offsets that SetLayout copied into RawBitmapData, so one set serves every byte
 * order of its kind. The padded X layouts reuse the RGB set with a four-byte step, so their spare
 * byte is never read or written. Colours are split into bytes on the way in and packed again on
 * the way out, and the stored alpha is 255 minus the colour's top byte.
 */
#include "raw_bitmap_pixels.h"

namespace {

// A colour's channels as the bytes to be stored, with alpha already inverted from the top byte.
struct Split {
    uint8_t r, g, b, a;
};

// Example: &h80FF4020 splits into r &hFF, g &h40, b &h20 and a 255 - 128 = 127.
inline Split SplitColor(RBColor c) {
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
            static_cast<uint8_t>(255 - (c >> 24))};
}

// This inverts the alpha split. A stored alpha of 127 gives &h80000000, so a round trip keeps the
// top byte.
inline RBColor Transparency(uint8_t alpha) { return static_cast<RBColor>(255 - alpha) << 24; }

inline RBColor Pack(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<RBColor>(r) << 16) | (static_cast<RBColor>(g) << 8) | b;
}

// Writes `store` into every pixel of the rectangle, top to bottom, left to right.
template <class Store>
void FillRows(const RawBitmapData* d, RBInteger left, RBInteger top, RBInteger right, RBInteger bottom, Store store) {
    // Each row starts from its own base address, so row padding past right is never written.
    const RBInteger step = d->pixelBytes;
    for (RBInteger y = top; y <= bottom; ++y) {
        uint8_t* p = d->pixels + y * d->rowBytes + left * step;
        for (RBInteger x = left; x <= right; ++x, p += step) store(p);
    }
}

// Gray uses the red offset as its only channel and keeps only the red byte of the colour; green
// and blue are dropped.
void GraySet(const RawBitmapData* d, uint8_t* p, RBColor c) { p[d->redOffset] = SplitColor(c).r; }
// Multiplying by &h010101 copies the byte into red, green and blue: &h40 gives &h404040, with top
// byte 0, meaning opaque.
RBColor GrayGet(const RawBitmapData* d, const uint8_t* p) { return p[d->redOffset] * 0x010101u; }
void GrayFill(const RawBitmapData* d, RBInteger l, RBInteger t, RBInteger r, RBInteger b, RBColor c) {
    const uint8_t g = SplitColor(c).r;
    const uint8_t o = d->redOffset;
    // The offset and the value are captured by copy, so the inner loop reads no fields of d.
    FillRows(d, l, t, r, b, [=](uint8_t* p) { p[o] = g; });
}

void GrayAlphaSet(const RawBitmapData* d, uint8_t* p, RBColor c) {
    Split s = SplitColor(c);
    p[d->redOffset] = s.r;
    p[d->alphaOffset] = s.a;
}
RBColor GrayAlphaGet(const RawBitmapData* d, const uint8_t* p) {
    // Example: gray &h40 with stored alpha 255 gives &h00404040.
    return Transparency(p[d->alphaOffset]) | p[d->redOffset] * 0x010101u;
}
// For gA the gray byte is at offset 0 and alpha at 1; Ag swaps them. Only the offsets differ, so
// one function serves both.
void GrayAlphaFill(const RawBitmapData* d, RBInteger l, RBInteger t, RBInteger r, RBInteger b, RBColor c) {
    const Split s = SplitColor(c);
    const uint8_t go = d->redOffset, ao = d->alphaOffset;
    FillRows(d, l, t, r, b, [=](uint8_t* p) {
        p[go] = s.r;
        p[ao] = s.a;
    });
}

void RGBSet(const RawBitmapData* d, uint8_t* p, RBColor c) {
    Split s = SplitColor(c);
    p[d->redOffset] = s.r;
    p[d->greenOffset] = s.g;
    p[d->blueOffset] = s.b;
}
RBColor RGBGet(const RawBitmapData* d, const uint8_t* p) {
    return Pack(p[d->redOffset], p[d->greenOffset], p[d->blueOffset]);
}
void RGBFill(const RawBitmapData* d, RBInteger l, RBInteger t, RBInteger r, RBInteger b, RBColor c) {
    const Split s = SplitColor(c);
    const uint8_t ro = d->redOffset, go = d->greenOffset, bo = d->blueOffset;
    FillRows(d, l, t, r, b, [=](uint8_t* p) {
        p[ro] = s.r;
        p[go] = s.g;
        p[bo] = s.b;
    });
}

// RGBASet reuses RGBSet for the three colour bytes, then writes alpha at its own offset.
void RGBASet(const RawBitmapData* d, uint8_t* p, RBColor c) {
    RGBSet(d, p, c);
    p[d->alphaOffset] = SplitColor(c).a;
}
RBColor RGBAGet(const RawBitmapData* d, const uint8_t* p) {
    return Transparency(p[d->alphaOffset]) | RGBGet(d, p);
}
// All four offsets are copied out of d once, before the loop.
void RGBAFill(const RawBitmapData* d, RBInteger l, RBInteger t, RBInteger r, RBInteger b, RBColor c) {
    const Split s = SplitColor(c);
    const uint8_t ro = d->redOffset, go = d->greenOffset, bo = d->blueOffset, ao = d->alphaOffset;
    FillRows(d, l, t, r, b, [=](uint8_t* p) {
        p[ro] = s.r;
        p[go] = s.g;
        p[bo] = s.b;
        p[ao] = s.a;
    });
}

// Each set lists Set, Get and Fill in the field order of RawBitmapPixelOps.
const RawBitmapPixelOps GrayPixelOps = {GraySet, GrayGet, GrayFill};
const RawBitmapPixelOps GrayAlphaPixelOps = {GrayAlphaSet, GrayAlphaGet, GrayAlphaFill};
const RawBitmapPixelOps RGBPixelOps = {RGBSet, RGBGet, RGBFill};
const RawBitmapPixelOps RGBAPixelOps = {RGBASet, RGBAGet, RGBAFill};

}  // namespace

// Unused offsets hold 0; the X byte of the padded layouts belongs to no channel.
const RawBitmapFormatInfo RawBitmapFormats[kRawBitmapFormatCount] = {
    {1, 1, 0, 0, 0, 0, &GrayPixelOps},       // g
    {2, 2, 0, 0, 0, 1, &GrayAlphaPixelOps},  // gA
    {2, 2, 1, 0, 0, 0, &GrayAlphaPixelOps},  // Ag
    {3, 3, 0, 1, 2, 0, &RGBPixelOps},        // RGB
    {3, 3, 2, 1, 0, 0, &RGBPixelOps},        // BGR
    {4, 4, 0, 1, 2, 3, &RGBAPixelOps},       // RGBA
    {4, 4, 1, 2, 3, 0, &RGBAPixelOps},       // ARGB
    {4, 4, 2, 1, 0, 3, &RGBAPixelOps},       // BGRA
    {4, 4, 3, 2, 1, 0, &RGBAPixelOps},       // ABGR
    {4, 3, 0, 1, 2, 0, &RGBPixelOps},        // RGBX
    {4, 3, 1, 2, 3, 0, &RGBPixelOps},        // XRGB
    {4, 3, 2, 1, 0, 0, &RGBPixelOps},        // BGRX
    {4, 3, 3, 2, 1, 0, &RGBPixelOps},        // XBGR
};
