// kx::discover on a plant of many software modules at address 1
// (scripts/bench-discovery.sh runs it inside tests/support/netns-plant.sh
// --modules N; it refuses to run anywhere else):
//  1. one module address: the wall time against the time-out alone, the
//     floor when every module answers within it;
//  2. the module addresses 0-255: against the spacing's floor, the spacing
//     between two addresses and the time-out after the last.
//  3. the same range without spacing or time-out: what the sends alone cost
//     on this plant, where the system hands each broadcast to every
//     module's namespace on the sender's time.
// Medians over the rounds, with the finds of each; printed, not checked.
// Run: discovery_bench [rounds] [modules]   (7 and 64 by default)
#include "Discovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Round {
    double ms = 0;
    size_t found = 0;
    size_t callbacks = 0;
};

Round discoverOnce(const kx::DiscoveryPlan &plan)
{
    Round round;
    kx::DiscoveryControl control;
    control.found = [&](const kx::Find &) { ++round.callbacks; };
    const auto start = Clock::now();
    const kx::DiscoverySummary summary = kx::discover(plan, control);
    round.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    round.found = summary.found;
    if (summary.problem != kx::DiscoverySummary::Problem::None)
        std::fprintf(stderr, "discovery failed: %s\n", summary.detail.c_str());
    return round;
}

// Medians of `rounds` discoveries; the fewest finds of any round.
void measure(const char *what, const kx::DiscoveryPlan &plan, double floorMs, int rounds, size_t modules)
{
    std::vector<double> times;
    size_t fewest = SIZE_MAX;
    size_t most = 0;
    for (int i = 0; i < rounds; ++i) {
        const Round round = discoverOnce(plan);
        times.push_back(round.ms);
        fewest = std::min(fewest, round.found);
        most = std::max(most, round.callbacks);
    }
    const double ms = median(times);
    std::printf("%-40s %8.1f ms", what, ms);
    if (floorMs > 0)
        std::printf("  floor %7.1f ms  ratio %.3f", floorMs, ms / floorMs);
    std::printf("  found %zu (callbacks at most %zu) of %zu\n", fewest, most, modules);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("KX_PLANT")) {
        std::fprintf(stderr, "discovery_bench broadcasts: run it through scripts/bench-discovery.sh, inside "
                             "tests/support/netns-plant.sh, never on a real network\n");
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const size_t modules = argc > 2 ? size_t(std::max(1, std::atoi(argv[2]))) : 64;

    kx::DiscoveryPlan one; // address 1, the defaults' time-out and spacing
    std::printf("%d rounds, %zu modules at address 1, time-out %d ms, spacing %d ms\n", rounds, modules, one.timeoutMs,
                one.spacingMs);
    measure("one address, against the time-out", one, one.timeoutMs, rounds, modules);

    kx::DiscoveryPlan range = one;
    range.first = 0;
    range.last = 255;
    // The spacing between two of the 256 addresses, the time-out after the last.
    const double floorMs = 255.0 * range.spacingMs + range.timeoutMs;
    measure("addresses 0-255, against the spacing", range, floorMs, rounds, modules);
    kx::DiscoveryPlan sends = range;
    sends.spacingMs = 0;
    sends.timeoutMs = 0;
    measure("addresses 0-255, no spacing or time-out", sends, 0, rounds, modules);
    return 0;
}
