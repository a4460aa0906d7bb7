// Instance data of PolygonF: a binary contract with every plug-in that reads a
// polygon's corners directly or fills it through the routine its record
// carries (the shape distortion calls it from its row workers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"
#include "types/pointf_rectf_data.h"

struct PolygonFData;

// The scan-line fill routine whose address every PolygonF carries. It reads
// only `count` and `points` of the record, allocates nothing, calls no host
// entry and writes `colour` as one relaxed atomic 32-bit store per pixel, so
// several threads may run it at once over one buffer. Row y starts at
// pixels + y * rowBytes; only columns 0 .. width - 2 and rows 0 .. height - 1
// are ever written.
typedef void PolygonFFillRoutine(const PolygonFData* polygon, uint8_t* pixels, int32_t width, int32_t height,
                                 int32_t rowBytes, uint32_t colour);

struct PolygonFData {
    RBInteger count;                // corners in use; the host reads it as "CornerCount"
    RBInteger capacity;             // corners the block can hold
    PointFData* points;             // corner 1 first
    PolygonFFillRoutine* fillProc;  // the owning plug-in's fill routine
};

static_assert(sizeof(RBInteger) == 8 && sizeof(void*) == 8, "64-bit layout");
static_assert(offsetof(PolygonFData, count) == 0);
static_assert(offsetof(PolygonFData, capacity) == 8);
static_assert(offsetof(PolygonFData, points) == 16);
static_assert(offsetof(PolygonFData, fillProc) == 24);
static_assert(sizeof(PolygonFData) == 32);
