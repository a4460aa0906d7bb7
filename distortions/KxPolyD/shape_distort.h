// Kernel of the shape distortion: every source pixel is painted as a small
// quadrilateral into the result, through the polygon's own fill routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pending_contracts.h"

// The work context handed to the row runner: the runner's header fields up to
// the destination pixels, then this effect's own layout.
struct ShapeDistortContext {
    int32_t width;          // source columns painted: source width - 1
    int32_t height;         // source rows painted: source height - 1
    int32_t rowsDone;
    int32_t passedValue;
    void* passedPointer;
    uint8_t* sourcePixels;
    uint8_t* destPixels;
    int32_t sourceRowBytes;
    int32_t destRowBytes;
    PolygonFData* polygon;  // the polygon argument, corners in source-corner roles
    int32_t destWidth;
    int32_t destHeight;
};

static_assert(offsetof(ShapeDistortContext, width) == offsetof(MPFilterContext, width));
static_assert(offsetof(ShapeDistortContext, height) == offsetof(MPFilterContext, height));
static_assert(offsetof(ShapeDistortContext, rowsDone) == offsetof(MPFilterContext, rowsDone));
static_assert(offsetof(ShapeDistortContext, passedValue) == offsetof(MPFilterContext, passedValue));
static_assert(offsetof(ShapeDistortContext, passedPointer) == offsetof(MPFilterContext, passedPointer));
static_assert(offsetof(ShapeDistortContext, sourcePixels) == offsetof(MPFilterContext, sourcePixels));
static_assert(offsetof(ShapeDistortContext, destPixels) == offsetof(MPFilterContext, destPixels));
static_assert(offsetof(ShapeDistortContext, sourceRowBytes) == 40);
static_assert(offsetof(ShapeDistortContext, destRowBytes) == 44);
static_assert(offsetof(ShapeDistortContext, polygon) == 48);
static_assert(offsetof(ShapeDistortContext, destWidth) == 56);
static_assert(offsetof(ShapeDistortContext, destHeight) == 60);

// The area one source pixel covers: {x, y, width, height}.
struct ShapeCell {
    float x;
    float y;
    float width;
    float height;
};

// Writes into out->points the images of the cell's four corners under the
// bilinear map of the source rectangle W x H onto poly's corners 1 to 4.
void ConvertRectangle(const PolygonFData* poly, PolygonFData* out, const ShapeCell* cell, float W, float H);

// Row worker: paints source rows first to end - 1.
void ShapeDistortPart(MPParamBlock* block);
