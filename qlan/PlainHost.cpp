/*
 * Provides the host without windows or events: its wait is the endpoint's own, and its null
 * monitor is why callers test for a window.
 */
#include "Host.h"
#include "UdpEndpoint.h"

namespace qlan {

namespace {

class PlainHost final : public Host {
public:
    void processEvents() override {}
    bool wait(const UdpEndpoint &endpoint, uint32_t ms) override { return endpoint.waitReadable(ms); }
    std::unique_ptr<Monitor> createMonitor(const TData &) override { return nullptr; }
};

} // namespace

Host &plainHost()
{
    // The object has no state, so one serves all instances.
    static PlainHost host;
    return host;
}

} // namespace qlan
