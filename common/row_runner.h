// Row-parallel loop for module-style effects. Kernels see only row ranges;
// this is the one place that splits work and reports progress.
#pragma once

#include <cstdint>
#include <functional>

#include "picture_access.h"

// Number of worker threads: KX_THREADS when set (1 runs everything on the
// calling thread), else the hardware's.
int WorkerThreadCount();

// Runs body(firstRow, endRow) over disjoint ranges covering rows 0 to
// height - 1, on the pool and the calling thread. After row y is done, for
// every y that is a multiple of progressInterval (from 0), proc(progress, y,
// total) is called on the calling thread, in row order, with every earlier row
// finished too. Returns when all rows are done. progressInterval <= 0 reports
// nothing.
void RunRows(int32_t height, int32_t width, const std::function<void(int32_t first, int32_t end)>& body,
             int32_t progressInterval = 0, ProgressProc proc = nullptr, REALobject progress = nullptr,
             RBInteger total = 0);

// How RunRows spreads a picture: at most `threads` threads (the calling one
// included; 1 runs everything on the calling thread) taking `chunkRows` rows
// at a time.
struct RowSplit {
    int threads;
    int32_t chunkRows;
};
RowSplit DefaultRowSplit(int32_t height, int32_t width);
// RunRows with a chosen split, so that tests can compare splits in one process.
void RunRowsSplit(RowSplit split, int32_t height, const std::function<void(int32_t first, int32_t end)>& body,
                  int32_t progressInterval = 0, ProgressProc proc = nullptr, REALobject progress = nullptr,
                  RBInteger total = 0);

// As RunRows and RunRowsSplit, with report(y) in place of the progress call:
// for effects that skip some of the rows a fixed interval would report.
void RunRows(int32_t height, int32_t width, const std::function<void(int32_t first, int32_t end)>& body,
             int32_t progressInterval, const std::function<void(int32_t y)>& report);
void RunRowsSplit(RowSplit split, int32_t height, const std::function<void(int32_t first, int32_t end)>& body,
                  int32_t progressInterval, const std::function<void(int32_t y)>& report);

// Runs body(first, end) over ranges of [0, count) on the pool and the
// calling thread, without progress.
void RunRanges(int64_t count, int64_t grain, const std::function<void(int64_t first, int64_t end)>& body);
