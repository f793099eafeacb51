// The instance's IPv4 datagram socket, bound to any local address on a port
// the system chooses, and the lookup of the module host. One interface, an
// implementation per platform (posix/, win/); the reading of a host text is
// the core's (Resolve.cpp), the same on both.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlan {

// An IPv4 address in network byte order.
using Ipv4 = uint32_t;

inline constexpr size_t kMaxDatagram = 2048; // bytes read of one datagram

struct Datagram {
    Ipv4 sender;
    std::string bytes;
};

class UdpEndpoint {
public:
    UdpEndpoint() = default;
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint &) = delete;
    UdpEndpoint &operator=(const UdpEndpoint &) = delete;

    bool open();
    bool send(Ipv4 address, uint16_t port, std::string_view bytes) const;
    // Waits at most timeoutMs for a datagram; true when one is waiting.
    bool waitReadable(uint32_t timeoutMs) const;
    // One waiting datagram, at most kMaxDatagram bytes of it; none when empty.
    std::optional<Datagram> receive() const;

    // The socket, and on Windows the event it signals, for a host's wait.
    std::intptr_t socket() const { return socket_; }
    void *event() const { return event_; }

private:
    std::intptr_t socket_ = -1;
    void *event_ = nullptr;
};

// The system's lookup of a host name, IPv4 only.
std::optional<Ipv4> lookUpName(const std::string &name);

// A.B.C.D, each number 0-255 without a leading zero; none for any other text.
std::optional<Ipv4> dottedAddress(const std::string &text);

// A text of digits and dots only (the empty one too): an address or
// invalid, never a name to look up.
bool digitsAndDotsOnly(const std::string &text);

// A text of digits and dots as dottedAddress() reads it, without a lookup;
// any other text is looked up with `lookUp` on a helper thread while idle()
// runs about every millisecond, so that the host's windows go on. None for
// an invalid address, a name that does not resolve, and 0.0.0.0.
std::optional<Ipv4> resolveHost(const std::string &host, const std::function<void()> &idle,
                                std::optional<Ipv4> (*lookUp)(const std::string &) = lookUpName);

} // namespace qlan
