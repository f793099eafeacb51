// A UDP socket bound to one of the PC's IPv4 addresses on a port the system
// chooses, allowed to send to broadcast addresses; and the wait for a
// datagram on any of several. One interface, a part per platform (posix/,
// win/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class BroadcastSocket {
public:
    BroadcastSocket() = default;
    ~BroadcastSocket();
    BroadcastSocket(BroadcastSocket &&other) noexcept;
    BroadcastSocket &operator=(BroadcastSocket &&other) noexcept;
    BroadcastSocket(const BroadcastSocket &) = delete;
    BroadcastSocket &operator=(const BroadcastSocket &) = delete;

    // Addresses in host byte order. false, with the system's words in
    // `error`, when it cannot be made.
    bool open(uint32_t local, std::string &error);
    bool send(uint32_t ip, uint16_t port, std::string_view bytes) const;

    struct Received {
        size_t socket = 0; // its index among those waited on
        uint32_t ip = 0;   // the sender
        uint16_t port = 0;
        std::string bytes;
    };

private:
    friend std::optional<Received> receiveAny(const std::vector<BroadcastSocket> &sockets, int timeoutMs);
    std::intptr_t handle_ = -1;
};

// A datagram waiting on any of the sockets, or one that comes within
// `timeoutMs`; none when none did.
std::optional<BroadcastSocket::Received> receiveAny(const std::vector<BroadcastSocket> &sockets, int timeoutMs);

} // namespace kx
