// PROVISIONAL: stands in for the shared headers until they land on main.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"
#include "types/pointf_rectf_data.h"

struct MPFilterContext;

struct MPParamBlock {
    int32_t firstRow;
    int32_t endRow;
    MPFilterContext* context;
};

struct MPFilterContext {
    int32_t width;
    int32_t height;
    int32_t rowsDone;
    int32_t passedValue;
    void* passedPointer;
    uint8_t* sourcePixels;
    uint8_t* destPixels;
};

typedef void (*MPFilterWorker)(MPParamBlock* block);
typedef void* (*MPRunFilterParts)(MPFilterContext* context, MPFilterWorker worker, int32_t runHint);

struct MPImageFilterData {
    MPRunFilterParts RunFilterParts;
    void* RunFilterNew;
    void* RunFilterInPlace;
    void* unused;
    intptr_t passedValue;
    intptr_t FilterError;
    void* passedPointer;
};

inline MPImageFilterData* MPImageFilterDataOf(REALobject self, REALclassDefinition* def) {
    return reinterpret_cast<MPImageFilterData*>(REALGetClassData(self, def)) - 1;
}

struct PolygonFData;
typedef void (*PolygonFillProc)(PolygonFData* polygon, uint8_t* pixels, int32_t width, int32_t height,
                                int32_t rowBytes, uint32_t colour);

struct PolygonFData {
    RBInteger count;
    RBInteger capacity;
    PointFData* points;
    PolygonFillProc fillProc;
};
