// The discovery from a Windows program: the interfaces from
// GetAdaptersAddresses and the broadcasts over Winsock, under wine inside
// the plant of tests/support/netns-plant.sh, whose PC side is br0 with
// 10.1.0.1/24 and 10.2.0.1/24. Without the plant around it, nothing is sent.
#include "Discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Runs the discovery against a simulated network and checks both its summary and the finds it
// reports by callback. Each case gives a range of module addresses, an optional single interface
// and the finds expected; one test body turns it into a plan, collects the finds and compares them
// by IP and module address. Two further tests check the interface list and a `via` that no
// interface has. The tests skip themselves outside the plant before they call the discovery.
constexpr uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    // The first part lands in the top byte: ip(10, 1, 0, 1) is 0x0a010001.
    return a << 24 | b << 16 | c << 8 | d;
}

constexpr uint32_t kMask24 = 0xffffff00;
const kx::NetInterface kFirst{"br0", ip(10, 1, 0, 1), kMask24};
const kx::NetInterface kSecond{"br0", ip(10, 2, 0, 1), kMask24};

bool insidePlant()
{
    return std::getenv("KX_PLANT") != nullptr;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would go on to broadcast.
#define REQUIRE_PLANT()                                                                                                \
    if (!insidePlant()) {                                                                                              \
        GTEST_SKIP() << "runs only inside tests/support/netns-plant.sh, where no broadcast leaves the machine";        \
    }

TEST(WinDiscovery, InterfacesAreTheBridgesAddressesWithTheirPrefixes)
{
    REQUIRE_PLANT();
    std::string error;
    std::vector<kx::NetInterface> interfaces = kx::broadcastInterfaces(&error);
    EXPECT_EQ(error, "");
    std::sort(interfaces.begin(), interfaces.end(),
              [](const kx::NetInterface &a, const kx::NetInterface &b) { return a.address < b.address; });
    EXPECT_EQ(interfaces, (std::vector<kx::NetInterface>{kFirst, kSecond}));
}

// What a find is expected to be; `via` only where the answer's way is sure.
struct Expected {
    uint32_t ip;
    uint8_t address;
    bool reachable;
    std::optional<uint32_t> via;
};

struct Case {
    const char *name;
    uint8_t first;
    uint8_t last;
    // Becomes the plan's `via`. Without a value, the test expects both interfaces to have been
    // asked.
    std::optional<uint32_t> onlyVia;
    std::vector<Expected> finds;
};

const uint32_t kModule1 = ip(10, 1, 0, 10);
const uint32_t kModule7 = ip(10, 2, 0, 20);
const uint32_t kForeign = ip(10, 3, 0, 30);

class WinDiscoveryPlant : public ::testing::TestWithParam<Case> {};

TEST_P(WinDiscoveryPlant, FindsEachAnsweringModuleOnce)
{
    REQUIRE_PLANT();
    const Case &c = GetParam();
    kx::DiscoveryPlan plan;
    plan.first = c.first;
    plan.last = c.last;
    plan.via = c.onlyVia;
    plan.timeoutMs = 1000; // wine and qemu are slow, not the plant
    std::vector<kx::Find> finds;
    size_t idles = 0;
    size_t lastProgress = 0;
    kx::DiscoveryControl control;
    control.idle = [&] { ++idles; };
    control.found = [&](const kx::Find &find) { finds.push_back(find); };
    control.progress = [&](size_t sent, size_t total) {
        // Both ends of the range count: 0 to 9 makes 10, and 7 to 7 makes 1.
        EXPECT_EQ(total, size_t(c.last) - c.first + 1);
        lastProgress = sent;
    };
    const kx::DiscoverySummary summary = kx::discover(plan, control);

    ASSERT_EQ(summary.problem, kx::DiscoverySummary::Problem::None) << summary.detail;
    EXPECT_FALSE(summary.cancelled);
    EXPECT_GT(idles, 0u);
    EXPECT_EQ(lastProgress, size_t(c.last) - c.first + 1);
    // Any `onlyVia` other than kFirst's address is taken for kSecond, so a new case must use one
    // of these two.
    const std::vector<kx::NetInterface> asked =
        !c.onlyVia ? std::vector<kx::NetInterface>{kFirst, kSecond}
                   : std::vector<kx::NetInterface>{*c.onlyVia == kFirst.address ? kFirst : kSecond};
    EXPECT_EQ(summary.interfaces, asked);
    EXPECT_EQ(summary.found, finds.size());

    // Each module once: the checksum's and the silent one never.
    std::map<std::tuple<uint32_t, uint8_t>, kx::Find> byModule;
    for (const kx::Find &find : finds) {
        // emplace refuses a key it already has, which shows a second find of the same module. The
        // key needs both parts, since kModule1 and kForeign share address 1.
        EXPECT_TRUE(byModule.emplace(std::make_tuple(find.ip, find.address), find).second)
            << "found twice: " << std::hex << find.ip << " address " << std::dec << int(find.address);
        EXPECT_EQ(find.port, 5000);
        EXPECT_EQ(find.typeName, "KX-4860 ");
        EXPECT_EQ(find.version, "2.01");
    }
    // With equal sizes, finding each expected key below also proves that no other module was
    // found.
    ASSERT_EQ(byModule.size(), c.finds.size());
    for (const Expected &expected : c.finds) {
        const auto found = byModule.find(std::make_tuple(expected.ip, expected.address));
        ASSERT_NE(found, byModule.end()) << "not found: " << std::hex << expected.ip << std::dec << " address "
                                         << int(expected.address);
        EXPECT_EQ(found->second.reachable, expected.reachable) << std::hex << expected.ip;
        EXPECT_EQ(found->second.via.name, "br0");
        if (expected.via) {
            EXPECT_EQ(found->second.via.address, *expected.via) << std::hex << expected.ip;
        }
    }
}

// Through one interface only: the module at 10.2.0.20 has no route back to
// 10.1.0.1, so the limited broadcast from there brings no answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, WinDiscoveryPlant,
    ::testing::Values(
        Case{"Address1", 1, 1, std::nullopt, {{kModule1, 1, true, kFirst.address}, {kForeign, 1, false, std::nullopt}}},
        Case{"Address7", 7, 7, std::nullopt, {{kModule7, 7, true, kSecond.address}}},
        Case{"Range0To9",
             0,
             9,
             std::nullopt,
             {{kModule1, 1, true, kFirst.address},
              {kForeign, 1, false, std::nullopt},
              {kModule7, 7, true, kSecond.address}}},
        Case{"Address7OnlyVia10_2_0_1", 7, 7, kSecond.address, {{kModule7, 7, true, kSecond.address}}},
        Case{"Address7OnlyVia10_1_0_1", 7, 7, kFirst.address, {}}, Case{"Address2Nobody", 2, 2, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(WinDiscovery, ViaAnAddressThePcHasNotIsNoInterface)
{
    REQUIRE_PLANT();
    kx::DiscoveryPlan plan;
    plan.via = ip(10, 9, 0, 1);
    bool sent = false;
    kx::DiscoveryControl control;
    // A progress report would mean that the run got as far as sending; the unknown `via` must be
    // refused before that.
    control.progress = [&](size_t, size_t) { sent = true; };
    const kx::DiscoverySummary summary = kx::discover(plan, control);
    EXPECT_EQ(summary.problem, kx::DiscoverySummary::Problem::NoInterface);
    EXPECT_FALSE(sent);
}

} // namespace
