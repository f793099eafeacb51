// The UDP socket over POSIX sockets.
#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace qlan {

UdpEndpoint::~UdpEndpoint()
{
    if (socket_ >= 0)
        ::close(int(socket_));
}

bool UdpEndpoint::open()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only once bound, so a failed first open() leaves -1 and the destructor has nothing to
    // close.
    socket_ = fd;
    return true;
}

bool UdpEndpoint::send(Ipv4 address, uint16_t port, std::string_view bytes) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Ipv4 is in network byte order already; only the port needs converting.
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    const ssize_t sent =
        ::sendto(int(socket_), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    return sent == ssize_t(bytes.size());
}

bool UdpEndpoint::waitReadable(uint32_t timeoutMs) const
{
    pollfd entry{int(socket_), POLLIN, 0};
    // poll() takes a negative time as no limit: 3000000000 ms cast straight to int would become
    // -1294967296 and wait for ever, so the value is capped at 2147483647.
    return ::poll(&entry, 1, int(std::min<uint32_t>(timeoutMs, INT_MAX))) > 0 && (entry.revents & POLLIN);
}

std::optional<Datagram> UdpEndpoint::receive() const
{
    char buffer[kMaxDatagram];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // A longer datagram is cut to the buffer; the rest of it is dropped.
    const ssize_t size =
        ::recvfrom(int(socket_), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
    // With nothing waiting, the non-blocking socket gives -1 at once; a datagram of no bytes gives
    // 0 and is returned with empty bytes.
    if (size < 0)
        return std::nullopt;
    return Datagram{from.sin_addr.s_addr, std::string(buffer, size_t(size))};
}

std::optional<Ipv4> lookUpName(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type is named, or getaddrinfo() may list the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    // Copied out before the list that holds it is freed.
    const Ipv4 first = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return first;
}

} // namespace qlan
