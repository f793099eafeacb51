// QLAN.dll as a Windows host loads it: by full path from this program's
// folder, system folders only for what it imports, entry points found by
// their undecorated names and called through the contract's types
// (__stdcall on 32-bit). Helpers for the tests of the library.
#pragma once

#include "kx4860/DriverAbi.h"

#include <windows.h>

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

std::wstring besideThisProgram(const wchar_t *name);

// The library, loaded once for the whole run; null module when it failed,
// and the error in loadError.
HMODULE library();
extern DWORD loadError;
const Entries &qlan();

// The port of the simulator started as NAME by the sim fixtures
// (KX_SIM_PORT_NAME), or the plain one for an empty name; 0 when not set.
uint16_t simPort(const char *name = "");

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

// Milliseconds from the performance counter.
double nowMs();

// Runs `body` on a thread of its own. With a host window, the thread first
// makes a window of its own, as a program with a message loop has, and
// destroys it at the end; otherwise the thread owns no window at all.
void onThread(bool hostWindow, const std::function<void()> &body);
// The host window of the calling thread, made by onThread; null elsewhere.
HWND hostWindow();
// Messages the host window has handled, by message number.
int hostHandled(UINT message);

// The diagnostics windows a thread owns.
std::vector<HWND> monitorWindows(DWORD thread = GetCurrentThreadId());
// The text of a window or of the child control with this ID.
std::wstring text(HWND window);
std::wstring label(HWND monitor, int id);

// UTF-8 to UTF-16, for expected texts.
std::wstring wide(const std::string &text);

} // namespace qlantest
