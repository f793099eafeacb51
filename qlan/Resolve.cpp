#include "UdpEndpoint.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace qlan {

bool digitsAndDotsOnly(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::optional<Ipv4> dottedAddress(const std::string &text)
{
    uint8_t bytes[4] = {};
    size_t pos = 0;
    for (size_t part = 0; part < 4; ++part) {
        if (part > 0 && (pos >= text.size() || text[pos++] != '.'))
            return std::nullopt;
        const size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + unsigned(text[pos++] - '0');
        const size_t digits = pos - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        bytes[part] = uint8_t(value);
    }
    if (pos != text.size())
        return std::nullopt;
    // Network byte order: the first number first in memory.
    Ipv4 address = 0;
    std::copy_n(bytes, 4, reinterpret_cast<uint8_t *>(&address));
    return address;
}

std::optional<Ipv4> resolveHost(const std::string &host, const std::function<void()> &idle,
                                std::optional<Ipv4> (*lookUp)(const std::string &))
{
    std::optional<Ipv4> address;
    // Digits and dots are an address or nothing: a name service asked for
    // "127.0.0.999" would send the question out of the machine.
    if (digitsAndDotsOnly(host)) {
        address = dottedAddress(host);
    } else {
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
