// The gathering of a discovery's replies, without a network: the requests
// as the discovery frames them, the replies as the software module makes
// them (with its faults), fed to FindGatherer.
#include "Discovery.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace kx;

constexpr uint32_t ipOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

const std::vector<NetInterface> kInterfaces = {
    {"br0", ipOf(10, 1, 0, 1), 0xFFFFFF00},
    {"br0", ipOf(10, 2, 0, 1), 0xFFFFFF00},
};

// The module's reply to each identification request of `address` (an
// empty string where it stays silent).
std::vector<std::string> replies(sim::Module &module, uint8_t address)
{
    std::vector<std::string> out;
    for (const std::string &request : identificationDatagrams(address))
        out.push_back(module.handle(request).value_or(std::string()));
    return out;
}

// Every reply in `parts` from ip:port on interface `via`; the finds made.
std::vector<Find> feed(FindGatherer &gatherer, uint32_t ip, uint16_t port, size_t via,
                       const std::vector<std::string> &parts)
{
    std::vector<Find> finds;
    for (const std::string &part : parts) {
        if (auto find = gatherer.add(ip, port, via, part))
            finds.push_back(*find);
    }
    return finds;
}

// Checked by hand: "[VERUD]", the eight request bytes (address, 200 = C8,
// sub-index, five zeros) in hexadecimal, the two's complement of the sum of
// those sixteen digits' codes, CR LF, NUL to 28 bytes.
// Address 1, sub-index 0: 48+49+67+56 + 12*48 = 796 = 0x31C; 0x100-0x1C = E4.
TEST(IdentificationDatagrams, AreQlansRequestsByteForByte)
{
    using namespace std::string_literals;
    const auto one = identificationDatagrams(1);
    EXPECT_EQ(one[0], "[VERUD]01C8000000000000E4\r\n\0"s);
    EXPECT_EQ(one[1], "[VERUD]01C8010000000000E3\r\n\0"s); // one more in the sum
    EXPECT_EQ(one[2], "[VERUD]01C8020000000000E2\r\n\0"s);
    // 70+70+67+56 + 12*48 = 839 = 0x347; 0x100-0x47 = B9.
    EXPECT_EQ(identificationDatagrams(255)[0], "[VERUD]FFC8000000000000B9\r\n\0"s);
    for (const std::string &datagram : one)
        EXPECT_EQ(datagram.size(), 28u);
}

struct ReplyCase {
    const char *name;
    void (*fault)(sim::Faults &);
    bool found;
};

void PrintTo(const ReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

class ModuleReplies : public ::testing::TestWithParam<ReplyCase> {};

// Each fault of the software module against QLAN's checks: a reply that
// fails them is no part, so the module is no find.
TEST_P(ModuleReplies, MakeAFindOnlyWhenEveryPartPassesTheChecks)
{
    sim::Module module;
    GetParam().fault(module.faults);
    FindGatherer gatherer(kInterfaces);
    const auto finds = feed(gatherer, ipOf(10, 1, 0, 10), 5000, 0, replies(module, 1));
    if (!GetParam().found) {
        EXPECT_TRUE(finds.empty());
        EXPECT_EQ(gatherer.found(), 0u);
        return;
    }
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].typeName, "KX-4860 ");
    EXPECT_EQ(finds[0].version, "2.01");
    EXPECT_EQ(finds[0].address, 1);
    EXPECT_EQ(gatherer.found(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModuleReplies,
    ::testing::Values(
        ReplyCase{"sound", [](sim::Faults &) {}, true},
        // Data digits in either case pass, as QLAN takes them.
        ReplyCase{"lowerCaseData", [](sim::Faults &f) { f.letterCase = sim::Faults::Case::LowerData; }, true},
        // Junk after the checksum is not read.
        ReplyCase{"paddedWithJunk", [](sim::Faults &f) { f.padTo = 64; }, true},
        ReplyCase{"badChecksum", [](sim::Faults &f) { f.badChecksum = true; }, false},
        ReplyCase{"wrongEcho", [](sim::Faults &f) { f.wrongEcho = true; }, false},
        // The echo in lower case is not the request's.
        ReplyCase{"lowerCaseEverywhere", [](sim::Faults &f) { f.letterCase = sim::Faults::Case::LowerAll; }, false},
        ReplyCase{"nonHex", [](sim::Faults &f) { f.nonHex = true; }, false},
        ReplyCase{"sixteenBytes", [](sim::Faults &f) { f.sixteenBytes = true; }, false},
        ReplyCase{"cutShort", [](sim::Faults &f) { f.replyLength = 20; }, false},
        ReplyCase{"garbage", [](sim::Faults &f) { f.garbage = true; }, false},
        ReplyCase{"silent", [](sim::Faults &f) { f.drop = true; }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FindGatherer, AMissingPartIsNoFindUntilItComes)
{
    sim::Module module;
    const auto parts = replies(module, 1);
    FindGatherer gatherer(kInterfaces);
    const uint32_t ip = ipOf(10, 1, 0, 10);
    EXPECT_TRUE(feed(gatherer, ip, 5000, 0, {parts[0], parts[2], parts[0]}).empty());
    // The missing part from another sender completes nothing either.
    EXPECT_TRUE(feed(gatherer, ipOf(10, 1, 0, 11), 5000, 0, {parts[1]}).empty());
    EXPECT_TRUE(feed(gatherer, ip, 5001, 0, {parts[1]}).empty());
    EXPECT_EQ(gatherer.found(), 0u);
    EXPECT_EQ(feed(gatherer, ip, 5000, 0, {parts[1]}).size(), 1u);
}

TEST(FindGatherer, AModuleAnsweringManyWaysIsFoundOnce)
{
    sim::Module module;
    const auto parts = replies(module, 1);
    FindGatherer gatherer(kInterfaces);
    const uint32_t ip = ipOf(10, 1, 0, 10);
    // Each request went to the directed and to the limited broadcast.
    const auto twice = feed(gatherer, ip, 5000, 0, {parts[0], parts[0], parts[1], parts[1], parts[2], parts[2]});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].via, kInterfaces[0]);
    // And once more through the other interface.
    EXPECT_TRUE(feed(gatherer, ip, 5000, 1, parts).empty());
    EXPECT_EQ(gatherer.found(), 1u);
}

TEST(FindGatherer, PortsAndModuleAddressesOfOneIpAreFindsOfTheirOwn)
{
    sim::Module first;
    sim::Module seventh;
    seventh.setAddress(7);
    FindGatherer gatherer(kInterfaces);
    const uint32_t ip = ipOf(10, 1, 0, 10);
    std::vector<Find> finds = feed(gatherer, ip, 5000, 0, replies(first, 1));
    // Interleaved part by part: no part goes to the wrong module.
    const auto other = replies(first, 1);
    const auto atSeven = replies(seventh, 7);
    for (size_t i = 0; i < 3; ++i) {
        for (auto &find : feed(gatherer, ip, 5001, 0, {other[i], atSeven[i]}))
            finds.push_back(find);
    }
    for (auto &find : feed(gatherer, ip, 5000, 0, atSeven))
        finds.push_back(find);
    // Addresses 1 and 7 answer nothing for each other.
    EXPECT_TRUE(replies(seventh, 1)[0].empty());

    ASSERT_EQ(finds.size(), 4u);
    std::vector<std::pair<uint16_t, int>> keys;
    for (const Find &find : finds) {
        EXPECT_EQ(find.ip, ip);
        EXPECT_EQ(find.typeName, "KX-4860 ");
        keys.emplace_back(find.port, find.address);
    }
    EXPECT_EQ(keys, (std::vector<std::pair<uint16_t, int>>{{5000, 1}, {5001, 1}, {5001, 7}, {5000, 7}}));
    EXPECT_EQ(gatherer.found(), 4u);
}

struct Sender {
    uint32_t ip;
    size_t via;
    bool reachable;
};

class Senders : public ::testing::TestWithParam<Sender> {};

// Reachable: the sender lies in one of the PC's networks, whichever
// interface its replies came in on.
TEST_P(Senders, AreMarkedByThePcsNetworksAndTheInterfaceTheyCameIn)
{
    sim::Module module;
    FindGatherer gatherer(kInterfaces);
    const auto finds = feed(gatherer, GetParam().ip, 5000, GetParam().via, replies(module, 1));
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].ip, GetParam().ip);
    EXPECT_EQ(finds[0].port, 5000);
    EXPECT_EQ(finds[0].via, kInterfaces[GetParam().via]);
    EXPECT_EQ(finds[0].reachable, GetParam().reachable);
}

INSTANTIATE_TEST_SUITE_P(Networks, Senders,
                         ::testing::Values(Sender{ipOf(10, 1, 0, 10), 0, true}, Sender{ipOf(10, 2, 0, 20), 1, true},
                                           // Through the first interface, in the second's network.
                                           Sender{ipOf(10, 2, 0, 254), 0, true}, Sender{ipOf(10, 3, 0, 30), 0, false},
                                           Sender{ipOf(10, 3, 0, 30), 1, false},
                                           // The network's own broadcast address is in it.
                                           Sender{ipOf(10, 1, 0, 255), 0, true}, Sender{ipOf(10, 1, 1, 10), 0, false}));

// Asked through the second interface alone, a sender in the first's
// network is still in one of the PC's networks.
TEST(FindGatherer, IsReachableInThePcsOtherNetworksWhenOneInterfaceWasAsked)
{
    sim::Module module;
    FindGatherer gatherer({kInterfaces[1]}, kInterfaces);
    const auto finds = feed(gatherer, ipOf(10, 1, 0, 10), 5000, 0, replies(module, 1));
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].via, kInterfaces[1]);
    EXPECT_TRUE(finds[0].reachable);
    // Without the PC's other networks it could not tell.
    FindGatherer alone({kInterfaces[1]});
    const auto unmarked = feed(alone, ipOf(10, 1, 0, 10), 5000, 0, replies(module, 1));
    ASSERT_EQ(unmarked.size(), 1u);
    EXPECT_FALSE(unmarked[0].reachable);
}

TEST(FindGatherer, AnInterfaceItDoesNotKnowGivesNoPart)
{
    sim::Module module;
    FindGatherer gatherer(kInterfaces);
    EXPECT_TRUE(feed(gatherer, ipOf(10, 1, 0, 10), 5000, kInterfaces.size(), replies(module, 1)).empty());
    EXPECT_EQ(gatherer.found(), 0u);
}

} // namespace
