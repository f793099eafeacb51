// The UDP socket over Winsock. The socket signals an event when a datagram
// arrives, so that a host can wait for it and for window messages at once.
#include "UdpEndpoint.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#include <algorithm>

namespace qlan {

namespace {

// Winsock counts its users. Started once for the life of the process: it
// may not be cleaned up from DllMain, and the process's end cleans it up.
bool winsockStarted()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET handle(std::intptr_t socket)
{
    return SOCKET(socket);
}

} // namespace

UdpEndpoint::~UdpEndpoint()
{
    if (handle(socket_) != INVALID_SOCKET)
        closesocket(handle(socket_));
    if (event_)
        CloseHandle(event_);
}

bool UdpEndpoint::open()
{
    if (!winsockStarted())
        return false;
    // Not inherited by programs the host starts, which would keep the port.
    // Windows before 7 SP1 does not know the flag: there the handle is
    // marked afterwards.
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
        if (s != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    // Set by a datagram that arrives after a read, and at once by a read
    // that leaves one behind. Auto-reset: the wait that ends on it clears it,
    // so nothing but a wait touches it. At worst a wait ends for a datagram
    // already read, and the read that follows finds none.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // WSAEventSelect also makes the socket non-blocking.
    if (bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 || !event ||
        WSAEventSelect(s, event, FD_READ) != 0) {
        closesocket(s);
        if (event)
            CloseHandle(event);
        return false;
    }
    // An ICMP "port unreachable" for an earlier send would otherwise end a
    // later receive with WSAECONNRESET; receive() skips it all the same.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    socket_ = std::intptr_t(s);
    event_ = event;
    return true;
}

bool UdpEndpoint::send(Ipv4 address, uint16_t port, std::string_view bytes) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    const int sent =
        sendto(handle(socket_), bytes.data(), int(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    return sent == int(bytes.size());
}

bool UdpEndpoint::waitReadable(uint32_t timeoutMs) const
{
    return WaitForSingleObject(event_, std::min<DWORD>(timeoutMs, INFINITE - 1)) == WAIT_OBJECT_0;
}

std::optional<Datagram> UdpEndpoint::receive() const
{
    char buffer[kMaxDatagram];
    for (;;) {
        sockaddr_in from{};
        int fromSize = sizeof from;
        const int size =
            recvfrom(handle(socket_), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size >= 0)
            return Datagram{from.sin_addr.s_addr, std::string(buffer, size_t(size))};
        switch (WSAGetLastError()) {
        case WSAEMSGSIZE: // a longer datagram, cut to the buffer and the rest dropped
            return Datagram{from.sin_addr.s_addr, std::string(buffer, sizeof buffer)};
        case WSAECONNRESET: // reports about earlier sends, not datagrams
        case WSAENETRESET:
            continue;
        default: // WSAEWOULDBLOCK: nothing waits
            return std::nullopt;
        }
    }
}

std::optional<Ipv4> lookUpName(const std::string &name)
{
    if (!winsockStarted())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const Ipv4 first = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return first;
}

} // namespace qlan
