// Kernel of the barrel distortion: a map from a result pixel to a source
// position, and a nearest or bilinear sampler, over rows first to end - 1.
#pragma once

#include <cstdint>

#include "common/pixel_plane.h"

struct BarrelPlan {
    PixelPlane src;
    uint8_t* dst;
    intptr_t dstRowBytes;
    double m[9];  // the object's matrix
    double distortion;
    bool interpolate;
    uint32_t back;  // the back pixel: the back colour's red, green, blue, fourth byte 0
    double cx, cy;  // half the width and height, in integer division
};

void BarrelCode(const BarrelPlan& plan, int32_t first, int32_t end);
