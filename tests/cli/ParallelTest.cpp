// kx4860's parallel runs, the ones that put QLAN instances on several
// threads at once: a scan of addresses and --targets over many modules. In
// the tsan build the tool itself runs under ThreadSanitizer, which would
// end it with a report on standard error and exit code 66.
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ToolParallel, ScanAddressesOnManyWorkers)
{
    Simulator sim("127.0.0.2", {"--address", "77"});
    ASSERT_TRUE(sim.running());
    const ToolRun run =
        runTool(sim.options() + std::vector<std::string>{"--timeout", "100", "-j", "16", "scan-addresses", "0-127"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "address 77: KX-4860  v.2.01\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sim.requests().size(), 128u + 2);
}

TEST(ToolParallel, TargetsOnManyWorkers)
{
    std::vector<std::unique_ptr<Simulator>> sims;
    std::string targets;
    for (int i = 0; i < 6; ++i) {
        sims.push_back(std::make_unique<Simulator>("127.0.0." + std::to_string(2 + i),
                                                   std::vector<std::string>{"--set", "3=" + std::to_string(10 + i)}));
        ASSERT_TRUE(sims.back()->running());
        targets +=
            sims.back()->host() + ":" + sims.back()->portText() + "/1 udp-timeout=" + std::to_string(20 + i) + "\n";
    }
    const std::vector<std::string> args = {"--interface", "lan", "--timeout", "1000", "-j", "6", "--targets", "-"};
    const ToolRun set = runTool(args + std::vector<std::string>{"set"}, targets);
    EXPECT_EQ(set.code, 0) << set.err;
    const ToolRun get = runTool(args + std::vector<std::string>{"get", "ip", "udp-timeout"}, targets);
    EXPECT_EQ(get.code, 0) << get.err;
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        const std::string label = sims[size_t(i)]->host() + ":" + sims[size_t(i)]->portText() + "/1: ";
        expected += label + "ip 192.168.0." + std::to_string(10 + i) + "\n" + label + "udp-timeout " +
                    std::to_string(20 + i) + "\n";
    }
    EXPECT_EQ(get.out, expected);
    EXPECT_EQ(get.err, "");
}

TEST(ToolParallel, ScanHostsOnManyWorkers)
{
    const auto sims = modulesOnOnePort({{"127.0.0.3", {"--address", "9"}}, {"127.0.0.7", {"--address", "9"}}});
    ASSERT_EQ(sims.size(), 2u);
    const Simulator &first = *sims[0];
    const std::vector<std::string> args = {"--interface", "lan", "--port",     first.portText(),
                                           "-a",          "9",   "--timeout",  "100",
                                           "-j",          "12",  "scan-hosts", "127.0.0.1-127.0.0.12"};
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(lines(run.out).size(), 2u) << run.out;
    EXPECT_EQ(run.err, "");
    // On a terminal the workers also draw the progress line and print what
    // they find, each under its own lock.
    const ToolRun drawn = runOnTerminal(args);
    EXPECT_EQ(drawn.code, 0) << drawn.err;
    EXPECT_EQ(lines(drawn.out).size(), 2u) << drawn.out;
    EXPECT_EQ(drawn.err.find("ThreadSanitizer"), std::string::npos) << drawn.err;
}

} // namespace
