// The parallel jobs: every index once, each worker's job its own.
#include "../support/Eventually.h"
#include "Jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using kx::Job;
using kx::runJobs;

TEST(Workers, EveryIndexOnceEachThreadWithItsOwnJob)
{
    struct Case {
        size_t count;
        int workers;
        size_t threads; // that make a job
    };
    for (const Case c : {Case{100, 8, 8}, Case{3, 32, 3}, Case{1, 4, 1}, Case{50, 1, 1}, Case{0, 4, 0}}) {
        std::vector<std::atomic<int>> done(c.count);
        std::mutex mutex;
        std::set<std::thread::id> makers;
        std::atomic<int> made{0};
        runJobs(c.count, c.workers, [&] {
            {
                std::lock_guard lock(mutex);
                makers.insert(std::this_thread::get_id());
            }
            ++made;
            // What a worker holds stays with it: a counter of its own.
            auto own = std::make_shared<int>(0);
            return Job([&, own](size_t index) {
                ++*own;
                ++done[index];
            });
        });
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(done[i], 1) << "index " << i << " of " << c.count;
        EXPECT_EQ(size_t(made), c.threads);
        EXPECT_EQ(makers.size(), c.threads) << "one job a thread";
    }
}

TEST(Workers, OneWorkerRunsInTheCallersThread)
{
    std::set<std::thread::id> seen;
    runJobs(5, 1, [&] { return Job([&](size_t) { seen.insert(std::this_thread::get_id()); }); });
    EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(Workers, SlowItemsSpreadOverTheWorkers)
{
    // Each of the first four items waits until all four are under way: with
    // fewer workers at work together, they would wait out their bound.
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    runJobs(8, 4, [&] {
        return Job([&](size_t index) {
            if (index >= 4)
                return;
            ++started;
            eventually([&] { return started == 4; });
            if (started == 4)
                ++met;
        });
    });
    EXPECT_EQ(met, 4);
}

} // namespace
