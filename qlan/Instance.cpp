#include "Instance.h"

#include "Framing.h"
#include "Tick.h"
#include "kx4860/ResultCodes.h"

#include <algorithm>

namespace qlan {

TData::TData()
{
    moduleType.fill(' ');
    moduleVersion.fill(' ');
}

TData::~TData() = default;

namespace {

using kx4860::kNetworkError;
using kx4860::kOk;

// Handles every datagram waiting at the endpoint: of several from the
// module, the last is the reply.
void drainEndpoint(TData &data)
{
    while (auto datagram = data.endpoint.receive())
        NMUDP1DataReceived(data, *datagram);
}

// Sends the datagram and waits for the reply; the result code, or kOk with
// the reply in `reply`.
int32_t sendAndWait(TData &data, const std::string &datagram, std::string &reply)
{
    Host &host = *data.hostProgram;
    const auto address = resolveHost(data.host, [&host] { host.processEvents(); });
    // A late reply that is already here must not answer this request.
    drainEndpoint(data);
    data.replyFlag = false;
    if (!address) {
        data.udpWait = 0;
        return kNetworkError;
    }
    data.moduleIp = *address;
    if (!data.endpoint.send(*address, uint16_t(data.port), datagram)) {
        data.udpWait = 0;
        return kNetworkError;
    }

    // The host's events run before the wait and whenever it wakes without
    // the reply; not twice in a row with nothing between.
    host.processEvents();
    // Measured from a precise start, so that the wait is never shorter than
    // the time-out by the part of a millisecond a tick would lose.
    const auto t0 = std::chrono::steady_clock::now();
    uint32_t elapsed = 0;
    do {
        // Wakes as soon as a datagram arrives, or when the host has events.
        const uint32_t left = data.replyTimeout > elapsed ? data.replyTimeout - elapsed : 0;
        if (host.wait(data.endpoint, std::max<uint32_t>(left, 1)))
            drainEndpoint(data);
        if (!data.replyFlag)
            host.processEvents();
        elapsed = millisecondsSince(t0);
    } while (elapsed < data.replyTimeout && !data.replyFlag);
    // A reply that came while the host's events ran out the time counts.
    if (!data.replyFlag)
        drainEndpoint(data);
    data.udpWait = elapsed;

    const bool replied = data.replyFlag;
    data.replyFlag = false;
    if (!replied)
        return kx4860::kNoConnection;
    reply = data.received;
    return kOk;
}

} // namespace

void NMUDP1DataReceived(TData &data, const Datagram &datagram)
{
    if (datagram.sender != data.moduleIp)
        return;
    data.received = datagram.bytes;
    data.replyFlag = true;
}

void Exchange(TData &data, const int32_t *request, int32_t *response, int32_t &status, int32_t &result)
{
    std::copy_n(request, KX_ARRAY_SIZE, data.lastRequest.begin());
    std::fill_n(response, KX_ARRAY_SIZE, 0);
    status = 0;
    data.lastStatus = 0;

    RequestBytes bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(request[i]);
    const auto start = std::chrono::steady_clock::now();
    const std::string text = requestText(bytes);

    std::string reply;
    int32_t code = sendAndWait(data, requestDatagram(bytes), reply);
    if (code == kOk) {
        const ReplyCheck check = checkReply(text, reply, replyDataCount(bytes[1]));
        code = check.result;
        if (code == kOk) {
            data.duration = uint16_t(std::min<uint32_t>(millisecondsSince(start), 65535));
            data.repetitionCount = 0;
            data.timeStamp = tickCount();
            status = check.status;
            std::copy_n(check.data.begin(), check.count, response);
        }
    }
    result = code;

    data.lastStatus = uint32_t(status);
    data.lastResult = uint32_t(result);
    std::copy_n(request, KX_ARRAY_SIZE, data.lastRequest.begin());
    std::copy_n(response, KX_ARRAY_SIZE, data.lastResponse.begin());
    if (data.window)
        data.window->refresh();
    ++data.counter;
}

} // namespace qlan
