// The instance's IPv4 datagram socket, bound to any local address on a port
// the system chooses, and the lookup of the module host.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlan {

inline constexpr size_t kMaxDatagram = 2048; // bytes read of one datagram

struct Datagram {
    in_addr sender;
    std::string bytes;
};

class UdpEndpoint {
public:
    UdpEndpoint() = default;
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint &) = delete;
    UdpEndpoint &operator=(const UdpEndpoint &) = delete;

    bool open();
    bool send(in_addr address, uint16_t port, std::string_view bytes) const;
    // Waits at most timeoutMs for a datagram; true when one is waiting.
    bool waitReadable(int timeoutMs) const;
    // One waiting datagram, at most kMaxDatagram bytes of it; none when empty.
    std::optional<Datagram> receive() const;

private:
    int fd_ = -1;
};

// The system's lookup of a host name, IPv4 only.
std::optional<in_addr> lookUpName(const std::string &name);

// A dotted IPv4 address as it is; any other text is looked up with `lookUp`
// on a helper thread while idle() runs about every millisecond, so that the
// host's windows go on. None for a name that does not resolve, and for 0.0.0.0.
std::optional<in_addr> resolveHost(const std::string &host, const std::function<void()> &idle,
                                   std::optional<in_addr> (*lookUp)(const std::string &) = lookUpName);

} // namespace qlan
