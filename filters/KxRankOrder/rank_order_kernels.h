// Kernels of the rank-order, oil-paint and red-eye filters. Each writes the
// result rows [first, end) from its job record and checks nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/effect_planes.h"

// Method codes of RankOrderFilter.
constexpr int64_t RANK_MIN = 0;
constexpr int64_t RANK_MAX = 1;
constexpr int64_t RANK_MEDIAN = 2;

// Width and height at least 2.
struct RankOrderJob : EffectPlanes {
    int64_t method;       // RANK_MIN, RANK_MAX or RANK_MEDIAN
};

void RankOrderCode(const RankOrderJob& job, int32_t first, int32_t end);

// Width and height at least 2.
struct OilPaintJob : EffectPlanes {
    std::atomic<bool>* shortOfMemory;  // set when a worker cannot get its window rows
    int32_t brushSize;    // 1 to 5
    int32_t smoothness;   // 10 to 255
    // 0.3 x red, 0.59 x green, 0.11 x blue, each the double product, and the
    // class of each brightness: filled by PlanOilPaint.
    double redPart[256];
    double greenPart[256];
    double bluePart[256];
    uint8_t classOfBrightness[256];
};

void PlanOilPaint(OilPaintJob& job);
// Brightness class of the pixel at p (bytes blue, green, red).
inline uint8_t OilPaintClass(const OilPaintJob& job, const uint8_t* p) {
    const double brightness = (job.redPart[p[2]] + job.greenPart[p[1]]) + job.bluePart[p[0]];
    return job.classOfBrightness[static_cast<uint8_t>(static_cast<int32_t>(brightness))];
}
void OilPaintCode(const OilPaintJob& job, int32_t first, int32_t end);

// The mask is required.
struct RedEyeJob : EffectPlanes {
    int32_t threshold;        // -255 to 255
    int32_t cOfRed[256];      // trunc(R x k1)
    int32_t eOfBlue[256];     // trunc(B x k2)
    uint8_t newRed[256 + 64]; // trunc((G + e) / k3), at most 255
};

void PlanRedEye(RedEyeJob& job);
void RedEyeCode(const RedEyeJob& job, int32_t first, int32_t end);
