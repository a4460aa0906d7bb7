#include "row_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A pool that lives for the process; a job is shared by the calling thread and
// as many workers as it has chunks for.
class WorkerPool {
   public:
    static WorkerPool& Instance() {
        static WorkerPool* pool = new WorkerPool(WorkerThreadCount() - 1);  // never torn down
        return *pool;
    }

    // Calls work() on the calling thread and on up to `helpers` workers; returns
    // when every call has returned.
    void Run(int helpers, const std::function<void()>& work) {
        helpers = std::min(helpers, static_cast<int>(threads_.size()));
        if (helpers <= 0) {
            work();
            return;
        }
        // One job at a time. A job started while another runs (from a progress
        // call made inside a job, or from another thread) runs on its own
        // calling thread rather than wait for the pool. The thread that holds
        // the job lock must not try it again (undefined for std::mutex); it is
        // known by its id rather than a thread-local flag, so that the plug-ins
        // carry no thread-local storage (dynamic TLS in a library loaded many
        // times trips the leak checker's scan of thread storage).
        const std::thread::id self = std::this_thread::get_id();
        if (jobOwner_.load(std::memory_order_relaxed) == self) {
            work();
            return;
        }
        std::unique_lock<std::mutex> jobLock(jobMutex_, std::try_to_lock);
        if (!jobLock.owns_lock()) {
            work();
            return;
        }
        jobOwner_.store(self, std::memory_order_relaxed);
        struct JobEnd {
            std::atomic<std::thread::id>& owner;
            ~JobEnd() { owner.store(std::thread::id(), std::memory_order_relaxed); }
        } jobEnd{jobOwner_};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = &work;
            pending_ = helpers;
            running_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        work_ = nullptr;
    }

   private:
    explicit WorkerPool(int count) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Loop(); });
        for (auto& t : threads_) t.detach();
    }

    void Loop() {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void()>* work;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen && pending_ > 0; });
                seen = generation_;
                --pending_;
                work = work_;
            }
            (*work)();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex jobMutex_;
    std::atomic<std::thread::id> jobOwner_{};  // the thread holding jobMutex_, if any
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr;
    int pending_ = 0;
    int running_ = 0;
    uint64_t generation_ = 0;
};

// Below this many pixels a picture is not worth splitting.
constexpr int64_t kMinParallelPixels = 64 * 1024;
constexpr int64_t kChunkPixels = 32 * 1024;

}  // namespace

int WorkerThreadCount() {
    static const int count = [] {
        if (const char* env = std::getenv("KX_THREADS")) {
            int n = std::atoi(env);
            if (n >= 1) return std::min(n, 256);
        }
        unsigned hw = std::thread::hardware_concurrency();
        return hw ? static_cast<int>(std::min(hw, 256u)) : 1;
    }();
    return count;
}

RowSplit DefaultRowSplit(int32_t height, int32_t width) {
    int64_t pixels = static_cast<int64_t>(std::max(height, 1)) * std::max(width, 1);
    if (WorkerThreadCount() == 1 || pixels < kMinParallelPixels) return {1, std::max(height, 1)};
    auto chunkRows = static_cast<int32_t>(std::clamp<int64_t>(kChunkPixels / std::max(width, 1), 1, height));
    return {WorkerThreadCount(), chunkRows};
}

void RunRows(int32_t height, int32_t width, const std::function<void(int32_t, int32_t)>& body, int32_t progressInterval,
             ProgressProc proc, REALobject progress, RBInteger total) {
    RunRowsSplit(DefaultRowSplit(height, width), height, body, progressInterval, proc, progress, total);
}

void RunRows(int32_t height, int32_t width, const std::function<void(int32_t, int32_t)>& body, int32_t progressInterval,
             const std::function<void(int32_t)>& report) {
    RunRowsSplit(DefaultRowSplit(height, width), height, body, progressInterval, report);
}

void RunRowsSplit(RowSplit split, int32_t height, const std::function<void(int32_t, int32_t)>& body,
                  int32_t progressInterval, ProgressProc proc, REALobject progress, RBInteger total) {
    std::function<void(int32_t)> report;
    if (proc) report = [&](int32_t y) { proc(progress, y, total); };
    RunRowsSplit(split, height, body, progressInterval, report);
}

void RunRowsSplit(RowSplit split, int32_t height, const std::function<void(int32_t, int32_t)>& body,
                  int32_t progressInterval, const std::function<void(int32_t)>& report) {
    if (height <= 0) return;
    bool reports = report && progressInterval > 0;
    int32_t chunkRows = std::clamp<int32_t>(split.chunkRows, 1, height);
    int32_t chunks = (height + chunkRows - 1) / chunkRows;
    if (split.threads <= 1 || chunks == 1) {
        // Serial: the rows up to each reported row, then its progress call.
        if (!reports) {
            body(0, height);
            return;
        }
        int32_t start = 0;
        for (int32_t y = 0; y < height; y += progressInterval) {
            body(start, y + 1);
            start = y + 1;
            report(y);
        }
        if (start < height) body(start, height);
        return;
    }
    std::atomic<int32_t> next{0};
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[chunks]);
    for (int32_t i = 0; i < chunks; ++i) finished[i].store(false, std::memory_order_relaxed);
    std::thread::id caller = std::this_thread::get_id();
    int32_t reportedChunks = 0;  // chunks whose progress calls were made (caller only)
    auto reportDone = [&] {
        while (reportedChunks < chunks && finished[reportedChunks].load(std::memory_order_acquire)) {
            int32_t first = reportedChunks * chunkRows;
            int32_t end = std::min(first + chunkRows, height);
            if (reports) {
                int32_t y = (first + progressInterval - 1) / progressInterval * progressInterval;
                for (; y < end; y += progressInterval) report(y);
            }
            ++reportedChunks;
        }
    };
    std::function<void()> work = [&] {
        bool isCaller = std::this_thread::get_id() == caller;
        for (;;) {
            int32_t chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks) break;
            int32_t first = chunk * chunkRows;
            body(first, std::min(first + chunkRows, height));
            finished[chunk].store(true, std::memory_order_release);
            if (isCaller) reportDone();
        }
    };
    WorkerPool::Instance().Run(std::min(chunks, split.threads) - 1, work);
    reportDone();
}

void RunRanges(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body) {
    if (count <= 0) return;
    grain = std::max<int64_t>(grain, 1);
    int64_t chunks = (count + grain - 1) / grain;
    if (WorkerThreadCount() == 1 || chunks == 1) {
        body(0, count);
        return;
    }
    std::atomic<int64_t> next{0};
    std::function<void()> work = [&] {
        for (;;) {
            int64_t chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks) break;
            body(chunk * grain, std::min(count, (chunk + 1) * grain));
        }
    };
    WorkerPool::Instance().Run(static_cast<int>(std::min<int64_t>(chunks - 1, WorkerThreadCount() - 1)), work);
}
