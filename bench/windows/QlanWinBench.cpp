// QLAN.dll's QLAN_Send against kx4860-sim on loopback, next to a bare
// Winsock request and reply of the same 28 bytes: the floor under wine on
// this machine. The two alternate round trip by round trip, so that both
// meet the same state of the machine; each median is over its own round
// trips. Once from a thread that owns a window (messages processed while
// waiting, the hidden diagnostics window refreshed) and once from one that
// owns none. Prints, asserts nothing.
// Run: scripts/bench-windows.sh [win64|win32] [round trips]
#include "WinBench.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using bench::BareClient;
using bench::median;
using bench::nowUs;

const qlan::RequestBytes kRequest = {1, 102, 0, 0, 63, 63, 0, 0};

struct Result {
    double qlan = 0;
    double bare = 0;
    int failures = 0;
};

Result measure(HMODULE library, uint16_t port, int rounds)
{
    const auto init = reinterpret_cast<KxInitBlockFn>(reinterpret_cast<void *>(GetProcAddress(library, "QLAN_Init")));
    const auto send = reinterpret_cast<KxSendFn>(reinterpret_cast<void *>(GetProcAddress(library, "QLAN_Send")));
    const auto done = reinterpret_cast<KxDoneFn>(reinterpret_cast<void *>(GetProcAddress(library, "QLAN_Done")));
    Result result;
    static const char host[] = "127.0.0.1";
    intptr_t block[KX_INIT_BLOCK_SIZE] = {reinterpret_cast<intptr_t>(host), port, 1000};
    KxHandle handle = 0;
    if (!init || !send || !done || init(&handle, block) != kx4860::kOk) {
        result.failures = rounds;
        return result;
    }
    BareClient bare(port, kRequest);
    int32_t request[KX_ARRAY_SIZE] = {};
    std::copy(kRequest.begin(), kRequest.end(), request);
    int32_t response[KX_ARRAY_SIZE];
    int32_t status = 0, code = 0;
    std::vector<double> qlanTimes, bareTimes;
    for (int i = 0; i < rounds + 100; ++i) {
        const bool warm = i >= 100;
        double start = nowUs();
        const bool sent = send(handle, request, response, &status, &code) == kx4860::kOk && code == kx4860::kOk;
        if (warm)
            qlanTimes.push_back(nowUs() - start);
        start = nowUs();
        const bool answered = bare.roundTrip();
        if (warm)
            bareTimes.push_back(nowUs() - start);
        result.failures += warm && !(sent && answered);
    }
    done(&handle);
    result.qlan = median(qlanTimes);
    result.bare = median(bareTimes);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const char *portText = std::getenv("KX_SIM_PORT");
    const int port = portText ? std::atoi(portText) : 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "qlan_win_bench: no KX_SIM_PORT; run it through scripts/bench-windows.sh\n");
        return 2;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const HMODULE library = LoadLibraryExW((bench::thisFolder() + L"QLAN.dll").c_str(), nullptr,
                                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) {
        std::fprintf(stderr, "qlan_win_bench: QLAN.dll did not load, error %lu\n", GetLastError());
        return 1;
    }

    std::printf("%d round trips of 28 bytes each way, %d-bit, medians:\n", rounds, int(sizeof(void *) * 8));
    for (const bool windowed : {true, false}) {
        Result result;
        std::thread thread([&] {
            // A window of its own makes the thread a host with a message loop.
            HWND window = windowed ? CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                                     nullptr, GetModuleHandleW(nullptr), nullptr)
                                   : nullptr;
            result = measure(library, uint16_t(port), rounds);
            if (window)
                DestroyWindow(window);
        });
        thread.join();
        std::printf("  %-26s QLAN_Send %8.1f us   bare Winsock %8.1f us   ratio %.2f%s\n",
                    windowed ? "thread with a window:" : "thread without a window:", result.qlan, result.bare,
                    result.bare > 0 ? result.qlan / result.bare : 0.0,
                    result.failures ? "   (some round trips failed)" : "");
    }
    FreeLibrary(library);
    WSACleanup();
    return 0;
}
