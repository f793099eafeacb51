// What QLAN needs of the program it runs in: its events processed while an
// exchange waits, a wait that ends when a datagram arrives, and the
// diagnostics window. A host without windows is part of the core; the
// platforms add theirs (on Linux qt/, a plug-in that only a program running
// Qt loads; win/ on Windows).
#pragma once

#include <cstdint>
#include <memory>

namespace qlan {

struct TData;
class UdpEndpoint;

// The diagnostics window of an instance.
class Monitor {
public:
    virtual ~Monitor() = default;
    // Every value from the record, the version apart.
    virtual void refresh() = 0;
    // What QLAN_SetConfig is about to store.
    virtual void showSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions) = 0;
    virtual void showWindow() = 0;
    // The platform's own window: a QWidget on Linux, an HWND on Windows.
    virtual void *nativeWindow() = 0;
};

class Host {
public:
    virtual ~Host() = default;
    // Lets the calling thread's pending events and window messages run.
    virtual void processEvents() = 0;
    // Waits until a datagram waits at the endpoint (true), or the host has
    // events to process, or `ms` have passed (false).
    virtual bool wait(const UdpEndpoint &endpoint, uint32_t ms) = 0;
    // The instance's window; none where the host shows no windows.
    virtual std::unique_ptr<Monitor> createMonitor(const TData &data) = 0;
};

// No windows and no events: waits on the socket alone. For programs without
// a window system, and for any thread but a window system's.
Host &plainHost();

// The host of the calling thread, as the platform sees it.
Host &currentHost();

} // namespace qlan
