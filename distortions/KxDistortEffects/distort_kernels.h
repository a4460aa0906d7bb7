// Kernels of the twirl and the surface wave: each a map from a result pixel
// to a source position and a sampler, run over rows first to end - 1.
#pragma once

#include <cstdint>

#include "common/pixel_plane.h"

// The pictures of one call: 4-byte source and result pixels of the source's
// size, and an optional mask at least as large.
struct DistortFrame {
    PixelPlane src;
    uint8_t* dst;
    intptr_t dstRowBytes;
    const uint8_t* mask;  // nil: no mask
    intptr_t maskRowBytes;
};

struct TwirlPlan {
    DistortFrame frame;
    double radians;         // (angle * pi) / 180
    double cx, cy;          // the centre
    double scaleX, scaleY;  // stretch the inscribed ellipse into a circle...
    double radius;          // ...of this radius
    double radiusSquared;
};

// Fills everything but the frame.
void PlanTwirl(TwirlPlan& plan, double angle, int32_t width, int32_t height);
void TwirlCode(const TwirlPlan& plan, int32_t first, int32_t end);

struct SurfaceWavePlan {
    DistortFrame frame;
    double cx, cy;         // the centre
    double freq;           // table steps per pixel of distance from the centre
    double amp;            // displacement at a sine of 1
    double sinTable[360];  // of whole degrees
    double cosTable[360];
};

// Fills everything but the frame.
void PlanSurfaceWave(SurfaceWavePlan& plan, double waves, int32_t width, int32_t height);
void SurfaceWaveCode(const SurfaceWavePlan& plan, int32_t first, int32_t end);
