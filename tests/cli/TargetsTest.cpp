// Hosts, the targets file and the ranges of the scans, as text.
#include "Targets.h"
#include "Printable.h"
#include "TextFile.h"

#include <gtest/gtest.h>

namespace {

using namespace cli;
using namespace kx;

// checkHost returns its verdict as text: an empty string for a usable host, otherwise the complete
// message. Both lists therefore compare strings.
TEST(Host, AddressesAndNamesOnly)
{
    for (const char *good : {"127.0.0.2", "0.0.0.1", "localhost", "module-7.plant.example", "a", "x1.y2"})
        EXPECT_EQ(checkHost(good), "") << good;
    // Four labels of 63 letters plus their dots make 256, and the last letter makes 257, above the
    // 253 that DNS allows a name. Since 63 is the longest legal label, only the total can refuse
    // it; the entry of 64 letters below tests the label limit by itself.
    std::string longName;
    for (int i = 0; i < 4; ++i)
        longName += std::string(63, 'a') + ".";
    longName += "a"; // 257 characters, each label fine
    for (const std::string &bad : {std::string(),          std::string("127.0.0.256"), std::string("127.0.0.999"),
                                   std::string("127.1"),   std::string("127.0.0.01"),  std::string("2130706433"),
                                   std::string("127.0.0"), std::string("1.2.3.4.5"),   std::string("-lead"),
                                   std::string("trail-"),  std::string("a..b"),        std::string(".a"),
                                   std::string("a b"),     std::string("a_b"),         std::string("a/b"),
                                   std::string("a:b"),     std::string("host\n"),      std::string("[::1]"),
                                   std::string("--help"),  std::string(64, 'a'),       longName})
        EXPECT_EQ(checkHost(bad), inQuotes(bad) + " is not an IPv4 address or host name") << bad;
}

TEST(TargetsFile, LinesCommentsAndDefaults)
{
    const TargetList list = parseTargets("# modules of hall 2\r\n"
                                         "127.0.0.2\r\n"
                                         "\n"
                                         "   127.0.0.3:5001/7   ip=10.0.0.3  udp-port=5003 # the press\n"
                                         "/9\n"
                                         ":6000\n"
                                         "\t\n"
                                         "module-4/16 address=5");
    ASSERT_EQ(list.error, "");
    ASSERT_EQ(list.targets.size(), 5u);
    const Target &first = list.targets[0];
    EXPECT_EQ(first.host, "127.0.0.2");
    // Parts that a line leaves out stay unset in the target; parsing puts no default in their
    // place.
    EXPECT_FALSE(first.port);
    EXPECT_FALSE(first.address);
    EXPECT_TRUE(first.fields.empty());
    EXPECT_EQ(first.line, 2);

    const Target &second = list.targets[1];
    EXPECT_EQ(second.host, "127.0.0.3");
    EXPECT_EQ(second.port, 5001);
    EXPECT_EQ(second.address, 7);
    // The set of fields given is kept apart from their values, so contains() tells whether the
    // line named a field at all.
    EXPECT_TRUE(second.fields.contains(Field::Ip));
    EXPECT_TRUE(second.fields.contains(Field::UdpPort));
    EXPECT_EQ(second.fields.values.udpPort, 5003);
    EXPECT_EQ(second.line, 4);

    // The host may be left out: "/9" carries just a module address and ":6000" just a port.
    EXPECT_EQ(list.targets[2].host, "");
    EXPECT_EQ(list.targets[2].address, 9);
    EXPECT_EQ(list.targets[3].port, 6000);
    EXPECT_EQ(list.targets[4].host, "module-4");
    EXPECT_EQ(list.targets[4].address, 16);
    EXPECT_EQ(list.targets[4].line, 8);
}

TEST(TargetsFile, TheFirstBadLineNamed)
{
    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.2\n127.0.0.3:70000\n", "line 2: UDP port \"70000\" is not a number 1-65535"},
        {"127.0.0.3:0", "line 1: UDP port \"0\" is not a number 1-65535"},
        // Decimal only, as every number the tool takes.
        {"module-4/0x10", "line 1: module address \"0x10\" is not a number 0-255"},
        {"module-4/$10", "line 1: module address \"$10\" is not a number 0-255"},
        {"module-4/+1", "line 1: module address \"+1\" is not a number 0-255"},
        {"module-4/01", "line 1: module address \"01\" is not a number 0-255"},
        {"127.0.0.2:05000", "line 1: UDP port \"05000\" is not a number 1-65535"},
        // A huge line is quoted in part.
        {"/" + std::string(100000, '7'),
         "line 1: module address \"" + std::string(60, '7') + "...\" is not a number 0-255"},
        {"127.0.0.2/256", "line 1: module address \"256\" is not a number 0-255"},
        {"127.0.0.2/", "line 1: module address \"\" is not a number 0-255"},
        {"\n\n127.0.0.300", "line 3: \"127.0.0.300\" is not an IPv4 address or host name"},
        {"/", "line 1: module address \"\" is not a number 0-255"},
        {"127.0.0.2 ip=1.2.3", "line 1: ip: \"1.2.3\" is not four numbers 0-255 as A.B.C.D"},
        {"127.0.0.2 ip=1.2.3.4 ip=1.2.3.5", "line 1: ip is given twice"},
        {"127.0.0.2 speed=9600", "line 1: \"speed\" is no field (fields: " + std::string(fieldNames()) + ")"},
        {"ip=10.0.0.1", "line 1: \"ip=10.0.0.1\" is not an IPv4 address or host name"},
    };
    for (const auto &[text, error] : cases) {
        const TargetList list = parseTargets(text);
        EXPECT_EQ(list.error, error) << text;
        EXPECT_TRUE(list.targets.empty()) << text;
    }
    // No targets is not in itself an error: empty text gives an empty list and an empty message,
    // so failure has to be read from error.
    EXPECT_TRUE(parseTargets("# nothing but comments\n\n").targets.empty());
    EXPECT_EQ(parseTargets("").error, "");
}

struct RangeCase {
    const char *text;
    const char *first; // null: refused
    const char *last;
};

// The fixture holds nothing; it ties RangeCase to TEST_P as the parameter type.
class HostRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(HostRanges, FormsAndLimits)
{
    const RangeCase &c = GetParam();
    std::string error;
    const auto range = parseHostRange(c.text, error);
    // A refused row must return here, as the checks below dereference the range and compare with
    // c.first, which is null.
    if (!c.first) {
        EXPECT_FALSE(range);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(range) << error;
    EXPECT_EQ(dottedAddress(range->first), c.first);
    EXPECT_EQ(dottedAddress(range->last), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostRanges,
    ::testing::Values(
        RangeCase{"127.0.0.2-127.0.0.9", "127.0.0.2", "127.0.0.9"},
        RangeCase{"127.0.0.250-127.0.1.3", "127.0.0.250", "127.0.1.3"},
        RangeCase{"127.0.0.5", "127.0.0.5", "127.0.0.5"}, RangeCase{"127.0.0.5-127.0.0.5", "127.0.0.5", "127.0.0.5"},
        RangeCase{"127.0.0.0/29", "127.0.0.1", "127.0.0.6"}, RangeCase{"127.0.0.77/24", "127.0.0.1", "127.0.0.254"},
        RangeCase{"127.0.0.4/30", "127.0.0.5", "127.0.0.6"}, RangeCase{"127.0.0.4/31", "127.0.0.4", "127.0.0.5"},
        RangeCase{"127.0.0.4/32", "127.0.0.4", "127.0.0.4"}, RangeCase{"127.1.0.0/16", "127.1.0.1", "127.1.255.254"},
        RangeCase{"127.1.0.0-127.1.255.255", "127.1.0.0", "127.1.255.255"}, RangeCase{"127.0.0.0/15", nullptr, nullptr},
        RangeCase{"127.1.0.0-127.2.0.0", nullptr, nullptr}, RangeCase{"127.0.0.9-127.0.0.2", nullptr, nullptr},
        RangeCase{"127.0.0.0/33", nullptr, nullptr}, RangeCase{"127.0.0.0/", nullptr, nullptr},
        RangeCase{"127.0.0.0/+8", nullptr, nullptr}, RangeCase{"127.0.0.0/0x18", nullptr, nullptr},
        RangeCase{"127.0.0/24", nullptr, nullptr}, RangeCase{"127.0.0.1-", nullptr, nullptr},
        RangeCase{"localhost", nullptr, nullptr}, RangeCase{"", nullptr, nullptr}));

TEST(AddressRanges, FromToOrOne)
{
    std::string error;
    const auto whole = parseAddressRange("0-255", error);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->first, 0);
    EXPECT_EQ(whole->last, 255);
    const auto one = parseAddressRange("7", error);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->first, 7);
    EXPECT_EQ(one->last, 7);
    // Open ends are refused, so "5-" does not mean 5-255 and "-5" does not mean 0-5. Reversed
    // ranges, signs, hex and leading zeros fail as well.
    for (const char *bad : {"", "-", "5-", "-5", "1-256", "9-3", "a-b", "1--2", "1-2-3", "0x10-0x1F", "+1-5", "01-5"}) {
        // Cleared on each pass, or the message from the previous bad text would satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(parseAddressRange(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

} // namespace
