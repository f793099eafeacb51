#include "Session.h"

#include "Interrupt.h"
#include "Qxxx860.h"
#include "kx4860/Cp1250.h"

#include <chrono>
#include <thread>

namespace cli {

kx::InitBlock initBlockFor(const Endpoint &endpoint, std::string &hostText)
{
    kx::InitBlock block{};
    const kx::InterfaceType *row = kx::interfaceType(endpoint.type);
    if (!row)
        return block;
    switch (row->initShape) {
    case kx::InitShape::Value:
        block[0] = endpoint.type == kx::kComPort ? endpoint.comPort : endpoint.isaBase;
        break;
    case kx::InitShape::None:
        break;
    case kx::InitShape::Block:
        hostText = kx4860::cp1250::fromUtf8(endpoint.host);
        block[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(hostText.c_str());
        block[KX_INIT_PORT] = endpoint.port;
        block[KX_INIT_TIMEOUT] = endpoint.timeout;
        break;
    }
    return block;
}

std::unique_ptr<kx::Instance> openInstance(const Endpoint &endpoint)
{
    std::string host;
    const kx::InitBlock block = initBlockFor(endpoint, host);
    std::string place = usesUdp(endpoint.type) ? endpoint.host + ":" + std::to_string(endpoint.port) : "";
    return std::make_unique<kx::Instance>(endpoint.type, block, endpoint.baudIndex, std::move(host), std::move(place));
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
    return [pauseMs] {
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    };
}

Session::~Session()
{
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
    hooks.pause = [this] { pause(); };
    return hooks;
}

} // namespace cli
