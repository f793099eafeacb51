// The least a backup of one module can take: its transactions as bare UDP
// round trips over a plain socket, with the tool's pauses: the driver's
// 10 ms pause at its start, three identification requests, then a pause and
// a read for each of the 17 registers. Shared by the benchmark, which runs
// it in its own process, and kx4860_floor, which runs it as a process of
// its own, as the tool runs.
#pragma once

#include "Framing.h"
#include "Instance.h"
#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

// The time in ms.
inline double backupFloor(uint16_t port)
{
    using Clock = std::chrono::steady_clock;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const auto roundTrip = [&](const qlan::RequestBytes &bytes) {
        const std::string datagram = qlan::requestDatagram(bytes);
        char reply[qlan::kMaxDatagram];
        ::send(fd, datagram.data(), datagram.size(), 0);
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 1000) != 1 || ::recv(fd, reply, sizeof reply, 0) <= 0)
            throw std::runtime_error("no reply to a bare request");
    };
    const auto start = Clock::now();
    std::this_thread::sleep_for(qlan::kInitPause);
    for (uint8_t sub = 0; sub < 3; ++sub)
        roundTrip({1, 200, sub, 0, 0, 0, 0, 0});
    for (const uint8_t r : {63, 62, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        roundTrip({1, 102, 0, 0, r, r, 0, 0});
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::close(fd);
    return ms;
}
