// Kernel of the shape distortion: every source pixel is painted as a small
// quadrilateral into the result, through the polygon's own fill routine.
//
// Cells overlap, and where they do the last cell in source order wins. So that
// the result is the same for any split of the work, each worker owns a band of
// result rows and paints, in source order, every cell that reaches its band,
// clipped to the band.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"
#include "types/polygonf_data.h"

// One source column of cell corners (a cell's left side at x, its right side
// at x + cell size) mapped onto the polygon: the corner at v = row / height
// lies at (tx + v * dx, ty + v * dy), the top and bottom edges' points and
// their difference formed once per column, operation for operation as the
// map fixes them.
struct ShapeColumn {
    float tx;
    float ty;
    float dx;
    float dy;
};

// Where the cells of one source row can land vertically. On the cells' top
// (k = 0) and bottom (k = 1) side, a cell corner at source column X lies at
// result row a[k] + s[k] * X, to within the context's reachMargin; top and
// bottom bound the whole row the same way.
struct ShapeRowReach {
    double a[2];
    double s[2];
    double top;
    double bottom;
};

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
    // Two per painted source column: its cells' left and right corners.
    const ShapeColumn* columns;
    // Where each source row's cells can land (nil: anywhere, every cell is
    // mapped to find out).
    const ShapeRowReach* reach;
    double reachMargin;
    // Set by a worker that met a cell it could not clip to its band exactly;
    // the caller then paints the picture again as one band.
    int32_t needsOneBand;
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

// Fills columns[0 .. 2 * width - 1] for the context's polygon.
void MapShapeColumns(const ShapeDistortContext& ctx, ShapeColumn* columns);

// Fills reach[0 .. height - 1] and *margin for the context's polygon; false
// when the polygon's y coordinates are not finite, or so large that Single
// rounding blurs where the cells land, and workers must map every cell.
bool PlanShapeReach(const ShapeDistortContext& ctx, ShapeRowReach* reach, double* margin);

// Row worker. Of the runner's rows 0 to height - 1 (the painted source rows),
// the block's share first to end - 1 names its band of result rows, the same
// share of 0 to dstHeight - 1; the worker paints into that band every cell
// that reaches it, in source order.
int32_t ShapeDistortPart(MPParamBlock* block);

// After the run: where there was no plan (reach nil), or a worker could not
// clip a cell to its band exactly, paints the whole result as one band on the
// calling thread.
void FinishShapeBands(ShapeDistortContext& ctx);
