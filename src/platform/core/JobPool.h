#pragma once
// JobPool: the one pool of worker threads of the process. Work handed to it must only read state that
// nothing changes while it runs (a frame's snapshot) and write its results to slots of its own (one
// per index); the caller then applies the results on the main thread in a fixed order. The answers
// therefore do not depend on how many threads ran the work, or on how it was split.
//
// The size comes from the environment variable HALLPASS_THREADS (a positive integer), otherwise the
// machine's core count; setThreadCount changes it (tests and benchmarks). A size of 1 runs every job
// inline on the calling thread.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hp {

class JobPool {
public:
    /// body(begin, end) handles the indices [begin, end).
    using RangeBody = std::function<void(size_t begin, size_t end)>;

    /// The process's pool, created on first use.
    static JobPool& shared();

    explicit JobPool(size_t threads);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    /// Threads that run a job, the calling thread included (at least 1).
    size_t threadCount() const { return threads_; }
    /// Resizes the pool (0 = the machine's core count). Not while a job runs.
    void setThreadCount(size_t threads);

    /// Runs body over [0, count) split into ranges of at least `grain` indices, on the pool's threads
    /// and the calling thread, and returns when every range is done. The first exception thrown by a
    /// range is rethrown here (the other ranges still run to completion). Called from inside a job it
    /// runs inline.
    void parallelFor(size_t count, const RangeBody& body, size_t grain = 1);

    /// HALLPASS_THREADS when it holds a positive integer, else the machine's core count (at least 1).
    static size_t defaultThreadCount();

private:
    void startWorkers();
    void stopWorkers();
    void workerLoop();
    /// Takes ranges of the current job until none is left.
    void drain();

    size_t threads_ = 1;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    uint64_t generation_ = 0;  // bumped for every job handed to the workers

    // The job in progress (guarded by mutex_ except the range counter).
    const RangeBody* body_ = nullptr;
    size_t count_ = 0;
    size_t chunk_ = 1;
    size_t chunks_ = 0;
    size_t nextChunk_ = 0;
    size_t finishedChunks_ = 0;
    size_t busyWorkers_ = 0;
    std::exception_ptr error_;
};

}  // namespace hp
