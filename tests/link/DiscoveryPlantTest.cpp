// kx::discover on the plant of tests/support/netns-plant.sh, inside its
// namespaces: the exact finds for each case, nothing found twice. Refuses
// to run anywhere else: a broadcast must not leave this machine.
//   PC (br0): 10.1.0.1/24 and 10.2.0.1/24
//   10.1.0.10 address 1; 10.2.0.20 address 7; 10.3.0.30 address 1 with a
//   default route only; 10.1.0.40 bad checksum; 10.1.0.50 silent.
// Each module has its own network's route alone (10.3.0.30 a default
// route): it answers a limited broadcast from the PC's other address only
// if it has a route back to it, and takes no directed broadcast of another
// network.
#include "Discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace kx;

uint32_t ipOf(const char *dotted)
{
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &address), 1) << dotted;
    return ntohl(address.s_addr);
}

std::string dotted(uint32_t ip)
{
    in_addr address{htonl(ip)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// ip, port, address, type, version, via, reachable: a find as text, to
// compare sets and to read in a failure.
using Key = std::tuple<std::string, uint16_t, int, std::string, std::string, std::string, bool>;

Key keyOf(const Find &find)
{
    return {dotted(find.ip),          find.port,     find.address, find.typeName, find.version,
            dotted(find.via.address), find.reachable};
}

Key module(const char *ip, int address, const char *via, bool reachable, uint16_t port = 5000)
{
    return {ip, port, address, "KX-4860 ", "2.01", via, reachable};
}

// A UDP socket on the PC's side at the modules' port: the PC's own
// broadcasts come back to it, so it sees what a discovery sent.
class Listener {
public:
    explicit Listener(uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        port_ = port;
    }
    ~Listener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    bool ok() const { return ok_; }

    // Every datagram that came before a marker sent now on loopback.
    std::vector<std::string> before()
    {
        const std::string marker = "marker";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd_, marker.data(), marker.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        std::vector<std::string> got;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) {
                ADD_FAILURE() << "the marker did not come";
                return got;
            }
            char buffer[2048];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0)
                continue;
            std::string datagram(buffer, size_t(n));
            if (datagram == marker)
                return got;
            got.push_back(std::move(datagram));
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    uint16_t port_ = 0;
};

struct PlantCase {
    const char *name;
    uint8_t first;
    uint8_t last;
    const char *via; // nullptr: every interface
    uint16_t port;
    std::set<Key> finds;
    DiscoverySummary::Problem problem = DiscoverySummary::Problem::None;
    bool cancelAfterFirst = false;
    int timeoutMs = 1500; // generous: the finds are what is asserted, not the time
};

void PrintTo(const PlantCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::set<Key> kAtOne = {
    // Its own network's directed and limited broadcast from 10.1.0.1; no
    // route back to 10.2.0.1.
    module("10.1.0.10", 1, "10.1.0.1", true),
    // Answers both PC addresses by its default route; the replies to
    // 10.1.0.1 come first, as its requests went out first.
    module("10.3.0.30", 1, "10.1.0.1", false),
};
// Answers 10.2.0.1 alone, the only address in its network.
const Key kAtSeven = module("10.2.0.20", 7, "10.2.0.1", true);

std::set<Key> with(std::set<Key> keys, const Key &more)
{
    keys.insert(more);
    return keys;
}

class Plant : public ::testing::TestWithParam<PlantCase> {
protected:
    void SetUp() override
    {
        if (!std::getenv("KX_PLANT"))
            GTEST_SKIP() << "runs only inside tests/support/netns-plant.sh (KX_PLANT is not set): "
                            "a discovery must not broadcast on a real network";
    }
};

TEST_P(Plant, FindsExactlyTheModulesThatCanAnswer)
{
    const PlantCase &c = GetParam();
    DiscoveryPlan plan;
    plan.first = c.first;
    plan.last = c.last;
    plan.port = c.port;
    plan.timeoutMs = c.cancelAfterFirst ? 60000 : c.timeoutMs;
    if (c.via)
        plan.via = ipOf(c.via);

    // Where what was sent matters; a whole range would overflow its buffer.
    const bool watch = c.cancelAfterFirst || c.problem != DiscoverySummary::Problem::None;
    std::optional<Listener> listener;
    if (watch) {
        listener.emplace(c.port);
        ASSERT_TRUE(listener->ok());
    }

    std::vector<Key> found;
    size_t lastSent = 0;
    DiscoveryControl control;
    control.found = [&](const Find &find) { found.push_back(keyOf(find)); };
    control.progress = [&](size_t sent, size_t total) {
        lastSent = sent;
        EXPECT_EQ(total, size_t(c.last) - c.first + 1);
    };
    control.cancelled = [&] { return c.cancelAfterFirst && lastSent >= 1; };

    const auto start = std::chrono::steady_clock::now();
    const DiscoverySummary summary = discover(plan, control);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(summary.problem, c.problem) << summary.detail;
    EXPECT_EQ(summary.cancelled, c.cancelAfterFirst);
    EXPECT_EQ(std::set<Key>(found.begin(), found.end()), c.finds);
    EXPECT_EQ(found.size(), c.finds.size()) << "a module found twice";
    EXPECT_EQ(summary.found, found.size());
    // The interfaces asked: both of the PC's addresses, or the one named.
    std::vector<std::string> asked;
    for (const NetInterface &interface : summary.interfaces)
        asked.push_back(dotted(interface.address));
    if (c.problem != DiscoverySummary::Problem::None)
        EXPECT_TRUE(asked.empty());
    else if (c.via)
        EXPECT_EQ(asked, std::vector<std::string>{c.via});
    else
        EXPECT_EQ(asked, (std::vector<std::string>{"10.1.0.1", "10.2.0.1"}));
    for (const Key &key : found) {
        EXPECT_NE(std::get<0>(key), "10.1.0.40") << "a wrong checksum made a find";
        EXPECT_NE(std::get<0>(key), "10.1.0.50");
    }

    if (!watch) {
        EXPECT_EQ(lastSent, size_t(c.last) - c.first + 1);
        return;
    }
    // What went out, as the PC's own broadcasts came back to it.
    const std::vector<std::string> sent = listener->before();
    if (c.problem != DiscoverySummary::Problem::None) {
        EXPECT_TRUE(sent.empty()) << sent.size() << " datagrams sent";
        EXPECT_EQ(lastSent, 0u);
    } else {
        // Not the time-out: it stopped at the cancel.
        EXPECT_LT(took, std::chrono::seconds(30));
        EXPECT_EQ(lastSent, 1u);
        const auto first = identificationDatagrams(c.first);
        ASSERT_FALSE(sent.empty());
        for (const std::string &datagram : sent)
            EXPECT_TRUE(datagram == first[0] || datagram == first[1] || datagram == first[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plant,
    ::testing::Values(
        PlantCase{"addressOne", 1, 1, nullptr, 5000, kAtOne},
        PlantCase{"addressSeven", 7, 7, nullptr, 5000, {kAtSeven}},
        PlantCase{"everyAddress", 0, 255, nullptr, 5000, with(kAtOne, kAtSeven)},
        PlantCase{"viaFirstNetwork", 0, 255, "10.1.0.1", 5000, kAtOne},
        // 10.1.0.10 has no route to 10.2.0.1; 10.3.0.30's
        // default route leads there.
        PlantCase{"viaSecondNetwork", 0, 255, "10.2.0.1", 5000, {module("10.3.0.30", 1, "10.2.0.1", false), kAtSeven}},
        // No interface holds it: refused, nothing sent.
        PlantCase{"viaNoInterface", 1, 1, "10.9.9.9", 5000, {}, DiscoverySummary::Problem::NoInterface},
        // Address 0 has no module; the cancel comes after its
        // requests.
        PlantCase{"cancelAfterFirst", 0, 255, nullptr, 5000, {}, DiscoverySummary::Problem::None, true},
        // Nothing listens there.
        PlantCase{"otherPort", 0, 255, nullptr, 5001, {}},
        // 10.1.0.60 answers 400 ms late: found only while the time-out
        // after the last request lasts.
        PlantCase{"slowModuleWithinTheTimeOut", 9, 9, nullptr, 5002, {module("10.1.0.60", 9, "10.1.0.1", true, 5002)}},
        PlantCase{"slowModuleAfterTheTimeOut", 9, 9, nullptr, 5002, {}, DiscoverySummary::Problem::None, false, 100}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
