// The row-parallel loop: every row once, progress in order on the calling
// thread with every earlier row done, whatever the split.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/row_runner.h"
#include "test_support.h"

namespace {

struct RowLog {
    // Each row's run count, kept atomic because the body may run on several threads at once; a
    // std::atomic cannot be moved, so the vector keeps the size the constructor gives it.
    std::vector<std::atomic<int>> done;   // times each row was run
    std::vector<std::pair<RBInteger, RBInteger>> calls;
    // Taken when the log is built on the test thread; Record compares each progress call's thread
    // against it.
    std::thread::id caller = std::this_thread::get_id();
    bool inOrder = true;                  // every row up to the reported one done
    bool onCaller = true;
    explicit RowLog(int32_t height) : done(height) {}
};

// Progress callback for RunRowsSplit; the REALobject it receives is a RowLog pointer cast through,
// never a host object.
void Record(REALobject progress, RBInteger value, RBInteger total) {
    RowLog* run = reinterpret_cast<RowLog*>(progress);
    run->calls.emplace_back(value, total);
    // Checks rows 0 through `value` inclusive, so a report for row 40 demands that rows 0..40 all
    // finished before the call; `value` is always a row index below the height, so `done[y]` stays
    // in range.
    for (RBInteger y = 0; y <= value; ++y)
        if (run->done[y].load() != 1) run->inOrder = false;
    if (std::this_thread::get_id() != run->caller) run->onCaller = false;
}

}  // namespace

// The splits mix one thread, chunks of one row, chunks that do not divide the height and chunks
// taller than any picture.
TEST(RowRunner, EveryRowOnceAndProgressInOrderForEverySplit) {
    const RowSplit splits[] = {{1, 1000}, {16, 1}, {16, 3}, {4, 7}, {16, 40}, {2, 64}, {16, 1000}};
    for (int32_t height : {1, 19, 20, 21, 40, 100, 1001}) {
        for (int32_t interval : {20, 40}) {
            std::vector<std::pair<RBInteger, RBInteger>> want;
            // One expected call per multiple of the interval below the height, with no closing
            // call: height 40 at interval 20 gives (0, 45) and (20, 45); height 1 gives only (0,
            // 6). The total is height + 5 so the test sees it passed through unchanged rather than
            // recomputed from the height.
            for (int32_t y = 0; y < height; y += interval) want.emplace_back(y, height + 5);
            for (RowSplit split : splits) {
                SCOPED_TRACE(testing::Message() << "height " << height << " interval " << interval << " threads "
                                                << split.threads << " chunk " << split.chunkRows);
                RowLog run(height);
                RunRowsSplit(
                    split, height,
                    [&](int32_t first, int32_t end) {
                        // Every row in [first, end) is counted, from whichever thread runs the
                        // range.
                        for (int32_t y = first; y < end; ++y) run.done[y]++;
                    },
                    interval, Record, reinterpret_cast<REALobject>(&run), height + 5);
                // ASSERT ends the whole test at the first row not run exactly once, so a split
                // that skips rows does not flood the log.
                for (int32_t y = 0; y < height; ++y) ASSERT_EQ(run.done[y].load(), 1) << "row " << y;
                EXPECT_EQ(run.calls, want);
                EXPECT_TRUE(run.inOrder);
                EXPECT_TRUE(run.onCaller);
            }
        }
    }
}

// A zero interval with a callback, or a non-zero interval with a null one, must still run every
// row yet make no progress call.
TEST(RowRunner, NoProgressWithoutProcOrInterval) {
    for (RowSplit split : {RowSplit{1, 8}, RowSplit{8, 8}}) {
        RowLog run(100);
        auto body = [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) run.done[y]++;
        };
        RunRowsSplit(split, 100, body, 0, Record, reinterpret_cast<REALobject>(&run), 100);
        RunRowsSplit(split, 100, body, 20, nullptr, nullptr, 100);
        // Two runs over the same log, so each row must count 2.
        for (int32_t y = 0; y < 100; ++y) EXPECT_EQ(run.done[y].load(), 2);
        EXPECT_TRUE(run.calls.empty());
    }
    // Nothing to do for an empty picture.
    RunRowsSplit({8, 8}, 0, [](int32_t, int32_t) { ADD_FAILURE(); }, 20, Record, nullptr, 0);
}

TEST(RowRunner, RangesCoverEveryIndexOnce) {
    for (int64_t count : {int64_t{1}, int64_t{999}, int64_t{100000}}) {
        // The trailing () value-initialises the atomics to zero.
        std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[count]());
        // A count of 1 is smaller than the 97 passed in, and 999 is no multiple of it.
        RunRanges(count, 97, [&](int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) seen[i]++;
        });
        for (int64_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
    }
}

// A progress call that runs rows itself (what Xojo code may do from its
// handler) gets a complete run of its own, inside the outer one's job.
TEST(RowRunner, RunStartedFromAProgressCallCompletes) {
    // The outer run reports rows 0, 40, 80, 120 and 160, so the callback fires five times and
    // starts five inner runs; each inner run of 100 rows at interval 20 reports 0, 20, 40, 60 and
    // 80, giving five calls.
    for (RowSplit split : {RowSplit{16, 1}, RowSplit{4, 7}}) {
        RowLog outer(200);
        std::vector<std::unique_ptr<RowLog>> inner;
        RunRowsSplit(
            split, 200,
            [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) outer.done[y]++;
            },
            40,
            [&](int32_t) {
                // Heap-allocated so a RowLog's address, already handed to Record, stays fixed
                // while `inner` grows; it is built inside the callback, so its `caller` is the
                // thread that made the progress call.
                inner.push_back(std::make_unique<RowLog>(100));
                RowLog& run = *inner.back();
                RunRowsSplit(
                    split, 100,
                    [&](int32_t first, int32_t end) {
                        for (int32_t y = first; y < end; ++y) run.done[y]++;
                    },
                    20, Record, reinterpret_cast<REALobject>(&run), 100);
            });
        for (int32_t y = 0; y < 200; ++y) ASSERT_EQ(outer.done[y].load(), 1) << y;
        ASSERT_EQ(inner.size(), 5u);
        for (const auto& run : inner) {
            for (int32_t y = 0; y < 100; ++y) ASSERT_EQ(run->done[y].load(), 1) << y;
            EXPECT_EQ(run->calls.size(), 5u);
            EXPECT_TRUE(run->inOrder);
            EXPECT_TRUE(run->onCaller);
        }
    }
}
