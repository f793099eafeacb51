/*
 * Turns an endpoint into an open driver instance and puts its failures into words. The endpoint is
 * copied into a record, the record becomes an init block, and the instance built from that block
 * is owned by a Session or handed to a scan worker.
 */
#include "Session.h"

#include "InitBlock.h"
#include "Interrupt.h"
#include "Qxxx860.h"

#include <chrono>
#include <thread>

namespace cli {

kx::InitBlock initBlockFor(const Endpoint &endpoint, std::string &hostText)
{
    // The endpoint as the connection dialog leaves the record.
    kx::TData record;
    record.interfaceType = endpoint.type;
    record.comPort = uint8_t(endpoint.comPort); // 1-255, checked with the options
    record.isaBase = endpoint.isaBase;
    // For the other interfaces the record keeps its default UDP parameters.
    if (usesUdp(endpoint.type))
        kx::udpParameters(record, endpoint.type) = {endpoint.host, endpoint.port, endpoint.timeout};
    return kx::initBlockOf(record, hostText);
}

std::unique_ptr<kx::Instance> openInstance(const Endpoint &endpoint)
{
    std::string host;
    const kx::InitBlock block = initBlockFor(endpoint, host);
    return std::make_unique<kx::Instance>(endpoint.type, block, endpoint.baudIndex, std::move(host));
}

std::string endpointPlace(const Endpoint &e)
{
    if (usesUdp(e.type))
        return endpointLabel(e);
    return "address " + std::to_string(e.address) + " (" + std::string(interfaceName(e.type)) + ")";
}

std::string failedStepText(const Endpoint &endpoint, kx::Instance::Step step)
{
    switch (step) {
    case kx::Instance::Step::Open:
        return "opening the connection to " + endpointPlace(endpoint);
    case kx::Instance::Step::Line:
        return "setting up the line at " + std::to_string(kx::BaudFromIndex(endpoint.baudIndex)) + " Bd";
    // No failed step gives an empty text, so a caller adding ": " tests for None first, as the
    // scans do.
    case kx::Instance::Step::None:
        break;
    }
    return {};
}

Session::Session(const Endpoint &endpoint, int pauseMs)
    : endpoint_(endpoint)
    , pauseMs_(pauseMs)
    , instance_(openInstance(endpoint))
{
}

std::function<void()> pauseOf(int pauseMs)
{
    // The number is captured by value, so the function may outlive its maker; 0 returns without
    // sleeping.
    return [pauseMs] {
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    };
}

Session::~Session()
{
    // Releasing the pointer skips the instance's destructor, so its memory is deliberately never
    // freed.
    if (leftOpen_)
        (void)instance_.release();
}

void Session::pause() const
{
    interrupt::pauseFor(std::chrono::milliseconds(pauseMs_));
}

void Session::settle() const
{
    pauseOf(pauseMs_)();
}

kx::Hooks Session::hooks() const
{
    kx::Hooks hooks;
    // The hook holds this session's pointer and must not be called after the session is gone.
    hooks.pause = [this] { pause(); };
    return hooks;
}

} // namespace cli
