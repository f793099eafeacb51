/*
 * Sends and receives UDP datagrams over one non-blocking IPv4 socket and turns a host text into an
 * address. open() must succeed first; send() then takes an address such as resolveHost() gives,
 * waitReadable() does the waiting, and receive() takes one datagram without blocking. The
 * descriptor is the state these methods share. A name is looked up on a helper thread, so that the
 * caller can keep running idle() meanwhile.
 */
#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace qlan {

UdpEndpoint::~UdpEndpoint()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool UdpEndpoint::open()
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd_);
        // The destructor closes an fd_ of 0 or more; the old number left here would be closed a
        // second time, by then perhaps as another file's.
        fd_ = -1;
        return false;
    }
    return true;
}

bool UdpEndpoint::send(in_addr address, uint16_t port, std::string_view bytes) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(port);
    const ssize_t sent =
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    return sent == ssize_t(bytes.size());
}

bool UdpEndpoint::waitReadable(int timeoutMs) const
{
    pollfd entry{fd_, POLLIN, 0};
    // A signal also ends poll(), with -1, so false does not prove that the time has passed.
    return ::poll(&entry, 1, timeoutMs) > 0 && (entry.revents & POLLIN);
}

std::optional<Datagram> UdpEndpoint::receive() const
{
    char buffer[kMaxDatagram];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // A longer datagram is cut to the buffer; the rest of it is dropped.
    const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
    if (size < 0)
        return std::nullopt;
    return Datagram{from.sin_addr, std::string(buffer, size_t(size))};
}

std::optional<in_addr> lookUpName(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const in_addr first = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return first;
}

std::optional<in_addr> resolveHost(const std::string &host, const std::function<void()> &idle,
                                   std::optional<in_addr> (*lookUp)(const std::string &))
{
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        // std::launch::async is needed: a deferred lookup would never report ready, and the loop
        // below would not end.
        auto lookup = std::async(std::launch::async, lookUp, host);
        while (lookup.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            idle();
        const auto found = lookup.get();
        if (!found)
            return std::nullopt;
        address = *found;
    }
    if (address.s_addr == htonl(INADDR_ANY))
        return std::nullopt;
    return address;
}

} // namespace qlan
