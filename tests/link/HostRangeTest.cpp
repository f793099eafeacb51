// Host ranges as the scans take them: each form, its edges, and what is
// refused and why.
#include "HostRange.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;
using P = HostRangeProblem;

// Each row is parsed under the default limit. For a refused row the range must be absent, and its
// addresses are left null because there is nothing to compare.
TEST(HostRange, Table)
{
    struct Case {
        const char *text;
        P problem;
        const char *first = nullptr;
        const char *last = nullptr;
        // The whole IPv4 space holds 2^32 = 4294967296 hosts, one more than 32 bits can count. The
        // count is compared in every row, so it must stay 0 for accepted ranges and for all
        // refusals but TooMany.
        uint64_t count = 0; // of a range refused as too many
    };
    const std::vector<Case> cases = {
        {"127.0.0.1-127.0.0.3", P::None, "127.0.0.1", "127.0.0.3"},
        {"127.0.0.1-127.0.0.1", P::None, "127.0.0.1", "127.0.0.1"},
        {"127.0.0.9", P::None, "127.0.0.9", "127.0.0.9"},
        {"10.0.0.255-10.0.1.0", P::None, "10.0.0.255", "10.0.1.0"},
        {"127.0.0.3-127.0.0.1", P::Reversed},
        {"10.0.1.0-10.0.0.255", P::Reversed},
        // A network without its own address and its broadcast address...
        {"192.168.1.77/24", P::None, "192.168.1.1", "192.168.1.254"},
        {"10.0.0.0/30", P::None, "10.0.0.1", "10.0.0.2"},
        // ... but /31 and /32 have none to leave out.
        {"10.0.0.1/31", P::None, "10.0.0.0", "10.0.0.1"},
        {"10.0.0.7/32", P::None, "10.0.0.7", "10.0.0.7"},
        // 4,096 hosts and one more.
        {"10.0.0.0-10.0.15.255", P::None, "10.0.0.0", "10.0.15.255"},
        {"10.0.0.0-10.0.16.0", P::TooMany, nullptr, nullptr, 4097},
        {"10.0.0.0/20", P::None, "10.0.0.1", "10.0.15.254"},
        {"10.0.0.0/19", P::TooMany, nullptr, nullptr, 8190},
        {"0.0.0.0/0", P::TooMany, nullptr, nullptr, 4294967294},
        {"0.0.0.0-255.255.255.255", P::TooMany, nullptr, nullptr, 4294967296},
        {"10.0.0.0/33", P::BadPrefix},
        {"10.0.0.0/", P::BadPrefix},
        {"10.0.0.0/024", P::BadPrefix},
        {"10.0.0/24", P::BadPrefix},
        {"10.0.0.1-", P::NotARange},
        {"-10.0.0.1", P::NotARange},
        {"10.0.0.01", P::NotARange},
        {"10.0.0.256", P::NotARange},
        {"10.0.0.1 - 10.0.0.2", P::NotARange},
        {"host.example", P::NotARange},
        {"", P::NotARange},
    };
    for (const Case &c : cases) {
        const HostRangeParse parse = parseHostRange(c.text);
        EXPECT_EQ(parse.problem, c.problem) << c.text;
        EXPECT_EQ(parse.range.has_value(), c.problem == P::None) << c.text;
        EXPECT_EQ(parse.count, c.count) << c.text;
        // The checks above let the loop go on after a failure, so the range must be tested before
        // it is dereferenced.
        if (parse.range && c.first) {
            EXPECT_EQ(dottedAddress(parse.range->first), c.first) << c.text;
            EXPECT_EQ(dottedAddress(parse.range->last), c.last) << c.text;
            EXPECT_LE(parse.range->count(), kMaxScanHosts) << c.text;
        }
    }
}

TEST(HostRange, TheLimitIsTheCallers)
{
    // These are the same 8190 hosts the table sees refused under the default limit.
    EXPECT_EQ(parseHostRange("10.0.0.0/19", 65536).problem, P::None);
    // The range holds three hosts: a limit of 2 refuses it and still reports the 3, a limit of 3
    // takes it.
    EXPECT_EQ(parseHostRange("10.0.0.1-10.0.0.3", 2).problem, P::TooMany);
    EXPECT_EQ(parseHostRange("10.0.0.1-10.0.0.3", 2).count, 3u);
    EXPECT_EQ(parseHostRange("10.0.0.1-10.0.0.3", 3).range, (HostRange{0x0A000001, 0x0A000003}));
}

TEST(HostRange, DottedBothWays)
{
    // Zero and all ones are the edges of the 32-bit range; the first octet sits in the highest
    // byte.
    for (const uint32_t address : {0u, 1u, 0x7F000001u, 0xC0A80063u, 0xFFFFFFFFu})
        EXPECT_EQ(parseDottedAddress(dottedAddress(address)), address) << dottedAddress(address);
    EXPECT_EQ(dottedAddress(0xC0A80063), "192.168.0.99");
}

// Which host texts are an address or invalid, never a name.
TEST(HostRange, DigitsAndDotsOnly)
{
    // Only the characters decide, not the form: an empty text, an octet of 999 and a doubled dot
    // all pass.
    for (const char *text : {"", ".", "127.0.0.1", "127.0.0.999", "127.1", "2130706433", "1..2"})
        EXPECT_TRUE(digitsAndDotsOnly(text)) << '"' << text << '"';
    for (const char *text : {"localhost", "127.0.0.1a", "127.0.0.1 ", "-1.0.0.1", "0x7f.0.0.1", "1,2"})
        EXPECT_FALSE(digitsAndDotsOnly(text)) << '"' << text << '"';
}

} // namespace
