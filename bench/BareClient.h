// The floor of an exchange: a plain connected UDP socket that sends the
// 28-byte request to the software module on loopback and waits for the
// reply, with nothing of the library around it.
#pragma once

#include "Framing.h"
#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class BareClient {
public:
    explicit BareClient(uint16_t port, const qlan::RequestBytes &request = {1, 102, 0, 0, 63, 63, 0, 0})
        : fd_(socket(AF_INET, SOCK_DGRAM, 0))
        , datagram_(qlan::requestDatagram(request))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connect(fd_, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ~BareClient() { close(fd_); }
    BareClient(const BareClient &) = delete;
    BareClient &operator=(const BareClient &) = delete;

    bool roundTrip() const
    {
        char reply[qlan::kMaxDatagram];
        send(fd_, datagram_.data(), datagram_.size(), 0);
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, 1000) == 1 && recv(fd_, reply, sizeof reply, 0) > 0;
    }

private:
    int fd_;
    std::string datagram_;
};
