// The host on Windows. A thread that owns a window runs a message loop for
// it: an instance made there gets the diagnostics window, and that thread's
// messages are processed while an exchange waits. Any other thread (a
// console program, a worker thread) gets the plain host: a window there
// would never see its messages, and other programs' broadcasts would hang
// on it.
#include "Host.h"
#include "OknoDLL.h"
#include "UdpEndpoint.h"

#include <windows.h>

#include <algorithm>

namespace qlan {

namespace {

// Messages left in the calling thread's queue on purpose: a WM_QUIT for the
// host's own loop, or more than one round takes. While there are, a wait
// wakes for new ones only, or it would not wait at all.
thread_local bool leftInQueue = false;

class Win32Host final : public Host {
public:
    void processEvents() override
    {
        MSG message;
        // Bounded, as a window that never validates its WM_PAINT would
        // keep the queue busy for ever.
        for (int i = 0; i < kMaxMessages; ++i) {
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
                leftInQueue = false;
                return;
            }
            // WM_QUIT is left where it is, for the host's own loop.
            if (message.message == WM_QUIT)
                break;
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        leftInQueue = true;
    }

    // Ends at once on a datagram, or on a message for the thread (one
    // already waiting too), which the exchange then lets through
    // processEvents().
    bool wait(const UdpEndpoint &endpoint, uint32_t ms) override
    {
        HANDLE event = endpoint.event();
        return MsgWaitForMultipleObjectsEx(1, &event, std::min<DWORD>(ms, INFINITE - 1), QS_ALLINPUT,
                                           leftInQueue ? 0 : MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
    }

    std::unique_ptr<Monitor> createMonitor(const TData &data) override
    {
        auto window = std::make_unique<TForm1>(data);
        return window->handle() ? std::move(window) : nullptr;
    }

private:
    static constexpr int kMaxMessages = 1000;
};

BOOL CALLBACK noteWindow(HWND, LPARAM found)
{
    *reinterpret_cast<bool *>(found) = true;
    return FALSE;
}

bool ownsWindow()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), noteWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

Host &currentHost()
{
    static Win32Host windows;
    return ownsWindow() ? windows : plainHost();
}

} // namespace qlan
