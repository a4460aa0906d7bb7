// Kernels of the raw bitmap converter: whole rows between a raw bitmap's
// buffer and a locked 32-bit picture (bytes blue, green, red, alpha).
#pragma once

#include <cstddef>
#include <cstdint>

// Raw bitmap to picture, for 1 to 4 channels.
struct RawToPictureJob {
    const uint8_t* raw;
    ptrdiff_t rawRowBytes;
    int32_t pixelBytes;
    int32_t channels;
    uint8_t red, green, blue, alpha;   // byte offsets in a raw pixel (red is gray)
    int32_t width;
    uint8_t* picture;
    ptrdiff_t pictureStride;
    // 2 and 4 channels: with `alphaChannel` the picture gets premultiplied
    // alpha; otherwise `mask` gets 255 - alpha in blue, green and red.
    bool alphaChannel;
    uint8_t* mask;
    ptrdiff_t maskStride;
};

// The fast kernel, and the plain per-byte one it must match byte for byte.
void RawToPictureCode(const RawToPictureJob& job, int32_t firstRow, int32_t endRow);
void RawToPictureReference(const RawToPictureJob& job, int32_t firstRow, int32_t endRow);

// Picture to an RGBA raw bitmap (4 bytes per pixel) or, without alpha and
// mask, an RGB one (3 bytes per pixel).
struct PictureToRawJob {
    enum Mode { kUnpremultiply, kMask, kOpaque };
    Mode mode;
    const uint8_t* picture;
    ptrdiff_t pictureStride;
    const uint8_t* mask;   // kMask: 4 bytes per pixel, at least as large as the picture
    ptrdiff_t maskStride;
    int32_t width;
    uint8_t* raw;
    ptrdiff_t rawRowBytes;
};

void PictureToRawCode(const PictureToRawJob& job, int32_t firstRow, int32_t endRow);
void PictureToRawReference(const PictureToRawJob& job, int32_t firstRow, int32_t endRow);
