// The instance record behind a QLAN handle, and the exchange of QLAN_Send.
#pragma once

#include "Host.h"
#include "UdpEndpoint.h"
#include "kx4860/DriverAbi.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qlan {

using Codes = std::array<int32_t, KX_ARRAY_SIZE>;

// QLAN_Init's pause once its endpoint is open.
inline constexpr std::chrono::milliseconds kInitPause{10};

struct TData {
    TData();
    ~TData();
    TData(const TData &) = delete;
    TData &operator=(const TData &) = delete;

    // Settings of QLAN_SetConfig: stored, shown and returned only.
    uint32_t baud = 9600;
    uint32_t timeoutSetting = 10;
    uint32_t repetitions = 2;
    std::array<uintptr_t, KX_INIT_BLOCK_SIZE> init{};
    // This library has no source for the module's type and version.
    std::array<int32_t, 16> moduleType;
    std::array<int32_t, 16> moduleVersion;
    // The latest exchange.
    Codes lastRequest{};
    Codes lastResponse{};
    uint32_t lastStatus = 0;
    uint32_t lastResult = 0;
    // Of the latest successful exchange only.
    uint16_t duration = 0; // ms, at most 65535
    uint8_t repetitionCount = 0;
    uint32_t timeStamp = 0; // tick at its end
    uint32_t counter = 0;   // exchanges finished
    uint32_t udpWait = 0;   // ms waited for the reply, 0 when not sent
    // Hand-over from the receive handler to the waiting exchange.
    bool replyFlag = false;
    std::string received;
    std::string host;
    int32_t port = 0;
    uint32_t replyTimeout = 0; // ms
    // Where the host text resolved for the latest send; the only sender
    // whose datagrams are taken.
    Ipv4 moduleIp = 0;
    UdpEndpoint endpoint;
    // The program this instance runs in, chosen at Init.
    Host *hostProgram = &plainHost();
    // None in a host without windows.
    std::unique_ptr<Monitor> window;
};

// The body of QLAN_Send for a valid instance.
void Exchange(TData &data, const int32_t *request, int32_t *response, int32_t &status, int32_t &result);

// The receive handler: a datagram from the module's address becomes the reply.
void NMUDP1DataReceived(TData &data, const Datagram &datagram);

} // namespace qlan
