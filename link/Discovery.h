// Finding modules whose IP is not known: the identification request for a
// module address sent to the directed broadcast address of every IPv4
// interface of the PC (and to 255.255.255.255 out of each), every reply
// that passes QLAN's checks a find. Each module is found once however many
// ways it answered; replies are gathered for the time-out after the last
// request. Whether a module answers a broadcast is its firmware's matter.
//
// The gathering is pure (FindGatherer); the interfaces and the sockets are
// the platforms' (posix/Interfaces.cpp with getifaddrs, win/Interfaces.cpp
// with GetAdaptersAddresses).
#pragma once

#include "Sequences.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kx {

// An IPv4 address of one of the PC's interfaces; host byte order.
struct NetInterface {
    std::string name; // as the system names it: "eth0", an adapter's friendly name
    uint32_t address = 0;
    uint32_t mask = 0;
    uint32_t broadcast() const { return address | ~mask; }
    // `ip` lies in this interface's network.
    bool holds(uint32_t ip) const { return (ip & mask) == (address & mask); }
    bool operator==(const NetInterface &) const = default;
};

// The PC's IPv4 addresses on interfaces that are up and can broadcast,
// loopback excluded; an interface with two addresses is there twice. Empty
// when there is none; `error` says why when the system could not be asked.
std::vector<NetInterface> broadcastInterfaces(std::string *error = nullptr);

// The interface holding `ip` as its own address, if any.
std::optional<NetInterface> interfaceWithAddress(const std::vector<NetInterface> &interfaces, uint32_t ip);

// The datagrams of the identification of a module address: sub-indexes 0,
// 1 and 2 of the identify command, as QLAN frames them.
std::array<std::string, 3> identificationDatagrams(uint8_t address);

// One module that answered.
struct Find {
    uint32_t ip = 0; // the sender, host byte order
    uint16_t port = 0;
    uint8_t address = 0; // the module address it answered for
    std::string typeName;
    std::string version;
    NetInterface via;      // the PC's interface the replies came in on
    bool reachable = true; // `ip` lies in one of the PC's networks
};

// Replies in, each find out once: a module's three parts, each passing the
// echo and checksum checks, make a find; a reply that fails them is no part.
class FindGatherer {
public:
    // `interfaces`: those asked, which `via` counts in; `networks`: the PC's
    // networks a find is reachable in, when more than those asked.
    explicit FindGatherer(std::vector<NetInterface> interfaces, std::vector<NetInterface> networks = {});
    // A datagram from ip:port that came in on interfaces[via]: the find it
    // completes, if it completes one not found before.
    std::optional<Find> add(uint32_t ip, uint16_t port, size_t via, std::string_view datagram);
    size_t found() const { return found_; }

private:
    struct Parts {
        std::array<std::optional<std::string>, 3> characters;
        bool done = false;
    };
    std::vector<NetInterface> interfaces_;
    std::vector<NetInterface> networks_;
    std::map<std::tuple<uint32_t, uint16_t, uint8_t>, Parts> modules_;
    size_t found_ = 0;
};

struct DiscoveryPlan {
    uint8_t first = 1; // module addresses, first to last
    uint8_t last = 1;
    uint16_t port = 5000;
    int timeoutMs = 500; // gathering after the last request
    int spacingMs = 2;   // between the requests for two module addresses
    // Only the interface holding this address (its directed broadcast and
    // 255.255.255.255 out of it).
    std::optional<uint32_t> via;
};

// Each may be empty; all come on the caller's thread.
struct DiscoveryControl {
    // About every 10 ms while it waits: a window processes its messages.
    std::function<void()> idle;
    std::function<bool()> cancelled; // asked between requests and while gathering
    std::function<void(const Find &)> found;
    std::function<void(size_t sent, size_t total)> progress; // module addresses asked
};

struct DiscoverySummary {
    enum class Problem {
        None,
        NoInterface,  // no interface can broadcast (or none holds `via`)
        SocketFailed, // `detail` says what the system said
    } problem = Problem::None;
    std::string detail;
    std::vector<NetInterface> interfaces; // those asked
    size_t found = 0;
    bool cancelled = false;
};

// Sends and gathers as above; returns when the time-out after the last
// request has passed, or soon after `cancelled` says so.
DiscoverySummary discover(const DiscoveryPlan &plan, const DiscoveryControl &control);

} // namespace kx
