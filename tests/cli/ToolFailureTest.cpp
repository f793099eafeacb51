// What kx4860 does with wrong input, files it cannot use and modules that
// fail: exit codes 1, 2 and 3, the messages, and that a usage error sends
// nothing at all.
#include "Printable.h"
#include "TextFile.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using kx::Json;

// Runs the tool with real command lines against simulated modules on loopback addresses and
// compares its exit code and both output streams with the expected ones. Where a module is needed,
// a test starts a Simulator and puts sim.options() before its own arguments, so that the run is
// aimed at that simulator. The simulator's list of requests is the second witness: it stays empty
// when input is refused, and after a failed write it shows which registers were reached and in
// what order. The exit code tells the kinds of failure apart: 2 for arguments, 3 for files and
// settings, 1 for a module or driver that fails. The last tests cover the settings file beside the
// tool and the progress line on a terminal.
TEST(ToolFailure, EveryInvalidValueExitsTwoAndSendsNothing)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    // The first target is valid and names the running simulator; only the second is wrong, as port
    // 70000 exceeds 65535. A tool that worked through the file line by line would reach the
    // simulator before it met the error.
    writeFile(folder / "targets.txt", "127.0.0.2:" + sim.portText() + "/1\n127.0.0.2:70000\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "65536", "identify"},
        {"--timeout", "x", "identify"},
        {"-a", "256", "identify"},
        {"-a", "", "identify"},
        {"-b", "1000", "get"},
        {"--pause", "-1", "get"},
        {"-j", "0", "scan-addresses"},
        {"--host", "127.0.0.2;reboot", "identify"},
        {"--com-port", "1", "identify"},
        {"get", "address", "speed"},
        {"set", "address=256"},
        {"set", "baud=9601"},
        {"set", "ip=10.0.0.256"},
        {"set", "mask=255.255.0"},
        {"set", "gateway=1.2.3.4.5"},
        {"set", "udp-port=65536"},
        {"set", "udp-timeout=0"},
        {"set", "udp-timeout=256"},
        {"set", "ip=10.0.0.1", "udp-timeout=300"}, // the first value is sound, the second is not
        {"set", "ip"},
        {"set"},
        {"restore", (folder / "none.json").string(), "ip=1"},
        {"scan-addresses", "200-300"},
        {"scan-hosts", "127.0.0.0/8"},
        {"scan-hosts", "127.0.0.9-127.0.0.2"},
        {"--targets", (folder / "targets.txt").string(), "get"},
        {"frob"},
        {"get", "--frob"},
    };
    // The case's arguments come after the simulator's options, so most cases differ from a working
    // command in one detail only. A value that slipped through would produce a request the
    // simulator records.
    for (const auto &args : cases) {
        const ToolRun run = runTool(sim.options() + args);
        EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args) << run.err;
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(args);
        EXPECT_TRUE(run.err.starts_with("kx4860: ")) << run.err;
        EXPECT_NE(run.err.find("\nNothing was sent. Run kx4860 "), std::string::npos) << run.err;
    }
    // Asked once after the loop, this covers the whole table: a request from any of the runs would
    // still be in the list.
    EXPECT_TRUE(sim.requests().empty()) << "a usage error sends nothing";
}

// Compares whole messages, including the closing hint. A fault in an option before the command
// points to the general help, while a fault after the command's name points to that command's own
// help, even for a general option such as --port after get. The escape byte in an argument must
// come back as the visible text \x1B, so that quoting it cannot colour or control the terminal.
TEST(ToolFailure, MessagesSayWhatIsWrong)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const std::string global = "Nothing was sent. Run kx4860 --help for the commands and options.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"set", "udp-timeout=0"},
         "kx4860: set: udp-timeout: \"0\" is not a number 1-255\n"
         "Nothing was sent. Run kx4860 set --help for its arguments.\n"},
        {{"set", "ip=10.0.0.256"},
         "kx4860: set: ip: \"10.0.0.256\" is not four numbers 0-255 as A.B.C.D\n"
         "Nothing was sent. Run kx4860 set --help for its arguments.\n"},
        {{"-b", "1000", "get"},
         "kx4860: --baud: \"1000\" is not one of 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200\n" + global},
        {{"--com-port", "1", "identify"},
         "kx4860: --com-port applies to the com interface only, and the interface is lan (from --interface)\n" +
             global},
        {{"set", "address=\x1b[31m"},
         "kx4860: set: address: \"\\x1B[31m\" is not a number 0-255\n"
         "Nothing was sent. Run kx4860 set --help for its arguments.\n"},
        {{"get", "--port"},
         "kx4860: --port needs a value\nNothing was sent. Run kx4860 get --help for its arguments.\n"},
        {{"backup"},
         "kx4860: backup: name the file, or - for standard output\n"
         "Nothing was sent. Run kx4860 backup --help for its arguments.\n"},
        // A huge argument is quoted in part.
        {{"set", "address=" + std::string(100000, '9')},
         "kx4860: set: address: \"" + std::string(60, '9') +
             "...\" is not a number 0-255\nNothing was sent. Run kx4860 set --help for its arguments.\n"},
    };
    for (const auto &[args, message] : cases) {
        const ToolRun run = runTool(sim.options() + args);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.code, 2);
    }
}

// File errors get code 3, not the 2 of wrong arguments, and have to be found before the module is
// contacted. For backup this means that the destination is checked first, although it is written
// last.
TEST(ToolFailure, FileErrorsExitThreeBeforeAnythingIsSent)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    // This is well-formed JSON whose time is a number instead of a text, so the refusal has to
    // come from the check of the contents and not from the parser.
    writeFile(folder / "broken.json", "{\"format\": 1, \"time\": 5}");
    // Each message is only a fragment to be found in the error text, since the full text can hold
    // the scratch folder's path.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--settings", (folder / "none.ini").string(), "identify"}, "settings file"},
        {{"restore", (folder / "none.json").string()}, "no such file"},
        {{"restore", (folder / "broken.json").string()}, "is no usable backup: \"time\" is missing or not a text"},
        {{"restore", folder.path().string()}, "is a folder, not a file"},
        {{"backup", (folder / "missing" / "b.json").string()}, "does not exist"},
        {{"backup", folder.path().string()}, "is a folder"},
        {{"--targets", (folder / "none.txt").string(), "get"}, "no such file"},
    };
    for (const auto &[args, message] : cases) {
        const ToolRun run = runTool(sim.options() + args);
        EXPECT_EQ(run.code, 3) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(sim.requests().empty());

    // A backup file that cannot be made costs no transaction either.
    std::filesystem::create_directory(folder / "locked");
    ::chmod((folder / "locked").c_str(), 0500);
    // Mode 0500 lets the owner list and enter the folder but create nothing in it. Unlike the
    // missing folder above, this one exists, so the tool learns of the problem only by testing or
    // trying the write, and it must do so before it reads the module.
    if (::access((folder / "locked").c_str(), W_OK) != 0) { // root may write anywhere
        const ToolRun run =
            runTool(sim.options() + std::vector<std::string>{"backup", (folder / "locked" / "b.json").string()});
        EXPECT_EQ(run.code, 3) << run.err;
        EXPECT_NE(run.err.find("cannot write the backup"), std::string::npos) << run.err;
        EXPECT_TRUE(sim.requests().empty());
    }
    ::chmod((folder / "locked").c_str(), 0700);
}

// With --drop the simulator runs but gives no answer, so the short time-out of 50 keeps the test
// quick. Both get and identify fail at the identification, which is why their error texts can be
// compared with each other at the end.
TEST(ToolFailure, AModuleThatDoesNotAnswer)
{
    Simulator sim("127.0.0.2", {"--drop"});
    ASSERT_TRUE(sim.running());
    const ToolRun plain = runTool(sim.options() + std::vector<std::string>{"--timeout", "50", "get"});
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, "kx4860: no identification from the module at 127.0.0.2:" + sim.portText() +
                             "/1: Chyba spojení s modulem KX-4860 (code 12)\n");
    const ToolRun json = runTool(sim.options() + std::vector<std::string>{"--timeout", "50", "--json", "identify"});
    EXPECT_EQ(json.code, 1);
    // The message is left empty here because it contains the simulator's port, which is known only
    // at run time; it is filled in below.
    Json error = Json::parse(R"({"kind": "module", "message": "", "step": "identify", "code": 12,
                                 "text": "Chyba spojení s modulem KX-4860"})");
    // Cuts off the 8 characters of "kx4860: " in front and the newline at the end, hence the
    // length of size - 9. For "kx4860: abc\n", 12 characters long, it takes 3 characters from
    // position 8: "abc".
    error["message"] = plain.err.substr(8, plain.err.size() - 9); // the same words as on standard error
    EXPECT_EQ(parseJson(json.out), Json({{"error", error}}));
    EXPECT_EQ(json.err, plain.err) << "the text on standard error in both forms";
}

// Register 33 is the second half of udp-port, so the failure falls in the middle of the three
// fields: ip is complete, udp-port is half written and address is not begun. The port is stored
// low byte first: 6000 = 23 * 256 + 112, so register 32 takes 112 and the write of 23 to register
// 33 fails.
TEST(ToolFailure, AFailedWriteNamesTheFieldTheRegisterAndWhatWasWritten)
{
    Simulator sim("127.0.0.2", {"--fail-at", "33"});
    ASSERT_TRUE(sim.running());
    const ToolRun set = runTool(sim.options() + std::vector<std::string>{"--timeout", "50", "set", "ip=10.0.0.7",
                                                                         "udp-port=6000", "address=4"});
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(set.err, "kx4860: writing udp-port failed at register 33: Chyba spojení s modulem KX-4860 (code 12)\n"
                       "kx4860: written and read back before it: ip (registers 0-3), udp-port (register 32)\n"
                       "kx4860: not written after it: address (register 63)\n");
    // Half a port must not be put in force by a restart: no restart is
    // offered, the field is to be written again.
    EXPECT_EQ(set.out, "ip 10.0.0.7\n"
                       "udp-port was written only in part, and reading it back failed: Chyba spojení s modulem "
                       "KX-4860 (code 12).\n"
                       "Write it again before the module restarts:\n"
                       "  kx4860 --interface lan --host 127.0.0.2 --port " +
                           sim.portText() + " --address 1 --baud 9600 set udp-port=6000\n");
    // Register 33 is in the list because the request did arrive, though it failed. Register 63
    // must be missing: the tool stops at the first failure instead of going on to the address.
    EXPECT_EQ(Simulator::writes(sim.requests()), (std::vector<uint8_t>{0, 1, 2, 3, 32, 33})) << "and no further";

    const ToolRun json =
        runTool(sim.options() + std::vector<std::string>{"--timeout", "50", "--json", "set", "udp-port=6000"});
    const Json document = parseJson(json.out);
    // The delimiter j is needed because the message contains a closing parenthesis followed by a
    // quote, after "code 12", which would end a plain raw string there. The two literals are
    // joined into one before they are parsed.
    EXPECT_EQ(document.at("error"),
              Json::parse(R"j({"kind": "module", "message": "writing udp-port failed at register 33: Chyba spojení)j"
                          R"j( s modulem KX-4860 (code 12)", "step": "write", "code": 12,
                          "text": "Chyba spojení s modulem KX-4860", "field": "udp-port", "register": 33})j"));
    // The value is the one that was wanted, while registers lists only what was written and read
    // back. A reader of the JSON has to look at complete before taking the value as set.
    EXPECT_EQ(document.at("written"),
              Json::parse(R"([{"field": "udp-port", "value": 6000, "registers": [32], "complete": false}])"));
    EXPECT_EQ(document.at("not-written"), Json::array());
    EXPECT_FALSE(document.at("next").contains("restart"));
    // The module's value is null because reading it back failed too. When the module can still be
    // read, the plain text names the value it holds, as the next test shows.
    EXPECT_EQ(document.at("next").at("partly-written"),
              Json::parse(R"([{"field": "udp-port", "wanted": 6000, "module": null}])"));
}

// The target answers the write to register 33 but keeps its old 19, so only reading back reveals
// the failure. With 1 already written to register 32 the module holds 19 * 256 + 1 = 4865, where
// the backup wanted 2 * 256 + 1 = 513. This half-changed port is why the output asks for another
// write.
TEST(ToolFailure, ARestoreWhoseReadBackDiffers)
{
    Simulator source("127.0.0.2", {"--set", "32=1", "--set", "33=2", "--set", "48=3"});
    Simulator target("127.0.0.3", {"--ignore-writes-to", "33"});
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    // The backup has to succeed first: without its file the restore would fail with code 3 and
    // never reach the target.
    ASSERT_EQ(runTool(source.options() + std::vector<std::string>{"backup", file}).code, 0);
    const ToolRun restore = runTool(target.options() + std::vector<std::string>{"restore", file});
    EXPECT_EQ(restore.code, 1);
    EXPECT_EQ(restore.err, "kx4860: writing udp-port failed at register 33: it read back 19 instead of 2\n"
                           "kx4860: written and read back before it: udp-port (register 32)\n"
                           "kx4860: not written after it: udp-timeout (register 48)\n");
    // The module can be read: what it holds now is said.
    EXPECT_EQ(restore.out, "udp-port was written only in part: the module holds 4865 now, not 513.\n"
                           "Write it again before the module restarts:\n"
                           "  kx4860 --interface lan --host 127.0.0.3 --port " +
                               target.portText() + " --address 1 --baud 9600 set udp-port=513\n");
    // Only registers whose value differs from the backup are written, and the run ends at the
    // failed one. Register 48 also differs, but it comes later and must not appear.
    EXPECT_EQ(Simulator::writes(target.requests()), (std::vector<uint8_t>{32, 33}));
}

TEST(ToolFailure, ARestoreThatFailsAfterAWholeFieldSaysWhatItChanged)
{
    Simulator source("127.0.0.2", {"--set", "0=10", "--set", "1=0", "--set", "2=0", "--set", "3=5", "--set", "48=30"});
    Simulator target("127.0.0.3", {"--ignore-writes-to", "48"});
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    ASSERT_EQ(runTool(source.options() + std::vector<std::string>{"backup", file}).code, 0);
    const ToolRun restore = runTool(target.options() + std::vector<std::string>{"restore", file});
    EXPECT_EQ(restore.code, 1);
    EXPECT_EQ(restore.err, "kx4860: writing udp-timeout failed at register 48: it read back 10 instead of 30\n"
                           "kx4860: written and read back before it: ip (registers 0-1, 3)\n");
    EXPECT_TRUE(restore.out.starts_with("ip 192.168.0.99 -> 10.0.0.5\nThe module takes the new ip when it restarts:\n"))
        << restore.out;
}

TEST(ToolFailure, AMissingDriverLibrary)
{
    // The tool alone in a folder: no library beside it, none on the system's path.
    const ScratchFolder folder;
    const auto copy = folder / "kx4860";
    // The permission bits are copied along with the contents, so the copy can be run.
    std::filesystem::copy_file(toolPath(), copy);
    // The third argument runs the copy instead of the tool in its usual place. The expected text
    // stops after the first folder searched, the copy's own, because the folders after it depend
    // on the system.
    const ToolRun run = runTool({"--interface", "pci", "-a", "1", "identify"}, {}, copy.string());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.starts_with("kx4860: the driver library of the pci interface: chyba inicializace knihovny "
                                    "QPCI4860.DLL (code 102)\n"
                                    "kx4860: QPCI4860.so is in none of the folders searched: " +
                                    folder.path().string() + ", "))
        << run.err;
}

// The settings file beside the tool, removed before and after.
class SettingsBesideTheTool : public ::testing::Test {
protected:
    // Removing a file that does not exist is no error, so this also works on a first run. It
    // clears away a file left by a run that was broken off before TearDown.
    void SetUp() override { std::filesystem::remove(path); }
    void TearDown() override { std::filesystem::remove(path); }
    // The folder is worked out in the test program, so this is the tool's settings file only while
    // both programs lie in the same folder. Both tests of the fixture use this one path; run at
    // the same time, one could delete the file under the other.
    const std::filesystem::path path = kx::executableDir() / "W_kx4860.ini";
};

TEST_F(SettingsBesideTheTool, ReadButNeverWritten)
{
    Simulator sim("127.0.0.2", {"--address", "7"});
    ASSERT_TRUE(sim.running());
    const std::string settings =
        settingsText("[Připojení]\nRozhraní=LAN\nAdresa=7\nRychlost=9600\n[LAN]\nIP adresa=" + sim.host() +
                     "\nUDP port=" + sim.portText() + "\nUDP timeout=200\n");
    writeFile(path, settings);
    ::chmod(path.c_str(), 0444);
    // Taken after the file is written. Comparing the time as well as the text catches a tool that
    // rewrites the file with identical contents.
    const auto before = std::filesystem::last_write_time(path);

    // No option is given, so interface, host, port and address can only come from the file. The
    // simulator listens at address 7, as the file says.
    const ToolRun get = runTool({"get", "address"});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "address 7\n");
    const ToolRun set = runTool({"set", "address=8"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(readFile(path), settings);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);

    // An option over the file's value, and another file instead.
    EXPECT_EQ(runTool({"-a", "6", "--timeout", "50", "identify"}).code, 1);
    const ScratchFolder folder;
    writeFile(folder / "other.ini", settingsText("[Připojení]\nRozhraní=LAN\nAdresa=9\n[LAN]\nIP adresa=127.0.0.2\n"
                                                 "UDP port=" +
                                                 sim.portText() + "\n"));
    // The file says address 9, so success shows that -a wins over a file named with --settings
    // too. Address 7 still answers after address=8 was set, as the module takes a new address only
    // when it restarts.
    const ToolRun other = runTool({"--settings", (folder / "other.ini").string(), "-a", "7", "identify"});
    EXPECT_EQ(other.code, 0) << other.err;
    ::chmod(path.c_str(), 0644);
}

// SetUp has removed the file, and no option names an interface. This counts as a file error with
// code 3, not as a usage error with code 2, and needs no simulator because the run ends before any
// module is chosen.
TEST_F(SettingsBesideTheTool, NoneThereAndNoInterfaceNamed)
{
    const ToolRun run = runTool({"identify"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "kx4860: no settings file \"" + path.string() +
                           "\"; name the interface with --interface (and its parameters) or a settings file with "
                           "--settings\n");
}

TEST(ToolProgress, OnATerminalOnlyAndNotWithJson)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ToolRun terminal = runOnTerminal(sim.options() + std::vector<std::string>{"get"});
    EXPECT_EQ(terminal.code, 0) << terminal.err;
    // The carriage return goes back to the start of the line and the escape sequence erases it, so
    // each new state replaces the one before.
    EXPECT_NE(terminal.err.find("\r\033[K 100%  reading"), std::string::npos) << kx::printable(terminal.err);
    EXPECT_TRUE(terminal.err.ends_with("\r\033[K")) << "the line is cleared at the end";
    EXPECT_EQ(lines(terminal.out).size(), 7u);

    // Only address 1 answers, so the other 15 each have to run into the time-out; 20 keeps that
    // short.
    const ToolRun scan =
        runOnTerminal(sim.options() + std::vector<std::string>{"--timeout", "20", "scan-addresses", "0-15"});
    EXPECT_NE(scan.err.find("%  scanning addresses 0-15"), std::string::npos) << kx::printable(scan.err);
    EXPECT_EQ(scan.out, "address 1: KX-4860  v.2.01\n");

    // With --json the progress line is left out even on a terminal. The run after it checks the
    // other condition: plain output, but no terminal.
    const ToolRun json = runOnTerminal(sim.options() + std::vector<std::string>{"--json", "get"});
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.err, "");
    const ToolRun piped = runTool(sim.options() + std::vector<std::string>{"get"});
    EXPECT_EQ(piped.err, "");
}

} // namespace
