// QLAN_qt.so: the host of a program with a Qt application. Its events are
// processed while an exchange waits, and on that application's thread each
// instance gets a diagnostics window; any other thread gets the plain host.
#include "Host.h"
#include "OknoDLL.h"
#include "QtPlugin.h"
#include "UdpEndpoint.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <type_traits>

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

} // namespace qlan

// The plug-in's one entry point (qlan::QtPluginEntry).
extern "C" [[gnu::visibility("default")]] qlan::Host *QLAN_qt_host(const char *build)
{
    static qlan::QtHost widgets(true);
    static qlan::QtHost events(false);
    if (!build || std::strcmp(build, QLAN_BUILD) != 0)
        return nullptr;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    return qobject_cast<const QApplication *>(application) ? &widgets : &events;
}
static_assert(std::is_same_v<decltype(&QLAN_qt_host), qlan::QtPluginEntry>);
