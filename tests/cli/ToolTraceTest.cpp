// kx4860 --trace: one line for every transaction of the run, workers'
// included, each whole; held against what the simulators themselves logged.
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

using Requests = std::vector<Simulator::Request>;

// The result starts at -1, which no parsed line can produce because the pattern in readTrace takes
// only digits there.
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
    // The groups are 1 the place, 2 the address, 3 the eight request numbers (seven followed by a
    // space, then one more) and 4 the result. The five reply numbers must be present but are not
    // captured. The text after the result must not be empty, and the duration has exactly one
    // decimal.
    static const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  LAN (\S+)  address (\d+)  )"
                                 R"(request ((?:\d+ ){7}\d+)  reply (?:\d+ ){4}\d+  result (\d+) [^ ].*  \d+\.\d ms)");
    std::vector<TraceLine> found;
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            // This failure does not end the test: the line is left out of the returned list and
            // reading goes on, so one run reports every broken line.
            ADD_FAILURE() << "not a whole trace line: " << text;
            continue;
        }
        TraceLine traced;
        traced.place = match[1];
        std::istringstream values(match[3]);
        for (uint8_t &value : traced.request) {
            // Read through an int, because >> into a uint8_t takes one character: "5" would be
            // stored as 53, its character code.
            int number = 0;
            values >> number;
            value = uint8_t(number);
        }
        // The address stands in the line twice, as a column and as the first request byte.
        // Comparing them as text also rejects padding: byte 5 must be shown as "5", not "05".
        EXPECT_EQ(std::to_string(traced.request[0]), match[2].str()) << text;
        traced.result = std::stoi(match[4]);
        found.push_back(traced);
    }
    return found;
}

// Keeps the order and any repeats, so comparing the outcome with a simulator's log checks sequence
// and count as well as content.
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
    // The connection is written as host:port/address, so the /5 here is the address given to both
    // the simulator and the tool.
    EXPECT_NE(header.find(", lan 127.0.0.2:" + sim.portText() + "/5, "), std::string::npos) << header;
    const Requests logged = sim.requests();
    EXPECT_EQ(logged.size(), 3u + 17u) << "identification and every register";
    // With one module, the order of the file must be the order of arrival. A line that is missing,
    // doubled or swapped makes the two lists differ.
    EXPECT_EQ(requestsOf(lines), logged);
    for (const TraceLine &line : lines) {
        EXPECT_EQ(line.result, 0);
        EXPECT_EQ(line.place, "127.0.0.2:" + sim.portText());
    }
}

TEST(ToolTrace, WorkersWriteIntoOneTrace)
{
    // The four modules differ by host alone, so the place of a line is enough to say which one it
    // belongs to.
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
        // Lines of different workers may interleave in any way, so the file as a whole has no
        // fixed order to compare. Picking out one module's lines leaves a sequence that has.
        for (const TraceLine &line : lines) {
            if (line.place == sim->host() + ":" + sim->portText())
                traced.push_back(line.request);
        }
        EXPECT_EQ(traced, received) << sim->host();
    }
    // Catches what the loop above passes over: a line whose place is none of the four modules
    // would match no filter, yet still count here.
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
    // A host that does not answer is no failure of the scan: the exit code is still 0.
    ASSERT_EQ(run.code, 0) << run.err;
    std::string header;
    const auto lines = readTrace(file, header);
    EXPECT_NE(header.find(", lan 127.0.0.2-127.0.0.4:" + port + "/1, "), std::string::npos) << header;
    for (const std::string host : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        SCOPED_TRACE(host);
        std::vector<TraceLine> own;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(own),
                     [&](const TraceLine &line) { return line.place == host + ":" + port; });
        // Must stop the test here, since own.back() below is undefined on an empty vector. For the
        // silent host it also shows that unanswered attempts are traced.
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
    // The trace destination is the scratch folder itself, which cannot be opened as a file for
    // writing.
    const ToolRun run = runTool(sim.options() + std::vector<std::string>{"--trace", folder.path().string(), "get"});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.starts_with("kx4860: cannot write the trace ")) << run.err;
    EXPECT_EQ(sim.requests(), Requests{});
    // An empty name is turned down with exit code 2, unlike the 3 for a destination that cannot be
    // written.
    const ToolRun empty = runTool(sim.options() + std::vector<std::string>{"--trace", "", "get"});
    EXPECT_EQ(empty.code, 2) << empty.err;
    EXPECT_EQ(sim.requests(), Requests{});
}

// Where a trace may go is decided as for a backup, before anything is sent:
// what cannot take it is refused at once (a named pipe nobody reads does
// not hold the tool in its open), and what was there stays.
TEST(ToolTrace, WhatCannotTakeATraceIsRefusedBeforeAnythingIsSent)
{
    ScratchFolder folder;
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    // Opening a pipe for writing normally blocks until something opens it for reading, so a tool
    // that simply opened this one would hang.
    ASSERT_EQ(::mkfifo((folder / "unread").c_str(), 0600), 0);
    writeFile(folder / "locked.txt", "keep me\n");
    ::chmod((folder / "locked.txt").c_str(), 0444);
    const std::string p = folder.path().string() + "/";
    // Each message is compared with the whole of standard error, so any further output fails too.
    // The folder case uses the path without the trailing slash that p carries.
    const std::pair<std::string, std::string> cases[] = {
        {p + "unread", "kx4860: cannot write the trace \"" + p + "unread\": a named pipe that no program reads\n"},
        {p + "locked.txt", "kx4860: cannot write the trace \"" + p + "locked.txt\" is read-only\n"},
        {p + "missing/t.txt", "kx4860: cannot write the trace folder \"" + p + "missing\" does not exist\n"},
        {folder.path().string(), "kx4860: cannot write the trace \"" + folder.path().string() + "\" is a folder\n"},
    };
    for (const auto &[destination, message] : cases) {
        Process tool(toolPath(), sim.options() + std::vector<std::string>{"--trace", destination, "get"});
        // The bound turns a tool stuck in its open into a failure of this test instead of a hang
        // of the whole run.
        ASSERT_TRUE(tool.endsWithin(std::chrono::seconds(20))) << destination << ": still waiting";
        EXPECT_EQ(tool.finish(), 3) << destination;
        EXPECT_EQ(tool.err(), message);
        EXPECT_EQ(tool.out(), "");
    }
    EXPECT_EQ(sim.requests(), Requests{});
    EXPECT_EQ(readFile(folder / "locked.txt"), "keep me\n");
}

// Through a link its target takes the trace and the link stays; a named
// pipe with a reader and standard error ("-") are written into.
TEST(ToolTrace, ThroughALinkIntoAPipeAndToStandardError)
{
    ScratchFolder folder;
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    // Counts line ends, so a last line cut off before its newline is not counted.
    const auto linesIn = [](const std::string &text) { return std::count(text.begin(), text.end(), '\n'); };

    writeFile(folder / "real.txt", "an older trace\n");
    // The relative target is resolved from the folder of the link, not from the working directory,
    // so it means the real.txt written above.
    std::filesystem::create_symlink("real.txt", folder / "link.txt");
    ASSERT_EQ(
        runTool(sim.options() + std::vector<std::string>{"--trace", (folder / "link.txt").string(), "get", "ip"}).code,
        0);
    // Writing a new file and renaming it over the destination would leave a plain file here in
    // place of the link.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    const std::string traced = readFile(folder / "real.txt");
    EXPECT_TRUE(traced.starts_with("# kx4860 ")) << traced;
    // One header, three identification requests and four for the field make eight lines. Had the
    // older text been kept, there would be a ninth.
    EXPECT_EQ(linesIn(traced), 1 + 3 + 4) << traced;
    EXPECT_EQ(sim.requests().size(), 3u + 4u);

    const std::filesystem::path pipe = folder / "pipe";
    // The reader has to be there before the tool starts, because a pipe without one is refused.
    const PipeReader reader(pipe);
    ASSERT_TRUE(reader.ready());
    const ToolRun piped = runTool(sim.options() + std::vector<std::string>{"--trace", pipe.string(), "get", "ip"});
    const std::string received = reader.received();
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_TRUE(received.starts_with("# kx4860 ")) << received;
    EXPECT_EQ(linesIn(received), 1 + 3 + 4);
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);

    const ToolRun toError = runTool(sim.options() + std::vector<std::string>{"--trace", "-", "get", "ip"});
    EXPECT_EQ(toError.code, 0) << toError.err;
    EXPECT_TRUE(toError.err.starts_with("# kx4860 ")) << toError.err;
    // The same eight lines as in a file, so nothing but the trace may appear on standard error,
    // while the value asked for still goes to standard output.
    EXPECT_EQ(linesIn(toError.err), 1 + 3 + 4) << toError.err;
    EXPECT_TRUE(toError.out.starts_with("ip ")) << toError.out;
    EXPECT_FALSE(std::filesystem::exists("-")) << "no file named -";
    EXPECT_EQ(sim.requests().size(), 2 * (3u + 4u));
}

} // namespace
