// The host's standing pool: every range of every loop runs once, loop after
// loop on the same workers; one exception of many reaches the caller and the
// pool keeps working, whether its workers sleep at once or stay awake; two
// threads sharing a pool take turns; install() and its minimum are undone by
// the destructor.
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/ParallelForThreads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs a loop of `size` calls on the pool, the ranges of the calls in
// `throwing` throwing; returns how many exceptions reached the caller.
int runOnce(geomutil::ThreadPool& pool, std::vector<std::atomic<int>>& runs, bool throwing) {
    const auto body = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) ++runs[i];
        if (throwing) throw std::runtime_error("range");
    };
    try {
        pool.split(runs.size(), body);
    } catch (const std::runtime_error&) {
        return 1;
    }
    return 0;
}

TEST(ThreadPool, EveryRangeOfEveryLoopRunsOnceAndOneExceptionReachesTheCaller) {
    struct Case {
        unsigned threads;
        std::chrono::microseconds awake;
    };
    for (const Case c : {Case{1, geomutil::ThreadPool::defaultAwake}, Case{2, geomutil::ThreadPool::defaultAwake},
                         Case{7, std::chrono::microseconds(0)}, Case{7, std::chrono::milliseconds(20)},
                         Case{16, geomutil::ThreadPool::defaultAwake}}) {
        const unsigned threads = c.threads;
        geomutil::ThreadPool pool(threads, c.awake);
        EXPECT_EQ(pool.size(), threads);
        for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(100), std::size_t(1000)}) {
            for (const bool throwing : {false, true, false}) {  // the pool still works after a failed loop
                std::vector<std::atomic<int>> runs(size);
                EXPECT_EQ(runOnce(pool, runs, throwing), throwing && size != 0 ? 1 : 0)
                    << threads << " threads awake " << c.awake.count() << " us, " << size << " calls";
                for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(runs[i].load(), 1) << "call " << i;
            }
        }
    }
}

TEST(ThreadPool, TwoCallersSharingAPoolTakeTurns) {
    geomutil::ThreadPool pool(4);
    std::vector<std::atomic<int>> a(5000), b(5000);
    std::thread other([&] {
        for (int round = 0; round < 50; ++round) runOnce(pool, a, false);
    });
    for (int round = 0; round < 50; ++round) runOnce(pool, b, false);
    other.join();
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(a[i].load() == 50 && b[i].load() == 50) << i;
}

TEST(ThreadPool, TheDestructorRemovesTheHookInstallCalledFor) {
    {
        geomutil::ThreadPool pool(3);
        pool.install();
        EXPECT_TRUE(geomutil::hasParallelFor());
        EXPECT_EQ(geomutil::parallelForMinimumElements(), geomutil::parallelMinimumElements);
        pool.install(4096);
        EXPECT_EQ(geomutil::parallelForMinimumElements(), 4096u);
    }
    EXPECT_FALSE(geomutil::hasParallelFor());
    EXPECT_EQ(geomutil::parallelForMinimumElements(), geomutil::parallelMinimumElements);
    {
        const geomutil::ThreadPool pool(3);  // not installed: the host's hook stays
        geomutil::setParallelFor(geomutil::threadParallelFor(2));
    }
    EXPECT_TRUE(geomutil::hasParallelFor());
    geomutil::setParallelFor({});
}

}  // namespace
