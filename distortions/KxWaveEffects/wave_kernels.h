// Kernels of the wave and pixelate effects: plain records in, rows out.
#pragma once

#include <cstdint>

#include "common/effect_planes.h"

struct WavePlan {
    EffectPlanes frame;
    double waves;
    uint32_t back;               // the back colour as a result pixel word
    const double* columnShift;   // per column: cos(x * 2pi / 128) * waves
};

struct PixelatePlan {
    EffectPlanes frame;
    int32_t pixelSize;           // at least 1
    bool renderGrid;
    uint32_t grid;               // the grid colour as a result pixel word
};

// The column shifts of one wave, computed in the order the effect fixes.
void WaveColumnShifts(double waves, int32_t width, double* out);

// Rows first to end - 1 of the result.
void WaveCode(const WavePlan& plan, int32_t first, int32_t end);
void PixelateCode(const PixelatePlan& plan, int32_t first, int32_t end);
