// PROVISIONAL: mirrors the shared contract headers until they land on main.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"
#include "types/pointf_rectf_data.h"

// Declares the image-filter contract the shape effect depends on: a per-call context whose leading
// fields every row worker shares, the parent filter's data block placed just before a subclass's
// own class data, and the PolygonF instance layout with its fill routine.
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
    uint32_t passValue;
    void* passPointer;
    uint8_t* srcPixels;
    uint8_t* dstPixels;
};
typedef int32_t (*MPFilterWorker)(MPParamBlock* block);
typedef void (*MPRunFilterParts)(MPFilterContext* context, MPFilterWorker worker, int32_t runHint);
struct MPImageFilterData {
    MPRunFilterParts RunFilterParts;
    void* RunFilterNew;
    void* RunFilterInPlace;
    void* unused;
    intptr_t passValue;
    intptr_t FilterError;
    void* passPointer;
};
enum : intptr_t { kFilterErrorMask = 1, kFilterErrorPicture = 2, kFilterErrorArgument = 4 };
// The parent's block sits directly before the subclass's data, so its address is that data minus
// its size; null when the object has no data for the subclass.
inline MPImageFilterData* FilterDataBefore(REALobject self, REALclassDefinition* subclass) {
    char* own = static_cast<char*>(REALGetClassData(self, subclass));
    return own ? reinterpret_cast<MPImageFilterData*>(own - sizeof(MPImageFilterData)) : nullptr;
}
// Relaxed increment: workers on different threads may count rows of one context at once.
inline void CountRowDone(int32_t& rowsDone) {
    std::atomic_ref<int32_t>(rowsDone).fetch_add(1, std::memory_order_relaxed);
}

struct PolygonFData;
typedef void PolygonFFillRoutine(const PolygonFData* polygon, uint8_t* pixels, int32_t width, int32_t height,
                                 int32_t rowBytes, uint32_t colour);
struct PolygonFData {
    RBInteger count;
    RBInteger capacity;
    PointFData* points;
    PolygonFFillRoutine* fillProc;
};
