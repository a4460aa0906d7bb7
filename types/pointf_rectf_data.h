// Instance data of PointF and RectF: binary contracts with every plug-in that
// reads or writes them directly (lines, polygons, the shape distortion).
#pragma once

#include <cstddef>

struct PointFData {
    float x;
    float y;
};

struct RectFData {
    float Left;
    float Top;
    float Right;
    float Bottom;
};

static_assert(offsetof(PointFData, x) == 0);
static_assert(offsetof(PointFData, y) == 4);
static_assert(sizeof(PointFData) == 8);
static_assert(offsetof(RectFData, Left) == 0);
static_assert(offsetof(RectFData, Top) == 4);
static_assert(offsetof(RectFData, Right) == 8);
static_assert(offsetof(RectFData, Bottom) == 12);
static_assert(sizeof(RectFData) == 16);
