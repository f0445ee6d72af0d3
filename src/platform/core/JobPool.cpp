/*
 * Splits an index range into chunks that the workers and the calling thread take from a shared
 * counter until none is left. parallelFor publishes the job under mutex_, bumps generation_ so
 * that the workers wake, drains alongside them and then waits for the last one to leave. callMutex
 * is held for a whole job or resize, and is taken before mutex_.
 */
#include "platform/core/JobPool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace hp {

namespace {
// Set on the pool's threads and on a caller while it runs a job: a nested parallelFor runs inline.
thread_local bool tInsideJob = false;
// Serialises jobs started from different threads.
std::mutex& callMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

JobPool& JobPool::shared() {
    static JobPool pool(defaultThreadCount());
    return pool;
}

size_t JobPool::defaultThreadCount() {
    if (const char* env = std::getenv("HALLPASS_THREADS")) {
        char* end = nullptr;
        long v = std::strtol(env, &end, 10);
        // The whole string must be a positive number: "8" gives 8, "5000" is capped to 1024, and
        // "8x", "0" or "-2" fall through to the core count.
        if (end != env && *end == '\0' && v > 0) return static_cast<size_t>(std::min(v, 1024L));
    }
    unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? hw : 1;
}

JobPool::JobPool(size_t threads) : threads_(std::max<size_t>(threads, 1)) {
    startWorkers();
}

JobPool::~JobPool() {
    stopWorkers();
}

void JobPool::setThreadCount(size_t threads) {
    if (threads == 0) threads = defaultThreadCount();
    std::lock_guard<std::mutex> call(callMutex());
    if (threads == threads_) return;
    stopWorkers();
    threads_ = threads;
    startWorkers();
}

void JobPool::startWorkers() {
    stopping_ = false;
    // Starts at 1 because the calling thread does its share: a size of 4 starts three workers.
    for (size_t k = 1; k < threads_; ++k) workers_.emplace_back([this] { workerLoop(); });
}

void JobPool::stopWorkers() {
    {
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void JobPool::workerLoop() {
    tInsideJob = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        // Counted in the same locked section that notices the job, so parallelFor cannot see zero
        // busy workers while this one is about to drain.
        ++busyWorkers_;
        lock.unlock();
        drain();
        lock.lock();
        --busyWorkers_;
        done_.notify_all();
    }
}

void JobPool::drain() {
    for (;;) {
        size_t c;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // body_ is null when a worker wakes after the job has ended, or was started by a
            // resize, with seen at 0 while generation_ is already higher.
            if (!body_ || nextChunk_ >= chunks_) return;
            c = nextChunk_++;
        }
        size_t begin = c * chunk_;
        size_t end = std::min(count_, begin + chunk_);
        try {
            (*body_)(begin, end);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first exception is kept. The chunk still counts as finished below, or the
            // caller would wait forever.
            if (!error_) error_ = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++finishedChunks_;
        if (finishedChunks_ == chunks_) done_.notify_all();
    }
}

void JobPool::parallelFor(size_t count, const RangeBody& body, size_t grain) {
    if (count == 0) return;
    grain = std::max<size_t>(grain, 1);
    // A nested call must not reach callMutex, which the outer job holds until its ranges are done.
    if (tInsideJob || threads_ <= 1 || count <= grain) {
        body(0, count);
        return;
    }
    std::lock_guard<std::mutex> call(callMutex());
    // A few ranges per thread even out uneven work without making the hand-out the cost.
    size_t chunks = std::min((count + grain - 1) / grain, threads_ * 4);
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        body_ = &body;
        count_ = count;
        // Both divisions round up. 100 indices with grain 1 on 4 threads ask for 16 chunks, giving
        // a size of 7 and so 15 chunks, the last covering 98 to 100.
        chunk_ = (count + chunks - 1) / chunks;
        chunks_ = (count + chunk_ - 1) / chunk_;
        nextChunk_ = 0;
        finishedChunks_ = 0;
        error_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    tInsideJob = true;
    drain();
    tInsideJob = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Wait for the last range and for every worker to leave the job before it is forgotten.
        done_.wait(lock, [&] { return finishedChunks_ == chunks_ && busyWorkers_ == 0; });
        body_ = nullptr;
        error = error_;
        error_ = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace hp
