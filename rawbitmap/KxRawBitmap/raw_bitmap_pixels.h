// Pixel operations of the raw bitmap layouts, chosen once per bitmap.
#pragma once

#include "rawbitmap/raw_bitmap_data.h"

// Colours are &hTTRRGGBB; a stored alpha byte is 255 - TT.
struct RawBitmapPixelOps {
    void (*SetPixel)(const RawBitmapData* d, uint8_t* pixel, RBColor color);
    RBColor (*GetPixel)(const RawBitmapData* d, const uint8_t* pixel);
    // Inclusive rectangle, already clipped to the bitmap.
    void (*FillArea)(const RawBitmapData* d, RBInteger left, RBInteger top, RBInteger right, RBInteger bottom,
                     RBColor color);
};

// One RawBitmapFormat: its pixel size, channels, byte offsets and operations.
struct RawBitmapFormatInfo {
    uint8_t pixelBytes;
    uint8_t channels;
    uint8_t red, green, blue, alpha;
    const RawBitmapPixelOps* ops;
};

constexpr RBInteger kRawBitmapFormatCount = 13;
extern const RawBitmapFormatInfo RawBitmapFormats[kRawBitmapFormatCount];
