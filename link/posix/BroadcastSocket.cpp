/*
 * Sends and receives IPv4 datagrams through non-owning-free descriptors held one per socket
 * object. open() binds a socket to a local address, send() passes one datagram on, and receiveAny
 * waits on several sockets at once and returns a single datagram with the index of its socket.
 * Addresses and ports are in host byte order outside and are converted here.
 */
#include "BroadcastSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr size_t kMaxDatagram = 2048;
constexpr int kReceiveRoom = 1 << 20;

sockaddr_in socketAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}

} // namespace

BroadcastSocket::~BroadcastSocket()
{
    if (handle_ >= 0)
        ::close(int(handle_));
}

BroadcastSocket::BroadcastSocket(BroadcastSocket &&other) noexcept
    : handle_(other.handle_)
{
    // -1 marks an object without a socket, so the descriptor is closed once, by its new owner.
    other.handle_ = -1;
}

BroadcastSocket &BroadcastSocket::operator=(BroadcastSocket &&other) noexcept
{
    // The descriptor held here so far goes to `other`, whose destructor closes it.
    std::swap(handle_, other.handle_);
    return *this;
}

bool BroadcastSocket::open(uint32_t local, std::string &error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int on = 1;
    const sockaddr_in address = socketAddress(local, 0);
    // Room for the replies of a plant of many modules, which come at once;
    // the system may give less.
    const int room = kReceiveRoom;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    // Without SO_BROADCAST the system refuses to send to a broadcast address. Port 0 in the bind
    // lets it choose a free port, to which replies then come.
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Read before close(), which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The earlier socket goes only now that the new one is ready; a failed open() leaves it in
    // use.
    if (handle_ >= 0)
        ::close(int(handle_));
    handle_ = fd;
    return true;
}

bool BroadcastSocket::send(uint32_t ip, uint16_t port, std::string_view bytes) const
{
    const sockaddr_in to = socketAddress(ip, port);
    return ::sendto(int(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                    sizeof to) == ssize_t(bytes.size());
}

std::optional<BroadcastSocket::Received> receiveAny(const std::vector<BroadcastSocket> &sockets, int timeoutMs)
{
    std::vector<pollfd> fds;
    for (const BroadcastSocket &socket : sockets)
        fds.push_back({int(socket.handle_), POLLIN, 0});
    // 0 is a time-out, a negative result an error or an interrupting signal; all give none.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return std::nullopt;
    // The first readable socket in order wins; datagrams on the others stay queued for the next
    // call.
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN))
            continue;
        char buffer[kMaxDatagram];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        // poll may report a datagram that is then dropped, so the read must not block.
        const ssize_t got =
            ::recvfrom(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &size);
        if (got < 0)
            continue; // an ICMP error of an earlier send, or nothing after all
        return BroadcastSocket::Received{i, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port),
                                         std::string(buffer, size_t(got))};
    }
    return std::nullopt;
}

} // namespace kx
