// Instance data of RawBitmap: a binary contract between the plug-in that
// registers RawBitmap and the converter, which creates raw bitmaps through the
// host and then reads and writes this record and its pixel buffer directly.
// Integer-valued fields are Xojo Integers (64-bit here) so that the host's
// standard accessors read them in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"

struct RawBitmapPixelOps;

struct RawBitmapData {
    RBInteger width;
    RBInteger height;
    uint8_t* pixels;                 // data address of `block`
    RBInteger rowBytes;
    RBInteger channels;              // channels that carry data, 1 to 4
    RBInteger horizontalResolution;  // always 72
    RBInteger verticalResolution;    // always 72
    RBInteger pixelBytes;            // 1 to 4
    REALobject block;                // one reference held by the bitmap
    uint8_t redOffset;               // red, or gray
    uint8_t greenOffset;
    uint8_t blueOffset;
    uint8_t alphaOffset;
    uint8_t valid;                   // 1 once a constructor has a buffer
    RBInteger format;                // RawBitmapFormat
    const RawBitmapPixelOps* ops;    // private to the plug-in that registers RawBitmap
};

static_assert(offsetof(RawBitmapData, width) == 0);
static_assert(offsetof(RawBitmapData, height) == 8);
static_assert(offsetof(RawBitmapData, pixels) == 16);
static_assert(offsetof(RawBitmapData, rowBytes) == 24);
static_assert(offsetof(RawBitmapData, channels) == 32);
static_assert(offsetof(RawBitmapData, horizontalResolution) == 40);
static_assert(offsetof(RawBitmapData, verticalResolution) == 48);
static_assert(offsetof(RawBitmapData, pixelBytes) == 56);
static_assert(offsetof(RawBitmapData, block) == 64);
static_assert(offsetof(RawBitmapData, redOffset) == 72);
static_assert(offsetof(RawBitmapData, greenOffset) == 73);
static_assert(offsetof(RawBitmapData, blueOffset) == 74);
static_assert(offsetof(RawBitmapData, alphaOffset) == 75);
static_assert(offsetof(RawBitmapData, valid) == 76);
static_assert(offsetof(RawBitmapData, format) == 80);
static_assert(offsetof(RawBitmapData, ops) == 88);
static_assert(sizeof(RawBitmapData) == 96);

// RawBitmapFormat values used outside the plug-in that registers them.
constexpr RBInteger kRawBitmapFormatRGB = 3;
constexpr RBInteger kRawBitmapFormatRGBA = 5;

// rows x rowBytes, or false when it does not fit an Integer.
inline bool RawBitmapBufferBytes(RBInteger rows, RBInteger rowBytes, RBInteger* bytes) {
    return !__builtin_mul_overflow(rows, rowBytes, bytes);
}
