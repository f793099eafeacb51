// kx4860 discover as a user runs it, on the plant of tests/support/netns-plant.sh:
// the PC at 10.1.0.1/24 and 10.2.0.1/24 on br0; modules at 10.1.0.10
// (address 1), 10.2.0.20 (address 7), 10.3.0.30 (address 1, a foreign
// subnet), 10.1.0.40 (address 1, wrong checksums), 10.1.0.50 (silent) and
// 10.1.0.60 (address 9 at port 5002, 400 ms late).
// ctest runs this program inside the plant; anywhere else the cases that
// broadcast are skipped, never run. The refusals run in a namespace of
// their own without any network, so that not even a fault could send.
#include "Printable.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <regex>

namespace {

using kx::Json;

bool inPlant()
{
    return std::getenv("KX_PLANT") != nullptr;
}

#define REQUIRE_PLANT()                                                                                                \
    if (!inPlant())                                                                                                    \
    GTEST_SKIP() << "broadcasts only inside tests/support/netns-plant.sh, as ctest runs it"

const std::string kFoundAt1 = "10.1.0.10:5000/1  # KX-4860  v.2.01";
const std::string kForeign = "10.3.0.30:5000/1  # KX-4860  v.2.01";
const std::string kFoundAt7 = "10.2.0.20:5000/7  # KX-4860  v.2.01";
const std::string kForeignNote = "kx4860: 10.3.0.30 lies in none of this PC's networks: a unicast request to it will "
                                 "not be routed until this PC has an address in its network or a route to it\n";

std::vector<std::string> sortedLines(const std::string &text)
{
    std::vector<std::string> found = lines(text);
    std::sort(found.begin(), found.end());
    return found;
}

// No settings file beside the tool: every case names what it needs.
std::vector<std::string> lan(const std::vector<std::string> &args)
{
    return std::vector<std::string>{"--interface", "lan"} + args;
}

TEST(ToolDiscover, FindsEachModuleOnceWithItsNoteAndExitCode)
{
    REQUIRE_PLANT();
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> out; // sorted: each is printed as it answers
        std::string err;
    };
    const Case cases[] = {
        // The wrong checksum and the silent module are no finds.
        {"address 1", lan({"discover", "1"}), 0, {kFoundAt1, kForeign}, kForeignNote},
        {"the connection's address", lan({"-a", "7", "discover"}), 0, {kFoundAt7}, ""},
        {"every address", lan({"discover", "0-255"}), 0, {kFoundAt1, kFoundAt7, kForeign}, kForeignNote},
        // 10.1.0.10 has no route back to 10.2.0.1; the foreign module's
        // default route is its link.
        {"one interface", lan({"discover", "0-255", "--via", "10.2.0.1"}), 0, {kFoundAt7, kForeign}, kForeignNote},
        {"an address no interface holds",
         lan({"discover", "1", "--via", "10.9.0.1"}),
         2,
         {},
         "kx4860: --via 10.9.0.1: no interface of this PC that can broadcast holds that address (they hold br0 "
         "10.1.0.1, br0 10.2.0.1); nothing was sent\n"},
        {"a port nobody listens at",
         lan({"--port", "5001", "discover", "1"}),
         1,
         {},
         "kx4860: no module answered the broadcast at address 1, port 5001 (br0 10.1.0.1, br0 10.2.0.1); a module's "
         "firmware may not answer broadcasts: search a host range, as kx4860 --interface lan --port 5001 -a 1 "
         "scan-hosts 10.1.0.0/24\n"},
        // The replies are awaited for --timeout after the last request.
        {"a slow module within the time-out",
         lan({"--port", "5002", "--timeout", "1500", "discover", "9"}),
         0,
         {"10.1.0.60:5002/9  # KX-4860  v.2.01"},
         ""},
        {"a slow module after the time-out",
         lan({"--port", "5002", "--timeout", "100", "discover", "9"}),
         1,
         {},
         "kx4860: no module answered the broadcast at address 9, port 5002 (br0 10.1.0.1, br0 10.2.0.1); a module's "
         "firmware may not answer broadcasts: search a host range, as kx4860 --interface lan --port 5002 -a 9 "
         "scan-hosts 10.1.0.0/24\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(sortedLines(run.out), c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(ToolDiscover, JsonIsOneArrayWithReachabilityAndTheInterface)
{
    REQUIRE_PLANT();
    const ToolRun run = runTool(lan({"--json", "discover", "0-255"}));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, kForeignNote);
    Json array = parseJson(run.out);
    ASSERT_TRUE(array.is_array()) << run.out;
    std::sort(array.begin(), array.end(), [](const Json &a, const Json &b) { return a.at("host") < b.at("host"); });
    EXPECT_EQ(array, Json::parse(R"([
        {"host": "10.1.0.10", "port": 5000, "address": 1, "type": "KX-4860 ", "version": "2.01",
         "reachable": true, "interface": "br0", "via": "10.1.0.1"},
        {"host": "10.2.0.20", "port": 5000, "address": 7, "type": "KX-4860 ", "version": "2.01",
         "reachable": true, "interface": "br0", "via": "10.2.0.1"},
        {"host": "10.3.0.30", "port": 5000, "address": 1, "type": "KX-4860 ", "version": "2.01",
         "reachable": false, "interface": "br0", "via": "10.1.0.1"}])"))
        << run.out;

    const ToolRun none = runTool(lan({"--json", "--port", "5001", "discover", "7"}));
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "[]\n");
}

// Its output is a targets file, as scan-hosts' is: the modules in the PC's
// networks answer; the foreign one cannot be reached, as its note said.
TEST(ToolDiscover, ItsOutputIsATargetsFile)
{
    REQUIRE_PLANT();
    const ToolRun found = runTool(lan({"discover", "0-255"}));
    ASSERT_EQ(found.code, 0) << found.err;
    const ToolRun again = runTool(lan({"--timeout", "200", "--targets", "-", "identify"}), found.out);
    EXPECT_EQ(again.code, 1);
    std::vector<std::string> out = sortedLines(again.out);
    EXPECT_EQ(out, (std::vector<std::string>{"10.1.0.10:5000/1: type KX-4860", "10.1.0.10:5000/1: version 2.01",
                                             "10.2.0.20:5000/7: type KX-4860", "10.2.0.20:5000/7: version 2.01"}));
    // No route leads to it: the request cannot even be sent.
    EXPECT_EQ(again.err, "kx4860: 10.3.0.30:5000/1: no identification: Chyba přístupu na síť (code 13)\n"
                         "kx4860: 1 of 3 modules failed\n");
}

TEST(ToolDiscover, OnATerminalItsProgressGoesUpToTheWholeRange)
{
    REQUIRE_PLANT();
    const ToolRun run = runOnTerminal(lan({"discover", "0-255"}));
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<int> shares;
    for (size_t at = 0; (at = run.err.find("%  discovering addresses 0-255: ", at)) != std::string::npos; ++at)
        shares.push_back(std::stoi(run.err.substr(at - 4, 4)));
    ASSERT_FALSE(shares.empty()) << kx::printable(run.err);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << ::testing::PrintToString(shares);
    EXPECT_EQ(shares.back(), 100);
    // The line is gone before the note and at the end.
    EXPECT_NE(run.err.find("\r\033[K" + kForeignNote.substr(0, 20)), std::string::npos) << kx::printable(run.err);
    EXPECT_TRUE(run.err.ends_with("\r\033[K") || run.err.ends_with("\n")) << kx::printable(run.err);
}

TEST(ToolDiscover, AStopKeepsWhatWasFound)
{
    REQUIRE_PLANT();
    // A long gathering: only the signal ends the run soon.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "plain");
        Process tool(toolPath(),
                     lan(json ? std::vector<std::string>{"--json", "--timeout", "60000", "discover", "0-255"}
                              : std::vector<std::string>{"--timeout", "60000", "discover", "0-255"}));
        // The first find (of address 1) is out: "[" and its element with --json.
        std::string read;
        for (std::optional<std::string> line; (line = tool.readLine(std::chrono::seconds(20)));) {
            read += *line + "\n";
            if (line->find("10.1.0.10") != std::string::npos || line->find("10.3.0.30") != std::string::npos)
                break;
        }
        tool.signal(SIGINT);
        EXPECT_EQ(tool.finish(std::chrono::seconds(20)), 130);
        EXPECT_TRUE(std::regex_search(tool.err(), std::regex("kx4860: stopped by SIGINT after [0-9]+ of 256\n$")))
            << tool.err();
        const std::string out = read + tool.out();
        if (json) {
            const Json array = parseJson(out);
            ASSERT_TRUE(array.is_array()) << out;
            EXPECT_FALSE(array.empty());
        } else {
            const std::vector<std::string> found = lines(out);
            EXPECT_NE(std::find_if(found.begin(), found.end(),
                                   [](const std::string &line) { return line == kFoundAt1 || line == kForeign; }),
                      found.end())
                << out;
        }
    }
}

TEST(ToolDiscover, AClosedStandardOutputStopsIt)
{
    REQUIRE_PLANT();
    // Its reader is gone before the first write: the run stops there, long
    // before the gathering's end.
    Process tool(toolPath(), lan({"--json", "--timeout", "60000", "discover", "0-255"}));
    tool.closeOutput();
    EXPECT_EQ(tool.finish(std::chrono::seconds(20)), 3);
    EXPECT_TRUE(std::regex_match(tool.err(), std::regex("kx4860: stopped by a failed write to standard output after "
                                                        "[0-9]+ of 256\nkx4860: standard output: Broken pipe\n")))
        << tool.err();
}

// In a namespace of its own: only a loopback that is down.
std::optional<ToolRun> withoutNetwork(const std::vector<std::string> &args)
{
    const std::vector<std::string> unshare = {"--user", "--net", "--map-root-user"};
    if (runTool(unshare + std::vector<std::string>{"true"}, {}, "/usr/bin/unshare").code != 0)
        return std::nullopt;
    return runTool(unshare + std::vector<std::string>{toolPath()} + args, {}, "/usr/bin/unshare");
}

TEST(ToolDiscover, RefusedOffTheLanInterfaceAndWithoutABroadcastInterface)
{
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {"another interface type",
         {"--interface", "usb", "discover", "1"},
         2,
         "kx4860: discover works over the lan interface only, and the interface is usb\n"
         "Nothing was sent. Run kx4860 discover --help for its arguments.\n"},
        {"no interface that can broadcast", lan({"discover", "1"}), 1,
         "kx4860: no interface of this PC can broadcast (none is up with an IPv4 address, loopback aside); nothing "
         "was sent\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = withoutNetwork(c.args);
        if (!run)
            GTEST_SKIP() << "network namespaces cannot be made here";
        EXPECT_EQ(run->code, c.code);
        EXPECT_EQ(run->out, "");
        EXPECT_EQ(run->err, c.err);
    }
    const auto json = withoutNetwork(lan({"--json", "discover", "1"}));
    ASSERT_TRUE(json);
    EXPECT_EQ(parseJson(json->out),
              Json::parse(R"({"error": {"kind": "network", "message": "no interface of this PC can broadcast (none )"
                          R"(is up with an IPv4 address, loopback aside); nothing was sent"}})"))
        << json->out;
}

} // namespace
