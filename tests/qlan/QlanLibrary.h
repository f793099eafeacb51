// QLAN as a host program loads it: by full path from this program's folder
// through the system's loader, its entry points found by their undecorated
// names and called through the contract's types (__stdcall on 32-bit
// Windows). What the contract and exchange tests need of it, written once;
// tests/qlan/posix/QlanLibrary.cpp (dlopen, simulators in this process) and
// tests/windows/qlan/QlanDll.cpp (LoadLibraryExW, the simulators the ctest
// fixtures start) load it.
#pragma once

#include "kx4860/DriverAbi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace qlantest {

// The contract's init block: on 32-bit Windows exactly int32_t[16].
using Block = std::array<intptr_t, KX_INIT_BLOCK_SIZE>;
using Codes = std::array<int32_t, KX_ARRAY_SIZE>;

struct Entries {
    KxVersionFn version = nullptr;
    KxInitBlockFn init = nullptr;
    KxSetConfigFn setConfig = nullptr;
    KxGetConfigFn getConfig = nullptr;
    KxSendFn send = nullptr;
    KxDoneFn done = nullptr;
    KxErrorFn error = nullptr;
};

// The library, loaded once for the whole run: whether it loaded, why not,
// and an exported symbol by its exact name (null when there is none).
bool loaded();
std::string loadError();
void *symbol(const char *name);
const Entries &qlan();

// The port of the simulator named NAME (the plain one for an empty name) on
// 127.0.0.1, the names and faults of tests/windows/CMakeLists.txt's
// qlan_sims; 0 when there is none.
uint16_t simPort(const char *name = "");

// The threads a host calls from: one that owns no window, and, where the
// library processes a host's messages while it waits (Windows), one that
// owns a window of the host's.
enum class HostKind { Console, Window };
std::vector<HostKind> hostKinds();
std::string hostName(HostKind kind);
// Runs `body` on a new thread of that kind.
void onHostThread(HostKind kind, const std::function<void()> &body);

// UTF-8 text in Windows-1250 as the system converts it (not the library's
// own table); "(not in Windows-1250)" when it cannot.
std::string windows1250(const std::string &utf8);

// Milliseconds from a steady clock.
double nowMs();

// An instance for a module on 127.0.0.1 (or another host text).
struct Instance {
    explicit Instance(uint16_t port, intptr_t replyTimeout = 100, intptr_t flags = 0, std::string host = "127.0.0.1");
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    struct Outcome {
        int32_t own;
        int32_t status;
        int32_t result;
        Codes response;
        double ms; // the call's duration
    };
    // One exchange; the out-values start as junk so that every write shows.
    Outcome send(std::initializer_list<int32_t> entries);

    std::string hostText;
    Block block{};
    KxHandle handle = 0;
    int32_t initResult = -1;
};

} // namespace qlantest
