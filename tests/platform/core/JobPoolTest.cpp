// The worker pool: every index handled exactly once, the same answers whatever the thread count,
// errors brought back to the caller, nested jobs run inline.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/JobPool.h"

using hp::JobPool;

namespace {

// Per-index work whose answer depends only on the index (a little integer hash chain).
uint64_t work(size_t i) {
    uint64_t h = 1469598103934665603ull ^ i;
    for (int k = 0; k < 200; ++k) h = (h ^ (h >> 29)) * 1099511628211ull + static_cast<uint64_t>(k);
    return h;
}

std::vector<uint64_t> runWith(JobPool& pool, size_t count, size_t grain) {
    std::vector<uint64_t> out(count, 0);
    std::vector<std::atomic<int>> visits(count);
    pool.parallelFor(
        count,
        [&](size_t begin, size_t end) {
            ASSERT_LE(begin, end);
            ASSERT_LE(end, count);
            for (size_t i = begin; i < end; ++i) {
                visits[i].fetch_add(1);
                out[i] = work(i);
            }
        },
        grain);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(visits[i].load(), 1) << "index " << i;
    return out;
}

TEST(JobPool, SameResultsWithOneAndManyThreads) {
    JobPool one(1), many(8);
    EXPECT_EQ(one.threadCount(), 1u);
    EXPECT_EQ(many.threadCount(), 8u);
    struct Case {
        size_t count, grain;
    };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{7, 1}, Case{1000, 1}, Case{1000, 64}, Case{4097, 3}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " grain " << c.grain);
        std::vector<uint64_t> a = runWith(one, c.count, c.grain);
        std::vector<uint64_t> b = runWith(many, c.count, c.grain);
        EXPECT_EQ(a, b);
        for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(a[i], work(i));
    }
}

TEST(JobPool, WorkIsSpreadOverThreadsAndResizes) {
    JobPool pool(4);
    std::mutex m;
    std::vector<std::thread::id> seen;
    std::atomic<int> waiting{0};
    // Each range waits (bounded) until a second range runs at the same time: only several threads
    // can get past it quickly, and the job still finishes with one.
    pool.parallelFor(
        16,
        [&](size_t, size_t) {
            waiting.fetch_add(1);
            for (int k = 0; k < 2000 && waiting.load() < 2; ++k) std::this_thread::yield();
            std::lock_guard<std::mutex> lock(m);
            if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end())
                seen.push_back(std::this_thread::get_id());
        },
        1);
    EXPECT_GT(seen.size(), 1u);
    pool.setThreadCount(2);
    EXPECT_EQ(pool.threadCount(), 2u);
    EXPECT_EQ(runWith(pool, 300, 5), runWith(pool, 300, 300));
}

TEST(JobPool, ErrorsReachTheCallerAndNestedJobsRunInline) {
    JobPool pool(4);
    EXPECT_THROW(pool.parallelFor(
                     100,
                     [](size_t begin, size_t end) {
                         for (size_t i = begin; i < end; ++i)
                             if (i == 37) throw std::runtime_error("index 37");
                     },
                     1),
                 std::runtime_error);
    // The pool is still usable after an error.
    EXPECT_EQ(runWith(pool, 50, 1).size(), 50u);

    std::vector<int> inner(10 * 10, 0);
    pool.parallelFor(
        10,
        [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i)
                pool.parallelFor(10, [&](size_t b2, size_t e2) {
                    for (size_t j = b2; j < e2; ++j) inner[i * 10 + j] += 1;
                });
        },
        1);
    for (int v : inner) EXPECT_EQ(v, 1);
}

TEST(JobPool, SizeFromTheEnvironment) {
    ::setenv("HALLPASS_THREADS", "3", 1);
    EXPECT_EQ(JobPool::defaultThreadCount(), 3u);
    for (const char* bad : {"0", "-2", "lots", ""}) {
        ::setenv("HALLPASS_THREADS", bad, 1);
        EXPECT_EQ(JobPool::defaultThreadCount(), std::max(1u, std::thread::hardware_concurrency())) << bad;
    }
    ::unsetenv("HALLPASS_THREADS");
}

}  // namespace
