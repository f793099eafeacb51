// The other five interfaces through their driver libraries: the stand-ins
// beside the tool, each answering through a software module of its own at
// bus address 1 that lives as long as the tool's process.
#include "ToolSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the tool over interfaces other than lan and checks exit codes, standard output and standard
// error. Each table entry pairs a label for failure messages with the options that select one
// interface, and the first test puts every entry through the same commands. The later tests scan a
// line and feed target lists on standard input. Module state ends with each tool process, so no
// run sees what an earlier one wrote.
struct Interface {
    const char *name;
    std::vector<std::string> options;
};

const Interface kOutside[] = {
    {"com", {"--interface", "com", "--com-port", "3"}},
    {"isa", {"--interface", "isa", "--isa-base", "2A0h"}},
    {"pci", {"--interface", "pci"}},
    {"usb", {"--interface", "usb"}},
    {"kx", {"--interface", "kx", "--host", "127.0.0.2", "--port", "5000", "--timeout", "50"}},
};

TEST(ToolInterfaces, EachThroughItsOwnLibrary)
{
    for (const Interface &i : kOutside) {
        const std::vector<std::string> at1 = i.options + std::vector<std::string>{"-a", "1", "-b", "19200"};
        const ToolRun identify = runTool(at1 + std::vector<std::string>{"identify"});
        EXPECT_EQ(identify.code, 0) << i.name << ": " << identify.err;
        EXPECT_EQ(identify.out, "type KX-4860\nversion 2.01\n") << i.name;

        const ToolRun get = runTool(at1 + std::vector<std::string>{"--json", "get", "address", "ip"});
        EXPECT_EQ(parseJson(get.out), kx::Json::parse(R"({"address": 1, "ip": "192.168.0.99"})")) << i.name;

        const ToolRun set = runTool(at1 + std::vector<std::string>{"set", "udp-timeout=20", "address=2"});
        EXPECT_EQ(set.code, 0) << i.name << ": " << set.err;
        // The address is reported first although it was given last, so the output does not follow
        // argument order. Only the start is compared.
        EXPECT_TRUE(set.out.starts_with("address 2\nudp-timeout 20\nThe module takes the new address when it "
                                        "restarts:\n"))
            << set.out;

        // The address=2 set above went to a module that ended with that run; this run's new module
        // is at 1, so asking 2 fails.
        const ToolRun absent = runTool(i.options + std::vector<std::string>{"-a", "2", "identify"});
        EXPECT_EQ(absent.code, 1) << i.name;
        EXPECT_NE(absent.err.find("(code 12)"), std::string::npos) << absent.err;
    }
}

TEST(ToolInterfaces, ScanAddressesOnALine)
{
    const ToolRun scan = runTool({"--interface", "usb", "scan-addresses", "0-40"});
    EXPECT_EQ(scan.code, 0) << scan.err;
    EXPECT_EQ(scan.out, "address 1: KX-4860  v.2.01\n");
    const ToolRun json = runTool({"--interface", "com", "--json", "-j", "8", "scan-addresses", "1-2"});
    // The type keeps its trailing space here, which also explains the two spaces before "v." in
    // the text output.
    EXPECT_EQ(parseJson(json.out), kx::Json::parse(R"([{"address": 1, "type": "KX-4860 ", "version": "2.01"}])"));
}

TEST(ToolInterfaces, TargetsOnALineOneAfterAnother)
{
    const ToolRun run = runTool({"--interface", "pci", "--targets", "-", "get", "address"}, "/1\n/2\n/1x\n");
    EXPECT_EQ(run.code, 2) << "a bad line stops the run before it starts";
    // The valid /1 comes before the malformed /1x, so empty output shows the whole list is checked
    // first.
    EXPECT_EQ(run.out, "");
    const ToolRun two = runTool({"--interface", "pci", "--targets", "-", "get", "address"}, "/1\n/2\n");
    // One failed target is enough for exit code 1, yet the result of /1 is still printed.
    EXPECT_EQ(two.code, 1);
    EXPECT_EQ(two.out, "/1: address 1\n");
    EXPECT_EQ(two.err, "kx4860: /2: no identification: Chyba spojení s modulem KX-4860 (code 12)\n"
                       "kx4860: 1 of 2 modules failed\n");
    const ToolRun host = runTool({"--interface", "usb", "--targets", "-", "get"}, "127.0.0.2/1\n");
    EXPECT_EQ(host.code, 2);
    EXPECT_NE(host.err.find("the usb interface takes no host or port; write /ADDRESS"), std::string::npos);
}

} // namespace
