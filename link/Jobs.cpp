/*
 * Spreads the indexes over threads through one shared counter, so a slow job holds up only its own
 * thread while the others take the rest.
 */
#include "Jobs.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kx {

void runJobs(size_t count, int workers, const std::function<Job()> &makeJob)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        const Job job = makeJob();
        // Each fetch yields a different index. With 5 items and 2 threads the counter ends at 7,
        // one overshoot per thread.
        for (size_t index = next++; index < count; index = next++)
            job(index);
    };
    // 3 items with 8 workers give 3 threads; 0 or negative workers give 1.
    const size_t threads = std::min(count, size_t(std::max(workers, 1)));
    if (threads == 1) {
        work();
        return;
    }
    std::vector<std::thread> running;
    running.reserve(threads);
    for (size_t i = 0; i < threads; ++i) {
        try {
            running.emplace_back(work);
        } catch (const std::system_error &) {
            break; // the threads there are take every index
        }
    }
    if (running.empty())
        work();
    for (std::thread &thread : running)
        thread.join();
}

} // namespace kx
