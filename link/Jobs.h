// Parallel jobs: the work items handed out one at a time to a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace kx {

using Job = std::function<void(size_t index)>;

// Runs a job for every index below `count`, each index once, on up to
// `workers` threads; with one, in the calling thread. Every thread first
// makes its own job with makeJob (so that what it holds, as a driver
// instance, is its alone) and lets it go when no index is left. Returns
// when all are done.
void runJobs(size_t count, int workers, const std::function<Job()> &makeJob);

} // namespace kx
