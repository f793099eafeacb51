// SIGINT and SIGTERM while kx4860 works: the transaction in flight
// finishes, a register written is read back, nothing further is written,
// the report says what was and was not written, no file is left half made,
// and the run ends with 130 or 143. The signal comes once the module has
// seen the request it is meant to interrupt (it replies late, so the tool
// is then waiting for the reply).
#include "Text.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using cli::Json;
using Request = Simulator::Request;

// A module at address 5 holding 10.0.0.5, port 5001, time-out 30 s, 38400 Bd.
const std::vector<std::string> kModule5 = {"--address", "5",     "--set", "0=10",  "--set", "1=0",
                                           "--set",     "2=0",   "--set", "3=5",   "--set", "32=137",
                                           "--set",     "33=19", "--set", "48=30", "--set", "62=6"};

bool isWrite(const Request &r, uint8_t registerIndex)
{
    return r[1] == 103 && r[4] == registerIndex;
}

bool isRead(const Request &r, uint8_t registerIndex)
{
    return r[1] == 102 && r[4] == registerIndex;
}

// Every write is followed at once by the read-back of its register.
void expectEachWriteReadBack(const std::vector<Request> &sent)
{
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i][1] != 103)
            continue;
        ASSERT_LT(i + 1, sent.size()) << "register " << int(sent[i][4]) << " written last and never read back";
        EXPECT_TRUE(isRead(sent[i + 1], sent[i][4])) << "register " << int(sent[i][4]) << " not read back at once";
    }
}

struct StopCase {
    const char *what;
    std::vector<std::string> args;                // after the connection's options
    int signal;                                   // sent once the module has seen...
    std::function<bool(const Request &)> waitFor; // ... this request
    std::vector<uint8_t> writes;                  // every register written, in order
    std::string err;
    std::string out; // "PORT" stands for the module's port
};

TEST(ToolSignals, ASetOrRestoreStopsAfterTheRegisterInFlightAndSaysWhatItWrote)
{
    Simulator source("127.0.0.2", kModule5);
    Simulator target("127.0.0.3", {"--address", "5", "--delay", "150"});
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string backup = (folder / "b.json").string();
    ASSERT_EQ(runTool(source.options(5) + std::vector<std::string>{"backup", backup}).code, 0);

    const StopCase cases[] = {
        {"set, SIGINT in the ip's second register",
         {"set", "ip=10.1.2.3", "udp-port=6000"},
         SIGINT,
         [](const Request &r) { return isWrite(r, 1); },
         {0, 1},
         "kx4860: stopped by SIGINT before writing ip (register 2)\n"
         "kx4860: written and read back before it: ip (registers 0-1)\n"
         "kx4860: not written: ip (registers 2-3), udp-port (registers 32-33)\n",
         // The ip half written is read back and said; no restart is offered.
         "ip was written only in part: the module holds 10.1.0.99 now, not 10.1.2.3.\n"
         "Write it again before the module restarts:\n"
         "  kx4860 --interface lan --host 127.0.0.3 --port PORT --address 5 --baud 9600 set ip=10.1.2.3\n"},
        // The module's ip differs from the backup's in registers 0, 1 and 3.
        {"restore, SIGTERM in the ip's second register",
         {"restore", backup},
         SIGTERM,
         [](const Request &r) { return isWrite(r, 1); },
         {0, 1},
         "kx4860: stopped by SIGTERM before writing ip (register 3)\n"
         "kx4860: written and read back before it: ip (registers 0-1)\n"
         "kx4860: not written: ip (register 3), udp-port (register 32), udp-timeout (register 48), baud "
         "(register 62)\n",
         "ip was written only in part: the module holds 10.0.0.99 now, not 10.0.0.5.\n"
         "Write it again before the module restarts:\n"
         "  kx4860 --interface lan --host 127.0.0.3 --port PORT --address 5 --baud 9600 set ip=10.0.0.5\n"},
    };
    for (const StopCase &c : cases) {
        SCOPED_TRACE(c.what);
        target.requests();
        Process tool(toolPath(), target.options(5) + std::vector<std::string>{"--timeout", "2000"} + c.args);
        ASSERT_TRUE(target.waitFor(c.waitFor));
        tool.signal(c.signal);
        EXPECT_EQ(tool.finish(std::chrono::seconds(20)), 128 + c.signal) << tool.err();
        const std::vector<Request> sent = target.requests();
        EXPECT_EQ(Simulator::writes(sent), c.writes);
        expectEachWriteReadBack(sent);
        EXPECT_EQ(tool.err(), c.err);
        std::string out = c.out;
        for (size_t at; (at = out.find("PORT")) != std::string::npos;)
            out.replace(at, 4, target.portText());
        EXPECT_EQ(tool.out(), out);
        // Put the module back as it started for the next case.
        ASSERT_EQ(
            runTool(target.options(5) + std::vector<std::string>{"--timeout", "2000", "set", "ip=192.168.0.99"}).code,
            0);
    }
}

TEST(ToolSignals, AStoppedBackupLeavesTheOldFileAndNoTemporaryOne)
{
    Simulator sim("127.0.0.2", {"--delay", "100"});
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const auto file = folder / "b.json";
    writeFile(file, "the backup of last week\n");
    for (const int signal : {SIGINT, SIGTERM}) {
        Process tool(toolPath(),
                     sim.options() + std::vector<std::string>{"--timeout", "2000", "--json", "backup", file.string()});
        ASSERT_TRUE(sim.waitFor([](const Request &r) { return isRead(r, 5); }));
        tool.signal(signal);
        EXPECT_EQ(tool.finish(std::chrono::seconds(20)), 128 + signal);
        EXPECT_EQ(readFile(file), "the backup of last week\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file";
        const Json document = parseJson(tool.out());
        EXPECT_EQ(document.at("error").at("kind"), "stopped") << tool.out();
        EXPECT_EQ(document.at("error").at("signal"), signal == SIGINT ? "SIGINT" : "SIGTERM");
        EXPECT_EQ(tool.err(), std::string("kx4860: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  " before reading mask (register 6)\n");
        sim.requests();
    }
}

TEST(ToolSignals, ASecondSignalEndsItAtOnceAndRemovesTheTemporaryFile)
{
    // A module that never answers, and a long time-out: only the second
    // Ctrl+C ends the wait early.
    Simulator sim("127.0.0.2", {"--drop"});
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    Process tool(toolPath(), sim.options() + std::vector<std::string>{"--timeout", "30000", "backup",
                                                                      (folder / "b.json").string()});
    ASSERT_TRUE(sim.waitFor([](const Request &r) { return r[1] == 200; }));
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "its temporary file";
    // Two signals sent together may arrive as one: again until it ends,
    // long before the time-out would have ended the wait.
    tool.signal(SIGINT);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        tool.signal(SIGINT);
        ended = tool.endsWithin(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(tool.signalled(), SIGINT);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST(ToolSignals, AnInterruptedScanKeepsWhatItFoundAndItsJsonWhole)
{
    Simulator sim("127.0.0.2", {"--address", "3"});
    ASSERT_TRUE(sim.running());
    Process tool(toolPath(), sim.options() + std::vector<std::string>{"--timeout", "100", "--jobs", "1", "--json",
                                                                      "scan-addresses", "0-200"});
    ASSERT_TRUE(sim.waitFor([](const Request &r) { return r[0] == 10; }));
    tool.signal(SIGINT);
    EXPECT_EQ(tool.finish(std::chrono::seconds(20)), 130);
    EXPECT_EQ(parseJson(tool.out()), Json::parse(R"([{"address": 3, "type": "KX-4860 ", "version": "2.01"}])"))
        << tool.out();
    EXPECT_TRUE(tool.err().starts_with("kx4860: stopped by SIGINT after ")) << tool.err();
    const std::vector<Request> sent = sim.requests();
    EXPECT_LT(sent.back()[0], 20) << "no address asked long after the signal";
}

TEST(ToolSignals, OnATerminalBothSignalsClearTheProgressLine)
{
    Simulator sim("127.0.0.2", {"--delay", "100"});
    ASSERT_TRUE(sim.running());
    for (const int signal : {SIGINT, SIGTERM}) {
        ToolOnTerminal tool(sim.options() + std::vector<std::string>{"--timeout", "2000", "get"});
        ASSERT_TRUE(sim.waitFor([](const Request &r) { return isRead(r, 0); }));
        tool.signal(signal);
        const ToolRun run = tool.finish();
        EXPECT_EQ(run.code, 128 + signal);
        EXPECT_NE(run.err.find("%  reading"), std::string::npos) << cli::printable(run.err);
        // The progress line is gone before the report, which ends a line.
        EXPECT_NE(run.err.find("\r\033[Kkx4860: stopped by"), std::string::npos) << cli::printable(run.err);
        EXPECT_TRUE(run.err.ends_with("\n")) << cli::printable(run.err);
        sim.requests();
    }
}

} // namespace
