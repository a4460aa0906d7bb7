// Kernels of the rank-order, oil-paint and red-eye filters. Each writes the
// result rows [first, end) from its job record and checks nothing.
#pragma once

#include <cstdint>

// Method codes of RankOrderFilter.
constexpr int64_t RANK_MIN = 0;
constexpr int64_t RANK_MAX = 1;
constexpr int64_t RANK_MEDIAN = 2;

// The pictures of one call: 32-bit pixels (4 bytes, also for 24-bit
// pictures), each plane with the row bytes of its own lock.
struct FilterPlanes {
    const uint8_t* src;
    intptr_t srcRowBytes;
    uint8_t* dst;
    intptr_t dstRowBytes;
    const uint8_t* mask;  // nil: no mask
    intptr_t maskRowBytes;
    int32_t width;        // the source's
    int32_t height;
};

// Width and height at least 2.
struct RankOrderJob : FilterPlanes {
    int64_t method;       // RANK_MIN, RANK_MAX or RANK_MEDIAN
};

void RankOrderCode(const RankOrderJob& job, int32_t first, int32_t end);

// Width and height at least 2.
struct OilPaintJob : FilterPlanes {
    uint8_t* classes;     // width x height brightness classes, filled by OilPaintClassCode
    int32_t brushSize;    // 1 to 5
    int32_t smoothness;   // 10 to 255
    uint8_t classOfBrightness[256];
};

// The brightness class of every pixel of rows [first, end).
void OilPaintClassCode(const OilPaintJob& job, int32_t first, int32_t end);
// Needs the classes of rows [first - brushSize, end + brushSize).
void OilPaintCode(const OilPaintJob& job, int32_t first, int32_t end);
void PlanOilPaintClasses(OilPaintJob& job);
uint8_t OilPaintBrightness(uint8_t red, uint8_t green, uint8_t blue);

// The mask is required.
struct RedEyeJob : FilterPlanes {
    int32_t threshold;        // -255 to 255
    int32_t cOfRed[256];      // trunc(R x k1)
    int32_t eOfBlue[256];     // trunc(B x k2)
    uint8_t newRed[256 + 64]; // trunc((G + e) / k3), at most 255
};

void PlanRedEye(RedEyeJob& job);
void RedEyeCode(const RedEyeJob& job, int32_t first, int32_t end);
