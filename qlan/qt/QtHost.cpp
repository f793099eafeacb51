// The host on Linux: a program with a Qt application gets its events
// processed while an exchange waits, and on that application's thread a
// diagnostics window per instance; any other gets the plain host.
#include "Host.h"
#include "OknoDLL.h"
#include "UdpEndpoint.h"

#include <QApplication>
#include <QThread>
#include <algorithm>

namespace qlan {

namespace {

class QtHost final : public Host {
public:
    explicit QtHost(bool windows)
        : windows_(windows)
    {
    }
    void processEvents() override { QCoreApplication::processEvents(); }
    // Qt's own events cannot wake us, so they are processed at least every
    // millisecond; a datagram ends the wait at once.
    bool wait(const UdpEndpoint &endpoint, uint32_t ms) override
    {
        return endpoint.waitReadable(std::min<uint32_t>(ms, 1));
    }
    std::unique_ptr<Monitor> createMonitor(const TData &data) override
    {
        return windows_ ? std::make_unique<TForm1>(data) : nullptr;
    }

private:
    bool windows_;
};

} // namespace

Host &currentHost()
{
    static QtHost widgets(true);
    static QtHost events(false);
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return plainHost();
    return qobject_cast<const QApplication *>(application) ? widgets : events;
}

} // namespace qlan
