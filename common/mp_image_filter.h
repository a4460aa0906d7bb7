// The contract between the class-style effects and the image-filter base
// class "MPImageFilter": its instance data, the work context its row runner
// fills and the row range it hands to a worker. The records cross plug-in
// boundaries, so every offset is pinned.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sdk/xojo_plugin.h"

struct MPFilterContext;

// One range of rows for a worker: rows firstRow to endRow - 1.
struct MPParamBlock {
    int32_t firstRow;
    int32_t endRow;
    MPFilterContext* context;
};

static_assert(offsetof(MPParamBlock, firstRow) == 0);
static_assert(offsetof(MPParamBlock, endRow) == 4);
static_assert(offsetof(MPParamBlock, context) == 8);

// The header every work context starts with; an effect's own fields follow.
struct MPFilterContext {
    int32_t width;            // pixels per row the workers walk
    int32_t height;           // the runner hands out rows 0 to height - 1
    int32_t rowsDone;         // workers add 1 per finished row, atomically
    uint32_t passValue;       // slot 4 of MPImageFilterData
    void* passPointer;        // slot 6 of MPImageFilterData
    uint8_t* srcPixels;       // first byte of source row 0
    uint8_t* dstPixels;       // first byte of result row 0
    uint8_t* maskPixels;      // first byte of mask row 0
    int32_t srcRowSkip;       // row bytes - width * bytesPerPixel
    int32_t srcRowBytes;
    int32_t dstRowSkip;
    int32_t dstRowBytes;
    int32_t maskRowBytes;     // for the mask, row bytes come before the skip
    int32_t maskRowSkip;
    int32_t maskBytesPerPixel;
    int32_t bytesPerPixel;    // of source and destination alike
};

static_assert(offsetof(MPFilterContext, width) == 0);
static_assert(offsetof(MPFilterContext, height) == 4);
static_assert(offsetof(MPFilterContext, rowsDone) == 8);
static_assert(offsetof(MPFilterContext, passValue) == 12);
static_assert(offsetof(MPFilterContext, passPointer) == 16);
static_assert(offsetof(MPFilterContext, srcPixels) == 24);
static_assert(offsetof(MPFilterContext, dstPixels) == 32);
static_assert(offsetof(MPFilterContext, maskPixels) == 40);
static_assert(offsetof(MPFilterContext, srcRowSkip) == 48);
static_assert(offsetof(MPFilterContext, srcRowBytes) == 52);
static_assert(offsetof(MPFilterContext, dstRowSkip) == 56);
static_assert(offsetof(MPFilterContext, dstRowBytes) == 60);
static_assert(offsetof(MPFilterContext, maskRowBytes) == 64);
static_assert(offsetof(MPFilterContext, maskRowSkip) == 68);
static_assert(offsetof(MPFilterContext, maskBytesPerPixel) == 72);
static_assert(offsetof(MPFilterContext, bytesPerPixel) == 76);
static_assert(sizeof(MPFilterContext) == 80);  // an effect's tail starts here

// A row worker; the result is 0 and unused.
typedef int32_t (*MPFilterWorker)(MPParamBlock* block);

struct MPImageFilterData;

// Runs `worker` over rows 0 to context->height - 1 of a context the caller
// filled; returns when every row is done.
typedef void (*MPRunFilterParts)(MPFilterContext* context, MPFilterWorker worker, int32_t runHint);
// Locks the pictures, fills the whole header (the caller's tail is kept) and
// runs `maskWorker` when it and a mask are given, `worker` otherwise.
// RunFilterNew returns a new picture with one reference for the caller;
// RunFilterInPlace writes into the source and returns nil. On failure both set
// FilterError and return nil.
typedef REALobject (*MPRunFilter)(MPImageFilterData* filter, MPFilterContext* context, MPFilterWorker worker,
                                  MPFilterWorker maskWorker, REALobject source, REALobject mask, int32_t runHint);

// The base class's instance data: seven pointer-size slots directly before a
// subclass's own instance data.
struct MPImageFilterData {
    MPRunFilterParts RunFilterParts;   // slot 0
    MPRunFilter RunFilterNew;          // slot 1
    MPRunFilter RunFilterInPlace;      // slot 2
    void* unused;                      // slot 3
    intptr_t passValue;                // slot 4: 32-bit value copied into the header
    intptr_t FilterError;              // slot 5
    void* passPointer;                 // slot 6: copied into the header
};

static_assert(offsetof(MPImageFilterData, RunFilterParts) == 0);
static_assert(offsetof(MPImageFilterData, RunFilterNew) == 8);
static_assert(offsetof(MPImageFilterData, RunFilterInPlace) == 16);
static_assert(offsetof(MPImageFilterData, unused) == 24);
static_assert(offsetof(MPImageFilterData, passValue) == 32);
static_assert(offsetof(MPImageFilterData, FilterError) == 40);
static_assert(offsetof(MPImageFilterData, passPointer) == 48);
static_assert(sizeof(MPImageFilterData) == 56);

// FilterError codes.
enum : intptr_t {
    kFilterErrorMask = 1,       // unusable mask
    kFilterErrorPicture = 2,    // nil, unlockable or wrong-depth picture
    kFilterErrorArgument = 4,   // nil source, value out of range
};

// The base's data as the seven slots directly before the subclass's own data.
inline MPImageFilterData* FilterDataBefore(REALobject self, REALclassDefinition* subclass) {
    char* own = static_cast<char*>(REALGetClassData(self, subclass));
    return own ? reinterpret_cast<MPImageFilterData*>(own - sizeof(MPImageFilterData)) : nullptr;
}

// The same record through the host's plug-in-data accessor; `ref` caches the
// class reference "MPImageFilter" and is fetched again by name while nil.
inline MPImageFilterData* FilterDataByRef(REALobject self, REALclassRef* ref) {
    REALclassRef filterRef = CachedClassRef(*ref, "MPImageFilter");
    if (!filterRef || !self) return nullptr;
    return static_cast<MPImageFilterData*>(REALGetPluginData(self, filterRef));
}

// Workers of one run finish rows at the same time; no addition may be lost.
inline void CountRowDone(int32_t& rowsDone) {
    std::atomic_ref<int32_t>(rowsDone).fetch_add(1, std::memory_order_relaxed);
}
