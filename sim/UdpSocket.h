// The software module's UDP socket and a wake-up for its wait, on each
// platform (posix/, win/): all the server needs of the system's sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// An IPv4 address and port, host byte order.
struct Peer {
    uint32_t address = 0;
    uint16_t port = 0;
};

class UdpSocket {
public:
    // Bound to the address and port (0: one the system chooses); raises
    // std::runtime_error, naming the address, the port and the system's
    // reason, when it cannot.
    UdpSocket(const std::string &address, uint16_t port);
    ~UdpSocket();
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    uint16_t port() const { return port_; }

    enum class Event { Datagram, Woken, Timeout };
    // Waits up to `ms` (-1: without end) for a datagram or a wake-up.
    Event wait(int ms);
    // The next datagram waiting, if any.
    std::optional<std::pair<std::string, Peer>> receive();
    void send(const std::string &bytes, const Peer &to);
    // Ends a wait at once; safe from a signal handler or another thread.
    void wake() const;

private:
    intptr_t socket_ = -1;
    intptr_t wake_[2] = {-1, -1};             // a pipe; on Windows one event in wake_[0]
    [[maybe_unused]] intptr_t readable_ = -1; // Windows: the socket's event; unused elsewhere
    uint16_t port_ = 0;
};

// The IPv4 address in dotted text; none when it is no such address.
std::optional<uint32_t> parseAddress(const std::string &text);

} // namespace sim
