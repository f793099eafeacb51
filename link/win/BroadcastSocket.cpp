// The broadcast socket over Winsock: one per interface, bound to its
// address, waited on together with select.
#include "BroadcastSocket.h"

#include "SystemError.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#include <utility>

namespace kx {

namespace {

constexpr size_t kMaxDatagram = 2048;
constexpr int kReceiveRoom = 1 << 20;

// Started once for the life of the process, as QLAN does it: the process's
// end cleans it up.
int winsockStart()
{
    static const int result = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return result;
}

SOCKET handle(std::intptr_t socket)
{
    return SOCKET(socket);
}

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
    if (handle(handle_) != INVALID_SOCKET)
        closesocket(handle(handle_));
}

BroadcastSocket::BroadcastSocket(BroadcastSocket &&other) noexcept
    : handle_(other.handle_)
{
    other.handle_ = std::intptr_t(INVALID_SOCKET);
}

BroadcastSocket &BroadcastSocket::operator=(BroadcastSocket &&other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

bool BroadcastSocket::open(uint32_t local, std::string &error)
{
    if (const int started = winsockStart(); started != 0) {
        error = systemErrorText(unsigned(started));
        return false;
    }
    // Not inherited by programs started meanwhile, which would keep the port.
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) { // before Windows 7 SP1
        s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
        if (s != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    if (s == INVALID_SOCKET) {
        error = systemErrorText(unsigned(WSAGetLastError()));
        return false;
    }
    // Room for the replies of a plant of many modules, which come at once;
    // the system may give less.
    const int room = kReceiveRoom;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&room), sizeof room);
    const BOOL on = TRUE;
    const sockaddr_in address = socketAddress(local, 0);
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on) != 0 ||
        bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        error = systemErrorText(unsigned(WSAGetLastError()));
        closesocket(s);
        return false;
    }
    // An ICMP "port unreachable" for an earlier send would otherwise end a
    // later receive with WSAECONNRESET.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    if (handle(handle_) != INVALID_SOCKET)
        closesocket(handle(handle_));
    handle_ = std::intptr_t(s);
    return true;
}

bool BroadcastSocket::send(uint32_t ip, uint16_t port, std::string_view bytes) const
{
    const sockaddr_in to = socketAddress(ip, port);
    return sendto(handle(handle_), bytes.data(), int(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&to),
                  sizeof to) == int(bytes.size());
}

std::optional<BroadcastSocket::Received> receiveAny(const std::vector<BroadcastSocket> &sockets, int timeoutMs)
{
    // select takes at most FD_SETSIZE (64) sockets; a PC has fewer addresses.
    fd_set readable;
    FD_ZERO(&readable);
    for (const BroadcastSocket &socket : sockets)
        FD_SET(handle(socket.handle_), &readable);
    if (readable.fd_count == 0)
        return std::nullopt;
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
        return std::nullopt;
    for (size_t i = 0; i < sockets.size(); ++i) {
        const SOCKET s = handle(sockets[i].handle_);
        if (!FD_ISSET(s, &readable))
            continue;
        char buffer[kMaxDatagram];
        sockaddr_in from{};
        int size = sizeof from;
        const int got = recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
        if (got < 0)
            continue; // a datagram longer than any reply, or nothing after all
        return BroadcastSocket::Received{i, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port),
                                         std::string(buffer, size_t(got))};
    }
    return std::nullopt;
}

} // namespace kx
