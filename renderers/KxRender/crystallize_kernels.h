// The crystallize kernels' view of one Apply: what a worker reads from the
// work record, worked out once per worker.
#pragma once

#include <cstdint>

#include "common/picture_access.h"
#include "render_methods.h"

class PerlinNoise;

// One feature point found by the search: its position in feature space and
// its distance from the sample.
struct CrystallizePoint {
    float x;
    float y;
    float distance;
};

struct CrystallizePlan {
    explicit CrystallizePlan(const CrystallizeParams& params);

    const MPFilterContext& header;  // the run's own: other workers count rowsDone there
    CrystallizeEffectData effect;
    const PerlinNoise* noise;
    float t1, t2, t3, t4;
    float size;
    float rowScale;  // aspect x Size
    float power;
    int32_t pointsPerCell;  // 0 to 2
    // Points and weights of each shape layout, by parity (cell x odd) + 2
    // (cell y odd).
    float shapeX[4][2] = {};
    float shapeY[4][2] = {};
    float shapeWeight[4][2] = {};
};
