/*
 * Broadcasts identification requests for a range of module addresses and pieces the replies
 * together into finds. discover opens one socket per interface, sends three datagrams per module
 * address to two broadcast addresses, and listens between addresses and for the time-out after the
 * last. Each datagram received goes to FindGatherer::add, which keeps the parts by sender and
 * module address and gives a find when the set is complete. Sockets, interfaces and `via` share
 * one index, so their order must stay the same.
 */
#include "Discovery.h"

#include "BroadcastSocket.h"
#include "Framing.h"
#include "kx4860/Commands.h"
#include "kx4860/ResultCodes.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kx {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kParts = 3; // sub-indexes of the identification
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;
constexpr long long kIdleMs = 10;

qlan::RequestBytes identificationRequest(uint8_t address, uint8_t subIndex)
{
    return {address, kx4860::cmd::kIdentify, subIndex, 0, 0, 0, 0, 0};
}

// The two hexadecimal digits at `at`, either case, as a checked reply has them.
std::optional<uint8_t> hexAt(std::string_view text, size_t at)
{
    if (at + 2 > text.size())
        return std::nullopt;
    // The first digit ends up in the high half: "3F" gives 3, then 48 | 15 = 63.
    unsigned value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            return std::nullopt; // the echo is upper case, as it was sent
    }
    return uint8_t(value);
}

} // namespace

std::optional<NetInterface> interfaceWithAddress(const std::vector<NetInterface> &interfaces, uint32_t ip)
{
    for (const NetInterface &interface : interfaces) {
        if (interface.address == ip)
            return interface;
    }
    return std::nullopt;
}

std::array<std::string, 3> identificationDatagrams(uint8_t address)
{
    std::array<std::string, 3> datagrams;
    for (uint8_t sub = 0; sub < kParts; ++sub)
        datagrams[sub] = qlan::requestDatagram(identificationRequest(address, sub));
    return datagrams;
}

FindGatherer::FindGatherer(std::vector<NetInterface> interfaces, std::vector<NetInterface> networks)
    : interfaces_(std::move(interfaces))
    , networks_(std::move(networks))
{
    // The interfaces asked count as networks too, so `networks` may be left empty; one listed
    // twice does not change the any_of in add.
    networks_.insert(networks_.end(), interfaces_.begin(), interfaces_.end());
}

std::optional<Find> FindGatherer::add(uint32_t ip, uint16_t port, size_t via, std::string_view datagram)
{
    // `via` indexes interfaces_ below, so one out of range is turned away first.
    if (via >= interfaces_.size() || datagram.substr(0, qlan::kDatagramTag.size()) != qlan::kDatagramTag)
        return std::nullopt;
    // The echo names the request it answers; QLAN's check then holds it to
    // that request's text whole.
    const size_t at = qlan::kDatagramTag.size();
    const auto address = hexAt(datagram, at);
    const auto command = hexAt(datagram, at + 2);
    const auto sub = hexAt(datagram, at + 4);
    if (!address || !command || !sub || *command != kx4860::cmd::kIdentify || *sub >= kParts)
        return std::nullopt;
    // Rebuilt from the echoed address and sub-index, so replies may come in any order, and long
    // after their request, with no list of requests kept.
    const std::string request = qlan::requestText(identificationRequest(*address, *sub));
    const qlan::ReplyCheck check = qlan::checkReply(request, datagram, qlan::replyDataCount(*command));
    // Four characters are copied from each part, so a shorter reply cannot be used.
    if (check.result != kx4860::kOk || check.count < 4)
        return std::nullopt;
    // Several module addresses behind one IP and port are separate finds, while the same sender
    // heard through two interfaces shares an entry.
    Parts &parts = modules_[{ip, port, *address}];
    if (parts.done)
        return std::nullopt;
    parts.characters[*sub] = std::string(check.data.begin(), check.data.begin() + 4);
    // A repeated part just replaces the earlier one; until all three are there, nothing is
    // reported.
    if (!std::all_of(parts.characters.begin(), parts.characters.end(), [](const auto &c) { return c.has_value(); }))
        return std::nullopt;
    parts.done = true;
    ++found_;
    // Joined by sub-index, not by arrival, into 12 characters.
    const Identification id = identificationOf(*parts.characters[0] + *parts.characters[1] + *parts.characters[2]);
    Find find;
    find.ip = ip;
    find.port = port;
    find.address = *address;
    find.typeName = id.typeName;
    find.version = id.version;
    find.via = interfaces_[via];
    find.reachable = std::any_of(networks_.begin(), networks_.end(),
                                 [ip](const NetInterface &interface) { return interface.holds(ip); });
    return find;
}

DiscoverySummary discover(const DiscoveryPlan &plan, const DiscoveryControl &control)
{
    DiscoverySummary summary;
    std::string error;
    const std::vector<NetInterface> all = broadcastInterfaces(&error);
    std::vector<NetInterface> interfaces = all;
    if (plan.via) {
        const std::optional<NetInterface> only = interfaceWithAddress(interfaces, *plan.via);
        interfaces.clear();
        if (only)
            interfaces.push_back(*only);
    }
    if (interfaces.empty()) {
        summary.problem = DiscoverySummary::Problem::NoInterface;
        summary.detail = error;
        return summary;
    }
    summary.interfaces = interfaces;

    // One socket for each interface, bound to its address: the limited
    // broadcast leaves through it, and the replies come back to it.
    std::vector<BroadcastSocket> sockets;
    for (const NetInterface &interface : interfaces) {
        BroadcastSocket socket;
        // One interface whose socket cannot be opened ends the whole run before anything is sent.
        if (!socket.open(interface.address, error)) {
            summary.problem = DiscoverySummary::Problem::SocketFailed;
            summary.detail = error;
            return summary;
        }
        sockets.push_back(std::move(socket));
    }

    // A find is reachable in any of the PC's networks, not only those asked.
    FindGatherer gatherer(interfaces, all);
    const auto cancelled = [&] { return control.cancelled && control.cancelled(); };
    // Takes what has come in until `until`, or until a cancel.
    const auto gather = [&](Clock::time_point until) {
        for (;;) {
            if (control.idle)
                control.idle();
            if (cancelled()) {
                summary.cancelled = true;
                return;
            }
            // Negative once `until` has passed; the clamp then makes the wait 0, so that replies
            // already queued are still fetched. With 25 ms left it waits 10, with -3 it waits 0.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            // A short wait at a time, so that a cancel is heard soon.
            const std::optional<BroadcastSocket::Received> got =
                receiveAny(sockets, int(std::clamp<long long>(left, 0, kIdleMs)));
            // The deadline is looked at only when nothing came in, so waiting replies are drained
            // before the return.
            if (got) {
                if (const auto find = gatherer.add(got->ip, got->port, got->socket, got->bytes); find && control.found)
                    control.found(*find);
            } else if (Clock::now() >= until) {
                return;
            }
        }
    };

    // Counted in size_t, as a uint8_t counter would wrap at the end of a range up to 255; 1 to 255
    // gives 255. `first` must not be above `last`, or the subtraction wraps.
    const size_t total = size_t(plan.last) - plan.first + 1;
    for (size_t i = 0; i < total && !summary.cancelled; ++i) {
        const auto datagrams = identificationDatagrams(uint8_t(plan.first + i));
        for (size_t k = 0; k < sockets.size(); ++k) {
            for (const std::string &datagram : datagrams) {
                sockets[k].send(interfaces[k].broadcast(), plan.port, datagram);
                sockets[k].send(kLimitedBroadcast, plan.port, datagram);
            }
        }
        if (control.progress)
            control.progress(i + 1, total);
        // The last address needs no spacing, as the time-out below follows it directly.
        if (i + 1 < total)
            gather(Clock::now() + std::chrono::milliseconds(plan.spacingMs));
    }
    if (!summary.cancelled)
        gather(Clock::now() + std::chrono::milliseconds(plan.timeoutMs));
    // Set after a cancel too, with the finds made up to then.
    summary.found = gatherer.found();
    return summary;
}

} // namespace kx
