#include "UdpEndpoint.h"

#include <chrono>
#include <future>

namespace qlan {

std::optional<Ipv4> resolveHost(const std::string &host, const std::function<void()> &idle,
                                std::optional<Ipv4> (*lookUp)(const std::string &))
{
    std::optional<Ipv4> address = dottedAddress(host);
    if (!address) {
        auto lookup = std::async(std::launch::async, lookUp, host);
        while (lookup.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            idle();
        address = lookup.get();
    }
    if (!address || *address == 0) // 0.0.0.0 reaches no module
        return std::nullopt;
    return address;
}

} // namespace qlan
