// One QLAN_Send against the software module on loopback, next to a bare
// UDP request and reply of the same 28 bytes: the floor on this machine.
// The two alternate round trip by round trip, so that both meet the same
// state of the machine; each median is over its own round trips.
// Run: build/default/bin/qlan_bench
#include "BareClient.h"
#include "Framing.h"
#include "QLAN.h"
#include "Server.h"
#include "kx4860/ResultCodes.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

sim::Server *module = nullptr;
double qlanMedian = 0;
double bareMedian = 0;

const qlan::RequestBytes kRequest = {1, 102, 0, 0, 63, 63, 0, 0};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double microseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

class QlanClient {
public:
    QlanClient()
    {
        intptr_t init[KX_INIT_BLOCK_SIZE] = {reinterpret_cast<intptr_t>(host_.c_str()), module->port(), 1000};
        ok_ = QLAN_Init(&handle_, init) == kx4860::kOk;
        std::copy(kRequest.begin(), kRequest.end(), request_);
    }
    ~QlanClient() { QLAN_Done(&handle_); }

    bool roundTrip()
    {
        int32_t status = 0, result = -1;
        return ok_ && QLAN_Send(handle_, request_, response_, &status, &result) == kx4860::kOk && result == kx4860::kOk;
    }

private:
    std::string host_ = "127.0.0.1";
    KxHandle handle_ = 0;
    bool ok_ = false;
    int32_t request_[KX_ARRAY_SIZE] = {};
    int32_t response_[KX_ARRAY_SIZE] = {};
};

void roundTrips(benchmark::State &state)
{
    BareClient bare(module->port(), kRequest);
    QlanClient qlan;
    std::vector<double> bareSamples, qlanSamples;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!bare.roundTrip()) {
            state.SkipWithError("bare UDP: no reply");
            break;
        }
        bareSamples.push_back(microseconds(start));
        start = Clock::now();
        if (!qlan.roundTrip()) {
            state.SkipWithError("QLAN_Send failed");
            break;
        }
        qlanSamples.push_back(microseconds(start));
    }
    bareMedian = median(bareSamples);
    qlanMedian = median(qlanSamples);
    state.counters["bare_median_us"] = bareMedian;
    state.counters["qlan_median_us"] = qlanMedian;
    state.counters["ratio"] = bareMedian > 0 ? qlanMedian / bareMedian : 0;
}

BENCHMARK(roundTrips)->MinTime(3.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The program's own kind of host: a Qt application whose events QLAN
    // processes while it waits, and a hidden diagnostics window to refresh.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sim::Server server("127.0.0.1", 0);
    server.start();
    module = &server;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bareMedian > 0)
        std::printf("median round trip: QLAN_Send %.1f us, bare UDP %.1f us, ratio %.2f (target 1.5 at most)\n",
                    qlanMedian, bareMedian, qlanMedian / bareMedian);
    return 0;
}
