// Kernel of the shape distortion: every source pixel is painted as a small
// quadrilateral into the result, through the polygon's own fill routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "types/polygonf_data.h"

// The work context handed to the row runner: the runner's header fields up to
// the destination pixels, then this effect's own layout.
struct ShapeDistortContext {
    int32_t width;          // source columns painted: source width - 1
    int32_t height;         // source rows painted: source height - 1
    int32_t rowsDone;
    uint32_t passValue;
    void* passPointer;
    uint8_t* srcPixels;
    uint8_t* dstPixels;
    int32_t srcRowBytes;
    int32_t dstRowBytes;
    PolygonFData* polygon;  // the polygon argument, corners in source-corner roles
    int32_t dstWidth;
    int32_t dstHeight;
};

static_assert(offsetof(ShapeDistortContext, width) == offsetof(MPFilterContext, width));
static_assert(offsetof(ShapeDistortContext, height) == offsetof(MPFilterContext, height));
static_assert(offsetof(ShapeDistortContext, rowsDone) == offsetof(MPFilterContext, rowsDone));
static_assert(offsetof(ShapeDistortContext, passValue) == offsetof(MPFilterContext, passValue));
static_assert(offsetof(ShapeDistortContext, passPointer) == offsetof(MPFilterContext, passPointer));
static_assert(offsetof(ShapeDistortContext, srcPixels) == offsetof(MPFilterContext, srcPixels));
static_assert(offsetof(ShapeDistortContext, dstPixels) == offsetof(MPFilterContext, dstPixels));
static_assert(offsetof(ShapeDistortContext, srcRowBytes) == 40);
static_assert(offsetof(ShapeDistortContext, dstRowBytes) == 44);
static_assert(offsetof(ShapeDistortContext, polygon) == 48);
static_assert(offsetof(ShapeDistortContext, dstWidth) == 56);
static_assert(offsetof(ShapeDistortContext, dstHeight) == 60);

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
int32_t ShapeDistortPart(MPParamBlock* block);
