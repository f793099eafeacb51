// kx4860 --trace: one line for every transaction of the run, workers'
// included, each whole; held against what the simulators themselves logged.
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

using Requests = std::vector<Simulator::Request>;

struct TraceLine {
    Simulator::Request request{};
    std::string place;
    int result = -1;
};

// The header, and each line's place, request and result; a line that is
// not whole fails the test.
std::vector<TraceLine> readTrace(const std::filesystem::path &file, std::string &header)
{
    std::ifstream in(file, std::ios::binary);
    std::getline(in, header);
    static const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  LAN (\S+)  address (\d+)  )"
                                 R"(request ((?:\d+ ){7}\d+)  reply (?:\d+ ){4}\d+  result (\d+) [^ ].*  \d+\.\d ms)");
    std::vector<TraceLine> found;
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "not a whole trace line: " << text;
            continue;
        }
        TraceLine traced;
        traced.place = match[1];
        std::istringstream values(match[3]);
        for (uint8_t &value : traced.request) {
            int number = 0;
            values >> number;
            value = uint8_t(number);
        }
        EXPECT_EQ(std::to_string(traced.request[0]), match[2].str()) << text;
        traced.result = std::stoi(match[4]);
        found.push_back(traced);
    }
    return found;
}

Requests requestsOf(const std::vector<TraceLine> &lines)
{
    Requests requests;
    for (const TraceLine &line : lines)
        requests.push_back(line.request);
    return requests;
}

TEST(ToolTrace, OneLineForEachTransactionTheModuleAnswered)
{
    ScratchFolder folder;
    Simulator sim("127.0.0.2", {"--address", "5"});
    ASSERT_TRUE(sim.running());
    const auto file = folder / "trace.txt";
    const ToolRun run = runTool(
        sim.options(5) + std::vector<std::string>{"--trace", file.string(), "backup", (folder / "b.json").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string header;
    const auto lines = readTrace(file, header);
    EXPECT_TRUE(header.starts_with("# kx4860 ")) << header;
    EXPECT_NE(header.find(", lan 127.0.0.2:" + sim.portText() + "/5, "), std::string::npos) << header;
    const Requests logged = sim.requests();
    EXPECT_EQ(logged.size(), 3u + 17u) << "identification and every register";
    EXPECT_EQ(requestsOf(lines), logged);
    for (const TraceLine &line : lines) {
        EXPECT_EQ(line.result, 0);
        EXPECT_EQ(line.place, "127.0.0.2:" + sim.portText());
    }
}

TEST(ToolTrace, WorkersWriteIntoOneTrace)
{
    const auto sims = modulesOnOnePort({{"127.0.0.2", {}}, {"127.0.0.3", {}}, {"127.0.0.4", {}}, {"127.0.0.5", {}}});
    ASSERT_EQ(sims.size(), 4u);
    ScratchFolder folder;
    const auto file = folder / "trace.txt";
    // Each of four workers on a module of its own, each reading every field.
    std::string targets;
    for (const auto &sim : sims)
        targets += sim->host() + ":" + sim->portText() + "/1\n";
    writeFile(folder / "targets.txt", targets);
    const ToolRun run = runTool({"--interface", "lan", "--jobs", "4", "--targets", (folder / "targets.txt").string(),
                                 "--trace", file.string(), "get"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string header;
    const auto lines = readTrace(file, header);
    // No --host: the settings' host is reached by no line, and not named.
    EXPECT_TRUE(std::regex_match(header, std::regex(R"(# kx4860 \S+, lan, every module of the targets file, )"
                                                    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
        << header;
    size_t logged = 0;
    for (const auto &sim : sims) {
        const Requests received = sim->requests();
        logged += received.size();
        // Each module's own lines, in the order it received them.
        Requests traced;
        for (const TraceLine &line : lines) {
            if (line.place == sim->host() + ":" + sim->portText())
                traced.push_back(line.request);
        }
        EXPECT_EQ(traced, received) << sim->host();
    }
    EXPECT_EQ(lines.size(), logged);
    EXPECT_EQ(logged, 4u * (3u + 17u));
}

// A host scan: the lines of each host, the silent one's too, tell it apart.
TEST(ToolTrace, EachLineOfAHostScanNamesItsHost)
{
    const auto sims = modulesOnOnePort({{"127.0.0.2", {}}, {"127.0.0.4", {}}});
    ASSERT_EQ(sims.size(), 2u);
    ScratchFolder folder;
    const auto file = folder / "trace.txt";
    const std::string port = sims[0]->portText();
    const ToolRun run = runTool({"--interface", "lan", "--port", port, "-a", "1", "--timeout", "200", "--trace",
                                 file.string(), "scan-hosts", "127.0.0.2-127.0.0.4"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string header;
    const auto lines = readTrace(file, header);
    EXPECT_NE(header.find(", lan 127.0.0.2-127.0.0.4:" + port + "/1, "), std::string::npos) << header;
    for (const std::string host : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        SCOPED_TRACE(host);
        std::vector<TraceLine> own;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(own),
                     [&](const TraceLine &line) { return line.place == host + ":" + port; });
        ASSERT_FALSE(own.empty());
        const auto sim = std::find_if(sims.begin(), sims.end(), [&](const auto &s) { return s->host() == host; });
        if (sim != sims.end()) {
            EXPECT_EQ(requestsOf(own), (*sim)->requests());
            EXPECT_EQ(own.back().result, 0);
        } else {
            EXPECT_NE(own.back().result, 0) << "no module there";
        }
    }
}

TEST(ToolTrace, AFileThatCannotBeWrittenSendsNothing)
{
    ScratchFolder folder;
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ToolRun run = runTool(sim.options() + std::vector<std::string>{"--trace", folder.path().string(), "get"});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.starts_with("kx4860: cannot write the trace ")) << run.err;
    EXPECT_EQ(sim.requests(), Requests{});
    const ToolRun empty = runTool(sim.options() + std::vector<std::string>{"--trace", "", "get"});
    EXPECT_EQ(empty.code, 2) << empty.err;
    EXPECT_EQ(sim.requests(), Requests{});
}

} // namespace
