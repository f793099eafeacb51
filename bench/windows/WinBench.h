// What the Windows benchmarks share: a clock, medians, files beside the
// benchmark, and the floor of an exchange: a connected Winsock UDP socket
// that sends the 28-byte request to the software module on loopback and
// waits for the reply, with nothing of the library around it.
#pragma once

#include <winsock2.h>

#include "Framing.h"
#include "Helpers.h"
#include "UdpEndpoint.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

using wintest::nowUs;
using wintest::thisFolder;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

class BareClient {
public:
    explicit BareClient(uint16_t port, const qlan::RequestBytes &request = {1, 102, 0, 0, 63, 63, 0, 0})
        : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
        , datagram_(qlan::requestDatagram(request))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(socket_, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ~BareClient() { closesocket(socket_); }
    BareClient(const BareClient &) = delete;
    BareClient &operator=(const BareClient &) = delete;

    bool roundTrip() const
    {
        char reply[qlan::kMaxDatagram];
        send(socket_, datagram_.data(), int(datagram_.size()), 0);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval limit{1, 0};
        return select(0, &readable, nullptr, nullptr, &limit) == 1 && recv(socket_, reply, sizeof reply, 0) > 0;
    }

private:
    SOCKET socket_;
    std::string datagram_;
};

} // namespace bench
