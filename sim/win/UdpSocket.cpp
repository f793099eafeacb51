/*
 * Carries datagrams over Winsock, with two events in place of polled descriptors: one that Winsock
 * sets when there is something to read, one that wake() sets. wait() sleeps on both and tells
 * which came, and the caller then calls receive() until it gives nothing. The handles are kept as
 * plain integers and cast back at each use.
 */
#include "UdpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace sim {

namespace {

// Winsock for as long as the program runs, started with the first socket.
void startWinsock()
{
    // Run once, by the first caller, even with several threads. The result is kept: after a
    // failure each later call throws as well, without another try.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("cannot start Winsock");
}

sockaddr_in toSockaddr(const Peer &peer)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(peer.port);
    at.sin_addr.s_addr = htonl(peer.address);
    return at;
}

std::string systemText(int code)
{
    char *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer passed as a buffer, hence the odd cast and the LocalFree() below. On failure the
    // pointer stays null and the bare code is reported.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   DWORD(code), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = text ? text : "error " + std::to_string(code);
    LocalFree(text);
    // System messages end in a line break, which would split the one-line error.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

SOCKET handle(intptr_t socket)
{
    return SOCKET(socket);
}

} // namespace

std::optional<uint32_t> parseAddress(const std::string &text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

UdpSocket::UdpSocket(const std::string &address, uint16_t port)
{
    // Has to be first: inet_pton() in parseAddress() is a Winsock call too.
    startWinsock();
    const auto host = parseAddress(address);
    if (!host)
        throw std::runtime_error("not an IPv4 address: " + address);
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        throw std::runtime_error("cannot create a UDP socket: " + systemText(WSAGetLastError()));
    // The port this program binds is its own: no other may take it too.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
    const sockaddr_in at = toSockaddr({*host, port});
    if (::bind(s, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        // Read before closesocket(), which may set an error of its own.
        const int error = WSAGetLastError();
        closesocket(s);
        throw std::runtime_error("cannot bind to " + address + " port " + std::to_string(port) + ": " +
                                 systemText(error));
    }
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr *>(&local), &size);
    port_ = ntohs(local.sin_port);
    const WSAEVENT readable = WSACreateEvent();
    WSAEventSelect(s, readable, FD_READ); // also makes the socket non-blocking
    socket_ = intptr_t(s);
    readable_ = reinterpret_cast<intptr_t>(readable);
    // The first FALSE makes the event reset itself when a wait returns for it. Several wake-ups
    // before that count as one, and one that comes before the wait is kept.
    wake_[0] = reinterpret_cast<intptr_t>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

UdpSocket::~UdpSocket()
{
    closesocket(handle(socket_));
    WSACloseEvent(reinterpret_cast<WSAEVENT>(readable_));
    CloseHandle(reinterpret_cast<HANDLE>(wake_[0]));
}

UdpSocket::Event UdpSocket::wait(int ms)
{
    // When both are set the lower index is reported, so the wake-up goes ahead of the datagrams.
    const HANDLE events[2] = {reinterpret_cast<HANDLE>(wake_[0]), reinterpret_cast<HANDLE>(readable_)};
    const DWORD ready = WaitForMultipleObjects(2, events, FALSE, ms < 0 ? INFINITE : DWORD(ms));
    if (ready == WAIT_OBJECT_0)
        return Event::Woken;
    if (ready == WAIT_OBJECT_0 + 1) {
        // Reset before reading and not after: a datagram that arrives during the reading sets the
        // event again. At worst a later wait ends with nothing to receive, which the caller's loop
        // bears.
        WSAResetEvent(events[1]); // receive() takes every datagram waiting
        return Event::Datagram;
    }
    return Event::Timeout;
}

std::optional<std::pair<std::string, Peer>> UdpSocket::receive()
{
    char buffer[65536];
    sockaddr_in from{};
    int size = sizeof from;
    const int n = recvfrom(handle(socket_), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
    // Negative also when nothing is waiting, as the socket does not block; an empty datagram gives
    // 0 and an empty string.
    if (n < 0)
        return std::nullopt;
    return std::pair{std::string(buffer, size_t(n)), Peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}};
}

void UdpSocket::send(const std::string &bytes, const Peer &to)
{
    const sockaddr_in at = toSockaddr(to);
    sendto(handle(socket_), bytes.data(), int(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&at), sizeof at);
}

void UdpSocket::wake() const
{
    SetEvent(reinterpret_cast<HANDLE>(wake_[0]));
}

} // namespace sim
