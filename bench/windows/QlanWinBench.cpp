// QLAN.dll's QLAN_Send against kx4860-sim on loopback, next to a bare
// Winsock request and reply of the same 28 bytes: the floor under wine on
// this machine. The two alternate round trip by round trip, so that both
// meet the same state of the machine; each median is over its own round
// trips. Once from a thread that owns a window (messages processed while
// waiting, the hidden diagnostics window refreshed) and once from one that
// owns none. Prints, asserts nothing.
// Run: scripts/bench-windows.sh [win64|win32] [round trips]
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Framing.h"
#include "UdpEndpoint.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const qlan::RequestBytes kRequest = {1, 102, 0, 0, 63, 63, 0, 0};

double nowUs()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1e6 / frequency;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::wstring besideThisProgram(const wchar_t *name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return {};
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// A connected UDP socket that sends the request and waits for the reply.
class BareClient {
public:
    explicit BareClient(uint16_t port)
        : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
        , datagram_(qlan::requestDatagram(kRequest))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(socket_, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ~BareClient() { closesocket(socket_); }

    bool roundTrip() const
    {
        char reply[qlan::kMaxDatagram];
        send(socket_, datagram_.data(), int(datagram_.size()), 0);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval limit{1, 0};
        return select(0, &readable, nullptr, nullptr, &limit) == 1 && recv(socket_, reply, sizeof reply, 0) > 0;
    }

private:
    SOCKET socket_;
    std::string datagram_;
};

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
    BareClient bare(port);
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
    const HMODULE library = LoadLibraryExW(besideThisProgram(L"QLAN.dll").c_str(), nullptr,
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
