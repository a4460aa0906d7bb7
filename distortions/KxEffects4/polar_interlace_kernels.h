// Row workers of InterlaceEffect and PolarCoordinatesEffect and the work
// contexts they read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/mp_image_filter.h"

// Interlace codes: the lines painted in one direction.
enum : int32_t {
    INTERLACE_NONE = 0,
    INTERLACE_ODD = 1,   // the first line and every second one after it
    INTERLACE_EVEN = 2,  // the second line and every second one after it
};

struct PolarColumns;

// Work contexts: the runner's header, then each effect's own fields. A back
// colour pixel holds the colour's blue, green and red at their pixel offsets
// and 0 in the fourth byte.
struct PolarCoordinatesContext {
    MPFilterContext header;
    RBBoolean flipMapping;
    RBBoolean rectangularToPolar;
    uint8_t backPixel[4];
    PolarColumns* columns;  // nil before the run; polar to rectangular: the table its blocks share
};

static_assert(offsetof(PolarCoordinatesContext, flipMapping) == sizeof(MPFilterContext));
static_assert(offsetof(PolarCoordinatesContext, rectangularToPolar) == 81);
static_assert(offsetof(PolarCoordinatesContext, backPixel) == 82);
static_assert(offsetof(PolarCoordinatesContext, columns) == 88);

struct InterlaceContext {
    MPFilterContext header;
    int32_t horizontal;  // code of the rows
    int32_t vertical;    // code of the columns
    uint8_t backPixel[4];
};

static_assert(offsetof(InterlaceContext, horizontal) == sizeof(MPFilterContext));
static_assert(offsetof(InterlaceContext, vertical) == 84);
static_assert(offsetof(InterlaceContext, backPixel) == 88);

// Row workers (the context is one of the records above).
int32_t PolarCoordinatesPart(MPParamBlock* block);
// After a run of PolarCoordinatesPart: frees the column table it made.
void FreePolarColumns(PolarCoordinatesContext& context);
int32_t InterlacePart(MPParamBlock* block);
int32_t InterlaceMaskPart(MPParamBlock* block);
