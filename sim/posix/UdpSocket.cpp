/*
 * Carries datagrams over a non-blocking IPv4 socket, with a pipe beside it to break off the wait.
 * wait() polls both, and the caller then calls receive() until it gives nothing. The byte that
 * wake() writes is not read back, so a wake-up remains for later waits too. Addresses and ports
 * are in host order in Peer and change to network order only at the system calls.
 */
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

sockaddr_in toSockaddr(const Peer &peer)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(peer.port);
    at.sin_addr.s_addr = htonl(peer.address);
    return at;
}

} // namespace

std::optional<uint32_t> parseAddress(const std::string &text)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

UdpSocket::UdpSocket(const std::string &address, uint16_t port)
{
    const auto host = parseAddress(address);
    if (!host)
        throw std::runtime_error("not an IPv4 address: " + address);
    // Non-blocking, or the receive() after the last waiting datagram would hang.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot create a UDP socket: ") + std::strerror(errno));
    const sockaddr_in at = toSockaddr({*host, port});
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        // Kept first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw std::runtime_error("cannot bind to " + address + " port " + std::to_string(port) + ": " +
                                 std::strerror(error));
    }
    // Asks for the port really bound, which for port 0 only the system knows.
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    port_ = ntohs(local.sin_port);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot create a pipe");
    }
    // The destructor does not run when a constructor throws, which is why the failures above close
    // the socket themselves.
    socket_ = fd;
    wake_[0] = pipe[0];
    wake_[1] = pipe[1];
}

UdpSocket::~UdpSocket()
{
    ::close(int(socket_));
    ::close(int(wake_[0]));
    ::close(int(wake_[1]));
}

UdpSocket::Event UdpSocket::wait(int ms)
{
    pollfd entries[2] = {{int(socket_), POLLIN, 0}, {int(wake_[0]), POLLIN, 0}};
    // A signal makes poll() return -1, which counts as a timeout; the server's loop goes round and
    // then finds the byte in the pipe.
    const int ready = ::poll(entries, 2, ms);
    // The pipe is looked at first, so that a steady stream of datagrams cannot put off the end.
    if (ready > 0 && (entries[1].revents & POLLIN))
        return Event::Woken;
    if (ready > 0 && (entries[0].revents & POLLIN))
        return Event::Datagram;
    return Event::Timeout;
}

std::optional<std::pair<std::string, Peer>> UdpSocket::receive()
{
    char buffer[65536];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(int(socket_), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
    // Negative also when nothing is waiting. Zero is an empty datagram and is returned as an empty
    // string.
    if (n < 0)
        return std::nullopt;
    return std::pair{std::string(buffer, size_t(n)), Peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}};
}

void UdpSocket::send(const std::string &bytes, const Peer &to)
{
    const sockaddr_in at = toSockaddr(to);
    ::sendto(int(socket_), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&at), sizeof at);
}

void UdpSocket::wake() const
{
    const char byte = 1;
    if (::write(int(wake_[1]), &byte, 1) < 0) {
        // The pipe is full, so a wake-up is already waiting.
    }
}

} // namespace sim
