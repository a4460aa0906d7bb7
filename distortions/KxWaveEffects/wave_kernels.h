// Kernels of the wave and pixelate effects: plain records in, rows out.
#pragma once

#include <cstdint>

// Pixels common to both effects: 4-byte source and result pixels, and an
// optional mask (nil pixels: no mask).
struct WaveFrame {
    const uint8_t* src;
    intptr_t srcRowBytes;
    uint8_t* dst;
    intptr_t dstRowBytes;
    const uint8_t* mask;
    intptr_t maskRowBytes;
    int32_t width;
    int32_t height;
};

struct WavePlan {
    WaveFrame frame;
    double waves;
    uint32_t back;               // the back colour as a result pixel word
    const double* columnShift;   // per column: cos(x * 2pi / 128) * waves
};

struct PixelatePlan {
    WaveFrame frame;
    int32_t pixelSize;           // at least 1
    bool renderGrid;
    uint32_t grid;               // the grid colour as a result pixel word
};

// The column shifts of one wave, computed in the order the effect fixes.
void WaveColumnShifts(double waves, int32_t width, double* out);

// Rows first to end - 1 of the result.
void WaveCode(const WavePlan& plan, int32_t first, int32_t end);
void PixelateCode(const PixelatePlan& plan, int32_t first, int32_t end);
