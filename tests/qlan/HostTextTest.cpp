// How QLAN reads a module host text, the same on Linux and on Windows: a
// text of digits and dots is an address or invalid and is never handed to
// the name service; any other text is a name to look up.
#include "UdpEndpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A.B.C.D from an address in network byte order; "none" for none.
std::string shown(const std::optional<qlan::Ipv4> &address)
{
    if (!address)
        return "none";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&*address);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

int lookups = 0;

// Stands in for the name service and counts what is asked of it.
std::optional<qlan::Ipv4> countingLookUp(const std::string &)
{
    ++lookups;
    return qlan::dottedAddress("127.0.0.7");
}

struct HostCase {
    const char *text;
    const char *address; // what resolveHost gives: "none" when nothing
    bool lookedUp;
};

const HostCase kHostCases[] = {
    {"127.0.0.1", "127.0.0.1", false},
    {"127.0.0.2", "127.0.0.2", false},
    {"255.255.255.255", "255.255.255.255", false},
    {"10.0.0.7", "10.0.0.7", false},
    {"0.0.0.0", "none", false}, // reaches no module
    {"127.0.0.999", "none", false},
    {"127.0.0.256", "none", false},
    {"127.0.0.01", "none", false},
    {"127.000.0.1", "none", false},
    {"127.1", "none", false},
    {"127.0.0", "none", false},
    {"1.2.3.4.5", "none", false},
    {"2130706433", "none", false},
    {"127..0.1", "none", false},
    {"127.0.0.1.", "none", false},
    {".127.0.0.1", "none", false},
    {"1270.0.0.1", "none", false},
    {"...", "none", false},
    {"", "none", false},
    {"module.local", "127.0.0.7", true},
    {"127.0.0.1a", "127.0.0.7", true},
    {"localhost", "127.0.0.7", true},
};

TEST(HostText, DigitsAndDotsAreAnAddressOrInvalidAndNeverLookedUp)
{
    for (const HostCase &c : kHostCases) {
        lookups = 0;
        int idle = 0;
        const auto address = qlan::resolveHost(
            c.text, [&idle] { ++idle; }, countingLookUp);
        EXPECT_EQ(shown(address), c.address) << '"' << c.text << '"';
        EXPECT_EQ(lookups, c.lookedUp ? 1 : 0) << '"' << c.text << '"';
        EXPECT_EQ(qlan::digitsAndDotsOnly(c.text), !c.lookedUp) << '"' << c.text << '"';
        if (!c.lookedUp && std::string(c.text) != "0.0.0.0") {
            EXPECT_EQ(shown(qlan::dottedAddress(c.text)), c.address) << '"' << c.text << '"';
        }
    }
}

TEST(HostText, EveryNumberOfAnAddressInPlace)
{
    for (int n = 0; n < 256; ++n) {
        const std::string number = std::to_string(n);
        for (int place = 0; place < 4; ++place) {
            std::string text;
            for (int i = 0; i < 4; ++i)
                text += (i ? "." : "") + (i == place ? number : std::string("1"));
            EXPECT_EQ(shown(qlan::dottedAddress(text)), text);
        }
    }
}

} // namespace
