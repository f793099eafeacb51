// SIGINT and SIGTERM while kx4860 works: a register written is read back,
// the wait for any other reply is abandoned, nothing further is written or
// asked, the report says what was and was not written, no file is left
// half made, and the run ends with 130 or 143. The signal comes once the
// module has seen the request it is meant to interrupt (it replies late, so
// the tool is then waiting for the reply), or with a long --pause once the
// request before the pause was seen. A reader of standard output that goes
// away stops a run the same way.
#include "Printable.h"
#include "TextFile.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using kx::Json;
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
         // Nothing is asked after the stop: the ip half written is said as
         // unknown; no restart is offered.
         "ip was written only in part and not read again after the stop: what the module holds for it now is not "
         "known.\n"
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
         "ip was written only in part and not read again after the stop: what the module holds for it now is not "
         "known.\n"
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
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(isRead(sent.back(), c.writes.back())) << "nothing asked after the last read-back";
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

// The signal at each moment of a run, checked against the module's record:
// nothing written after the signal, every register written read back,
// nothing asked after the stop, and the outcome says stopped.
TEST(ToolSignals, NothingIsWrittenOrAskedAfterTheSignalWhereverItComes)
{
    struct Moment {
        const char *what;
        std::vector<std::string> simulator;           // faults
        std::vector<std::string> args;                // after the connection's options
        std::function<bool(const Request &)> waitFor; // the signal once the module has seen this
        std::vector<uint8_t> writes;                  // every register written, in order
        std::string stoppedWhere;                     // after "stopped by SIGNAL "
        bool stopsAtOnce;                             // before the module's silence would end the wait
    };
    const Moment moments[] = {
        // Register 5 never answers: only abandoning the read ends the wait.
        {"during a read",
         {"--fail-at", "5"},
         {"--timeout", "20000", "get"},
         [](const Request &r) { return isRead(r, 5); },
         {},
         "while reading mask (register 5)",
         true},
        {"during an identification",
         {"--drop"},
         {"--timeout", "20000", "get", "ip"},
         [](const Request &r) { return r[1] == 200; },
         {},
         "while identifying the module",
         true},
        // The read-back of register 32 is part of its write: its reply is
        // awaited, and the pause before register 33 follows.
        {"in the pause before the second register",
         {},
         {"--pause", "3000", "set", "udp-port=6000"},
         [](const Request &r) { return isRead(r, 32); },
         {32},
         "before writing udp-port (register 33)",
         true},
        // A write under way still waits for its reply and its read-back.
        {"during a write",
         {"--delay", "300"},
         {"--timeout", "2000", "set", "udp-timeout=26", "baud=19200"},
         [](const Request &r) { return isWrite(r, 48); },
         {48},
         "before writing baud (register 62)",
         false},
    };
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const Moment &m : moments) {
            SCOPED_TRACE(std::string(m.what) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
            Simulator sim("127.0.0.2", m.simulator);
            ASSERT_TRUE(sim.running());
            Process tool(toolPath(), sim.options() + std::vector<std::string>{"--json"} + m.args);
            ASSERT_TRUE(sim.waitFor(m.waitFor));
            tool.signal(signal);
            // Well within the module's silence of 20 s, or the pause of 3 s.
            EXPECT_EQ(tool.finish(std::chrono::seconds(m.stopsAtOnce ? 2 : 20)), 128 + signal) << tool.err();
            const std::vector<Request> sent = sim.requests();
            EXPECT_EQ(Simulator::writes(sent), m.writes);
            expectEachWriteReadBack(sent);
            ASSERT_FALSE(sent.empty());
            EXPECT_TRUE(m.waitFor(sent.back()) || (!m.writes.empty() && isRead(sent.back(), m.writes.back())))
                << "nothing asked after the signal";
            const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
            EXPECT_TRUE(tool.err().starts_with("kx4860: stopped by " + name + " " + m.stoppedWhere + "\n"))
                << tool.err();
            const Json document = parseJson(tool.out());
            EXPECT_EQ(document.at("error").at("kind"), "stopped") << tool.out();
            EXPECT_EQ(document.at("error").at("signal"), name);
        }
    }
}

TEST(ToolSignals, AStopInThePauseSaysStoppedAndWhatWasNotWritten)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    Process tool(toolPath(), sim.options() + std::vector<std::string>{"--pause", "3000", "--json", "set",
                                                                      "udp-timeout=26", "baud=19200"});
    // Register 48 written and read back: the pause before register 62.
    ASSERT_TRUE(sim.waitFor([](const Request &r) { return isRead(r, 48); }));
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.finish(std::chrono::seconds(10)), 143);
    EXPECT_EQ(parseJson(tool.out()), Json::parse(R"json({
        "written": [{"field": "udp-timeout", "value": 26, "registers": [48], "complete": true}],
        "error": {"kind": "stopped", "message": "stopped by SIGTERM before writing baud (register 62)",
                  "field": "baud", "register": 62, "signal": "SIGTERM"},
        "not-written": [{"field": "baud", "value": 19200, "registers": [62], "complete": true}]})json"))
        << tool.out();
    EXPECT_EQ(tool.err(), "kx4860: stopped by SIGTERM before writing baud (register 62)\n"
                          "kx4860: written and read back before it: udp-timeout (register 48)\n"
                          "kx4860: not written: baud (register 62)\n");
    EXPECT_EQ(Simulator::writes(sim.requests()), std::vector<uint8_t>{48});
}

// "| grep -q ip": the reader goes away after the first module's line, while
// slower modules are being written. The tool is not killed by SIGPIPE: each
// module stops after its register in flight, read back, and what was done
// is said on standard error; exit 3, as for any output error.
TEST(ToolSignals, AReaderThatGoesAwayStopsATargetsRunInOrder)
{
    std::vector<std::unique_ptr<Simulator>> sims;
    const char *hosts[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    for (size_t i = 0; i < 4; ++i) {
        sims.push_back(
            std::make_unique<Simulator>(hosts[i], std::vector<std::string>{"--delay", std::to_string(150 * i)}));
        ASSERT_TRUE(sims.back()->running());
    }
    const ScratchFolder folder;
    std::string targets;
    for (size_t i = 0; i < sims.size(); ++i)
        targets += sims[i]->host() + ":" + sims[i]->portText() + "/1 ip=10.0.0." + std::to_string(11 + i) + "\n";
    writeFile(folder / "t.txt", targets);
    Process tool(toolPath(), {"--interface", "lan", "--timeout", "2000", "--jobs", "4", "--targets",
                              (folder / "t.txt").string(), "set"});
    const auto first = tool.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("ip 10.0.0.11"), std::string::npos) << *first;
    tool.closeOutput();
    EXPECT_EQ(tool.finish(std::chrono::seconds(30)), 3) << "not ended by SIGPIPE: " << tool.err();
    EXPECT_TRUE(tool.err().ends_with("kx4860: standard output: Broken pipe\n")) << tool.err();
    EXPECT_NE(tool.err().find("stopped by a failed write to standard output"), std::string::npos) << tool.err();
    size_t whole = 0;
    for (size_t i = 0; i < sims.size(); ++i) {
        SCOPED_TRACE(sims[i]->host());
        const std::vector<Request> sent = sims[i]->requests();
        const std::vector<uint8_t> written = Simulator::writes(sent);
        // A prefix of the ip's registers, each read back, nothing after.
        EXPECT_LE(written.size(), 4u);
        for (size_t r = 0; r < written.size(); ++r)
            EXPECT_EQ(written[r], r);
        expectEachWriteReadBack(sent);
        if (!written.empty()) {
            EXPECT_TRUE(isRead(sent.back(), written.back())) << "nothing asked after the last read-back";
        }
        whole += written.size() == 4 ? 1 : 0;
        // What the slower modules had written is said where it can be read.
        if (i > 0 && !written.empty() && written.size() < 4) {
            EXPECT_NE(tool.err().find(sims[i]->host() + ":" + sims[i]->portText() + "/1: written and read back"),
                      std::string::npos)
                << tool.err();
        }
    }
    EXPECT_LT(whole, 4u) << "the slowest module was still being written when the reader went away";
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
        // The read under way is abandoned.
        EXPECT_EQ(tool.err(), std::string("kx4860: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  " while reading mask (register 5)\n");
        sim.requests();
    }
}

TEST(ToolSignals, ASecondSignalEndsAWriteThatWaitsAtOnce)
{
    // A write's reply is awaited after the first Ctrl+C, whose read-back
    // must follow; a module that never answers it, and a long time-out:
    // only the second Ctrl+C ends the wait early.
    Simulator sim("127.0.0.2", {"--fail-at", "48"});
    ASSERT_TRUE(sim.running());
    Process tool(toolPath(), sim.options() + std::vector<std::string>{"--timeout", "30000", "set", "udp-timeout=26"});
    ASSERT_TRUE(sim.waitFor([](const Request &r) { return isWrite(r, 48); }));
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
        EXPECT_NE(run.err.find("%  reading"), std::string::npos) << kx::printable(run.err);
        // The progress line is gone before the report, which ends a line.
        EXPECT_NE(run.err.find("\r\033[Kkx4860: stopped by"), std::string::npos) << kx::printable(run.err);
        EXPECT_TRUE(run.err.ends_with("\n")) << kx::printable(run.err);
        sim.requests();
    }
}

} // namespace
