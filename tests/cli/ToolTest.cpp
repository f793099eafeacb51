// kx4860 run as a user runs it, each command in both output forms, against
// kx4860-sim processes on loopback addresses; what the module received is
// read from the simulator's own log.
#include "BackupFile.h"
#include "Dekl.h"
#include "TextFile.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using kx::Json;
using Requests = std::vector<Simulator::Request>;

// A module at address 5 holding 10.0.0.5, port 5001, time-out 30 s, 38400 Bd.
const std::vector<std::string> kModule5 = {"--address", "5",     "--set", "0=10",  "--set", "1=0",
                                           "--set",     "2=0",   "--set", "3=5",   "--set", "32=137",
                                           "--set",     "33=19", "--set", "48=30", "--set", "62=6"};

// The settings file --help names is one to copy: a blank in its path
// breaks it across no line, however long the path is.
TEST(Tool, HelpShowsTheSettingsPathWhole)
{
    namespace fs = std::filesystem;
    const ScratchFolder folder;
    // The second name would show two blanks being squeezed into one. The third is 81 characters
    // long with its only blank in the middle, where text wrapped to a terminal's width would be
    // likely to break.
    const std::string names[] = {"a b", "two  blanks", std::string(40, 'x') + " " + std::string(40, 'y')};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const fs::path dir = folder / name;
        fs::create_directories(dir);
        const fs::path tool = dir / "kx4860";
        // The tool names a settings file beside its own executable, so it has to be copied into
        // each folder and run from there.
        fs::copy_file(toolPath(), tool);
        const ToolRun run = runTool({"--help"}, {}, tool.string());
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string path = kx::utf8Path(dir / kx::kSettingsFileName);
        // The whole path is searched for in one piece, so a line break or a lost blank anywhere
        // inside it makes the search fail.
        EXPECT_NE(run.out.find(path), std::string::npos) << path << " in\n" << run.out;
    }
}

TEST(Tool, IdentifyBothForms)
{
    Simulator sim("127.0.0.2", kModule5);
    ASSERT_TRUE(sim.running());
    // The address given to options() must be the one the simulator was started with, here 5, or
    // nothing answers.
    const ToolRun plain = runTool(sim.options(5) + std::vector<std::string>{"identify"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "type KX-4860\nversion 2.01\n") << "without the type's trailing blank";
    EXPECT_EQ(plain.err, "");
    // Identification takes three requests with command 200, whose third byte counts 0, 1, 2. The
    // tests below rely on this when they skip or count the first three requests of a run.
    EXPECT_EQ(sim.requests(),
              (Requests{{5, 200, 0, 0, 0, 0, 0, 0}, {5, 200, 1, 0, 0, 0, 0, 0}, {5, 200, 2, 0, 0, 0, 0, 0}}));

    const ToolRun json = runTool(sim.options(5) + std::vector<std::string>{"--json", "identify"});
    EXPECT_EQ(json.code, 0) << json.err;
    // JSON keeps the type exactly as the module sends it, with the trailing blank that the plain
    // form drops.
    EXPECT_EQ(parseJson(json.out), Json::parse(R"({"type": "KX-4860 ", "version": "2.01"})"));
}

TEST(Tool, GetPrintsTheFieldsInTheirOrder)
{
    Simulator sim("127.0.0.2", kModule5);
    ASSERT_TRUE(sim.running());
    const ToolRun all = runTool(sim.options(5) + std::vector<std::string>{"get"});
    EXPECT_EQ(all.code, 0) << all.err;
    // The port is held low byte first: register 32 is 137 and 33 is 19, and 19 * 256 + 137 = 5001.
    // Baud index 6 stands for 38400. The mask and gateway are the simulator's own, as kModule5
    // does not set them.
    EXPECT_EQ(all.out, "address 5\nbaud 38400\nip 10.0.0.5\nmask 255.255.255.0\ngateway 192.168.0.123\n"
                       "udp-port 5001\nudp-timeout 30\n");

    // Throws away what the first get sent, so that the next call returns the requests of one run
    // alone.
    sim.requests();
    // The fields are named in the reverse of their fixed order, and ip must still be printed and
    // read first. A read is command 102 with the register number in bytes 4 and 5.
    const ToolRun some = runTool(sim.options(5) + std::vector<std::string>{"get", "udp-port", "ip"});
    EXPECT_EQ(some.out, "ip 10.0.0.5\nudp-port 5001\n");
    // The identification, then the registers asked for alone.
    EXPECT_EQ(sim.requests(), (Requests{{5, 200, 0, 0, 0, 0, 0, 0},
                                        {5, 200, 1, 0, 0, 0, 0, 0},
                                        {5, 200, 2, 0, 0, 0, 0, 0},
                                        {5, 102, 0, 0, 0, 0, 0, 0},
                                        {5, 102, 0, 0, 1, 1, 0, 0},
                                        {5, 102, 0, 0, 2, 2, 0, 0},
                                        {5, 102, 0, 0, 3, 3, 0, 0},
                                        {5, 102, 0, 0, 32, 32, 0, 0},
                                        {5, 102, 0, 0, 33, 33, 0, 0}}));

    // Here --json follows the command, while other tests put it before; both places have to work.
    const ToolRun json = runTool(sim.options(5) + std::vector<std::string>{"get", "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out.substr(0, 2), "{\n") << "one indented document";
    EXPECT_EQ(parseJson(json.out), Json::parse(R"({"address": 5, "baud": 38400, "ip": "10.0.0.5",
        "mask": "255.255.255.0", "gateway": "192.168.0.123", "udp-port": 5001, "udp-timeout": 30})"));
    const Requests reads = sim.requests();
    // Three identification requests and 17 registers: address and baud one each, ip, mask and
    // gateway four each, the port two and the time-out one. The size is asserted before the loop
    // indexes into the list.
    ASSERT_EQ(reads.size(), 20u);
    std::vector<uint8_t> order;
    // Starts after the identification. Byte 4 of each read is the register, and the order
    // collected is that of the printed fields: address in 63, baud in 62, then the network
    // registers upwards.
    for (size_t i = 3; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i][1], 102);
        order.push_back(reads[i][4]);
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{63, 62, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48}));
}

TEST(Tool, SetWritesNetworkThenBaudThenAddressEachReadBack)
{
    Simulator sim("127.0.0.2", kModule5);
    ASSERT_TRUE(sim.running());
    // The assignments come in an order that is neither that of the output nor that of the writes,
    // so both orders checked below are the tool's doing.
    const ToolRun set = runTool(
        sim.options(5) + std::vector<std::string>{"set", "address=9", "udp-timeout=20", "baud=115200", "ip=10.0.0.9"});
    EXPECT_EQ(set.code, 0) << set.err;
    const std::string old = "kx4860 --interface lan --host 127.0.0.2 --port " + sim.portText();
    // The restart command still carries the old address 5, since the new one is not yet in force.
    // Its --baud 9600 is that of the connection, not the 38400 held by the module. The identify
    // command has the new ip, address and baud but the old port, which was not set.
    EXPECT_EQ(set.out, "address 9\nbaud 115200\nip 10.0.0.9\nudp-timeout 20\n"
                       "The module takes the new ip, address and baud when it restarts:\n"
                       "  " +
                           old +
                           " --address 5 --baud 9600 restart\n"
                           "Then it answers to:\n"
                           "  kx4860 --interface lan --host 10.0.0.9 --port " +
                           sim.portText() + " --address 9 --baud 115200 identify\n");
    EXPECT_EQ(set.err, "");
    const Requests sent = sim.requests();
    // Seven registers are written, four for ip and one each for the time-out, baud and address,
    // and each write is followed by its read: 3 + 14 requests.
    ASSERT_EQ(sent.size(), 3u + 2 * 7);
    // In what remains, command 103 writes and 102 reads back, with the register in bytes 4 and 5
    // and the value in 6 and 7. Registers 1 and 2 are written although they already hold 0: set
    // writes a field whole, where restore picks out the registers that differ. Baud 115200 goes
    // out as index 8.
    const Requests writes(sent.begin() + 3, sent.end());
    // Network registers read back with their value, the others with zeros.
    EXPECT_EQ(writes, (Requests{{5, 103, 0, 0, 0, 0, 10, 10},
                                {5, 102, 0, 0, 0, 0, 10, 10},
                                {5, 103, 0, 0, 1, 1, 0, 0},
                                {5, 102, 0, 0, 1, 1, 0, 0},
                                {5, 103, 0, 0, 2, 2, 0, 0},
                                {5, 102, 0, 0, 2, 2, 0, 0},
                                {5, 103, 0, 0, 3, 3, 9, 9},
                                {5, 102, 0, 0, 3, 3, 9, 9},
                                {5, 103, 0, 0, 48, 48, 20, 20},
                                {5, 102, 0, 0, 48, 48, 20, 20},
                                {5, 103, 0, 0, 62, 62, 8, 8},
                                {5, 102, 0, 0, 62, 62, 0, 0},
                                {5, 103, 0, 0, 63, 63, 9, 9},
                                {5, 102, 0, 0, 63, 63, 0, 0}}));

    // Until it restarts the module answers at its old address.
    const ToolRun get = runTool(sim.options(5) + std::vector<std::string>{"get", "address", "ip", "udp-timeout"});
    // The registers already read back as the new values, although the module is still reached at
    // address 5.
    EXPECT_EQ(get.out, "address 9\nip 10.0.0.9\nudp-timeout 20\n");
    const ToolRun restart = runTool(sim.options(5) + std::vector<std::string>{"restart"});
    EXPECT_EQ(restart.code, 0) << restart.err;
    // The message names the address the restart was sent to, which is the old one.
    EXPECT_EQ(restart.out, "restart sent to the module at 127.0.0.2:" + sim.portText() + "/5\n");
    // After the restart the module answers at 9 and no longer at 5. The short time-out keeps the
    // second, fruitless attempt brief.
    EXPECT_EQ(runTool(sim.options(9) + std::vector<std::string>{"identify"}).code, 0);
    EXPECT_EQ(runTool(sim.options(5) + std::vector<std::string>{"--timeout", "50", "identify"}).code, 1);
}

TEST(Tool, SetAndRestartAsJson)
{
    Simulator sim("127.0.0.2", kModule5);
    ASSERT_TRUE(sim.running());
    const ToolRun set =
        runTool(sim.options(5) + std::vector<std::string>{"--json", "set", "udp-port=6000", "mask=255.0.0.0"});
    EXPECT_EQ(set.code, 0) << set.err;
    const Json document = parseJson(set.out);
    // The fields are listed in their fixed order, mask before port, although the command named the
    // port first. The port is a JSON number and the mask a string.
    EXPECT_EQ(document.at("written"),
              Json::parse(R"([{"field": "mask", "value": "255.0.0.0", "registers": [4, 5, 6, 7], "complete": true},
                              {"field": "udp-port", "value": 6000, "registers": [32, 33], "complete": true}])"));
    const Json &next = document.at("next");
    // "next" describes the connection after the restart: the port is the new one, while the host
    // stays because ip was not set. The restart command inside it still uses the port the module
    // listens on now.
    EXPECT_EQ(next.at("port"), 6000);
    EXPECT_EQ(next.at("host"), "127.0.0.2");
    EXPECT_EQ(next.at("address"), 5);
    EXPECT_EQ(next.at("restart"),
              "kx4860 --interface lan --host 127.0.0.2 --port " + sim.portText() + " --address 5 --baud 9600 restart");

    const ToolRun restart = runTool(sim.options(5) + std::vector<std::string>{"--json", "restart"});
    EXPECT_EQ(parseJson(restart.out), Json::parse(R"({"restart": true, "answered": true})"));
    sim.requests();
    // The time-out is not among the values that wait for a restart, so setting it alone must give
    // no advice about one.
    const ToolRun quiet = runTool(sim.options(5) + std::vector<std::string>{"set", "udp-timeout=99"});
    EXPECT_EQ(quiet.out, "udp-timeout 99\n") << "nothing to say of a restart";
}

TEST(Tool, BackupToAFileAndToStandardOutput)
{
    Simulator sim("127.0.0.3", kModule5);
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const std::string file = (folder / "module.json").string();
    // The file already exists with text that is no backup, so the parse below succeeds only if the
    // tool has replaced it.
    writeFile(file, "an older backup\n");
    const ToolRun toFile = runTool(sim.options(5) + std::vector<std::string>{"backup", file});
    EXPECT_EQ(toFile.code, 0) << toFile.err;
    // Two blanks stand before "v." because the type's trailing blank is kept here, unlike in the
    // plain output of identify.
    EXPECT_EQ(toFile.out, "backup of KX-4860  v.2.01 at 127.0.0.3:" + sim.portText() + "/5 written to " + file + "\n");
    kx::Backup backup;
    ASSERT_EQ(kx::parseBackup(readFile(file), backup), "") << readFile(file);
    EXPECT_EQ(backup.typeName, "KX-4860 ");
    EXPECT_EQ(backup.version, "2.01");
    // The time depends on the moment of the run, so its length alone is checked.
    EXPECT_EQ(backup.time.size(), 20u);
    EXPECT_EQ(kx::valueText(kx::Field::Ip, backup.fields.values), "10.0.0.5");
    EXPECT_EQ(backup.fields.values.udpPort, 5001);
    // The backup structure holds the baud rate as the index kept in register 62, here 6 for 38400.
    EXPECT_EQ(backup.fields.values.baudIndex, 6);
    // The default-constructed iterator marks the end, so this counts the entries of the folder. A
    // temporary file left after the write would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no file left behind";

    const ToolRun toOut = runTool(sim.options(5) + std::vector<std::string>{"backup", "-"});
    EXPECT_EQ(toOut.code, 0) << toOut.err;
    Json fromOut = parseJson(toOut.out);
    Json fromFile = parseJson(readFile(file));
    // The two backups were taken at different moments, so the time has to go before the rest can
    // be compared.
    fromOut.erase("time");
    fromFile.erase("time");
    EXPECT_EQ(fromOut, fromFile);
    const ToolRun json = runTool(sim.options(5) + std::vector<std::string>{"--json", "backup", "-"});
    // With "-" the backup itself is what --json prints, so the output carries the backup's own
    // format number.
    EXPECT_EQ(parseJson(json.out).at("format"), 1);
}

TEST(Tool, RestoreDryRunSendsNoWrite)
{
    Simulator source("127.0.0.2", kModule5);
    // The target shares only the address with the source; its other registers keep the simulator's
    // defaults, which are the old values in the listing below.
    Simulator target("127.0.0.3", {"--address", "5"});
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    ASSERT_EQ(runTool(source.options(5) + std::vector<std::string>{"backup", file}).code, 0);
    target.requests();

    const ToolRun dry = runTool(target.options(5) + std::vector<std::string>{"restore", file, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    // Address, mask and gateway are missing because both modules hold the same values for them.
    EXPECT_EQ(dry.out, "baud 9600 -> 38400\nip 192.168.0.99 -> 10.0.0.5\nudp-port 5000 -> 5001\n"
                       "udp-timeout 10 -> 30\ndry run: nothing was written\n");
    const Requests sent = target.requests();
    // A dry run needs the module's present values to compare with, so it still sends the three
    // identification requests and reads all 17 registers.
    EXPECT_EQ(sent.size(), 3u + 17) << "identification and the reads";
    EXPECT_TRUE(Simulator::writes(sent).empty());

    // Here the option stands before the file name, in the run above after it; both orders must be
    // taken.
    const ToolRun json = runTool(target.options(5) + std::vector<std::string>{"--json", "restore", "--dry-run", file});
    const Json document = parseJson(json.out);
    EXPECT_EQ(document.at("dry-run"), true);
    EXPECT_EQ(document.at("changes").size(), 4u);
    // The changes keep the order of the fields, so index 1 is ip, after baud.
    EXPECT_EQ(document.at("changes").at(1),
              Json::parse(R"({"field": "ip", "old": "192.168.0.99", "new": "10.0.0.5"})"));
    // The earlier call to requests() emptied the log, so this covers the JSON run alone.
    EXPECT_TRUE(Simulator::writes(target.requests()).empty());
}

TEST(Tool, RestoreWritesOnlyWhatDiffersInOrderAndEndsEqual)
{
    Simulator source("127.0.0.2", kModule5);
    // The same module but for ip's last number, the port's low byte, the
    // time-out and the baud rate.
    Simulator target("127.0.0.3", {"--address", "5", "--set", "0=10", "--set", "1=0", "--set", "2=0", "--set", "3=6",
                                   "--set", "32=138", "--set", "33=19", "--set", "48=31", "--set", "62=2"});
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    ASSERT_EQ(runTool(source.options(5) + std::vector<std::string>{"backup", file}).code, 0);
    // Drops anything logged for the target so far, so that the writes checked below belong to the
    // restore.
    target.requests();

    const ToolRun restore = runTool(target.options(5) + std::vector<std::string>{"restore", file});
    EXPECT_EQ(restore.code, 0) << restore.err;
    // Baud index 2 is 2400, and the port bytes 138 and 19 give 19 * 256 + 138 = 5002. The identify
    // command takes its host and port from the restored values, as they apply after the restart.
    EXPECT_EQ(restore.out, "baud 2400 -> 38400\nip 10.0.0.6 -> 10.0.0.5\nudp-port 5002 -> 5001\n"
                           "udp-timeout 31 -> 30\n"
                           "The module takes the new ip, udp-port and baud when it restarts:\n"
                           "  kx4860 --interface lan --host 127.0.0.3 --port " +
                               target.portText() +
                               " --address 5 --baud 9600 restart\n"
                               "Then it answers to:\n"
                               "  kx4860 --interface lan --host 10.0.0.5 --port 5001 --address 5 --baud 38400 "
                               "identify\n");
    // Of the four ip registers only 3 differs, and of the port's two only the low byte in 32. Baud
    // in 62 comes last, after the network registers.
    EXPECT_EQ(Simulator::writes(target.requests()), (std::vector<uint8_t>{3, 32, 48, 62}));

    const ToolRun after = runTool(target.options(5) + std::vector<std::string>{"get"});
    // The output of get names neither host nor port, so the two modules can be compared as plain
    // text.
    EXPECT_EQ(after.out, runTool(source.options(5) + std::vector<std::string>{"get"}).out);
    target.requests();
    // A second restore of the same file has to read everything again, 3 + 17 requests, to find
    // that it has nothing to write.
    const ToolRun again = runTool(target.options(5) + std::vector<std::string>{"restore", file});
    EXPECT_EQ(again.out, "nothing differs\n");
    const Requests sent = target.requests();
    EXPECT_EQ(sent.size(), 3u + 17);
    EXPECT_TRUE(Simulator::writes(sent).empty());
}

TEST(Tool, RestoreRefusesAnotherModuleTypeUnlessForced)
{
    Simulator sim("127.0.0.2", {"--set", "48=40"});
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    ASSERT_EQ(runTool(sim.options() + std::vector<std::string>{"backup", file}).code, 0);
    Json backup = parseJson(readFile(file));
    backup["type"] = "KX-9999 ";
    // The value differs from the module's 40, so the forced restore further down has exactly one
    // register to write.
    backup["udp-timeout"] = 41;
    writeFile(file, backup.dump());
    // Clears the requests of the backup, so that the count after the refusal is that of the
    // restore alone.
    sim.requests();

    const ToolRun refused = runTool(sim.options() + std::vector<std::string>{"restore", file});
    // A refusal before anything is written: the exit code of an invalid value.
    EXPECT_EQ(refused.code, 2);
    // Both types are quoted, which makes their trailing blanks visible.
    EXPECT_EQ(refused.err, "kx4860: the module is \"KX-4860 \" and the backup \"" + file +
                               "\" is of \"KX-9999 \"; --force restores it all the same\n");
    EXPECT_EQ(refused.out, "");
    const Requests asked = sim.requests();
    // The type is compared right after identification, before a single register is read: 3
    // requests instead of 20.
    EXPECT_EQ(asked.size(), 3u) << "the identification alone";
    EXPECT_TRUE(Simulator::writes(asked).empty());

    const ToolRun forced = runTool(sim.options() + std::vector<std::string>{"restore", "--force", file});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(forced.out, "udp-timeout 40 -> 41\n");
    // --force lifts the check of the type and nothing more: the restore still writes only the
    // register that differs.
    EXPECT_EQ(Simulator::writes(sim.requests()), std::vector<uint8_t>{48});
}

// One rule for both: a backup records what the module holds, a restore
// writes only what set takes, and names the value it will not write.
TEST(Tool, ABackupHoldsWhatTheModuleHoldsARestoreWritesWhatSetTakes)
{
    // The module can hold a time-out of 0, which set refuses because it takes 1-255. That gap
    // between holding and setting is what the rest of the test uses.
    Simulator sim("127.0.0.2", {"--set", "48=0"});
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const std::string file = (folder / "b.json").string();
    const ToolRun backup = runTool(sim.options() + std::vector<std::string>{"backup", file});
    ASSERT_EQ(backup.code, 0) << backup.err;
    EXPECT_EQ(parseJson(readFile(file)).at("udp-timeout"), 0);
    const std::string portZero = (folder / "port.json").string();
    Json document = parseJson(readFile(file));
    // The time-out is made valid so that port 0 is the one value left to refuse, and the message
    // has to name it.
    document["udp-timeout"] = 10;
    document["udp-port"] = 0;
    writeFile(portZero, document.dump());
    writeFile(folder / "t.txt", sim.host() + ":" + sim.portText() + "/1\n");
    // The same target as in t.txt, with a replacement for the value that cannot be written.
    writeFile(folder / "fixed.txt", sim.host() + ":" + sim.portText() + "/1 udp-timeout=12\n");
    const std::string targets = (folder / "t.txt").string();
    const std::string timeout0 = "udp-timeout: \"0\" is not a number 1-255 (udp-timeout=VALUE after the file "
                                 "replaces it); nothing was sent\n";
    // Empties the log of the backup's requests, since each case below expects no request at all.
    sim.requests();

    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {"time-out 0", {"restore", file}, "kx4860: restore: \"" + file + "\" cannot be written as it is: " + timeout0},
        {"forced",
         {"restore", "--force", file},
         "kx4860: restore: \"" + file + "\" cannot be written as it is: " + timeout0},
        {"dry run",
         {"restore", "--dry-run", file},
         "kx4860: restore: \"" + file + "\" cannot be written as it is: " + timeout0},
        {"port 0",
         {"restore", portZero},
         "kx4860: restore: \"" + portZero +
             "\" cannot be written as it is: udp-port: \"0\" is not a number 1-65535 (udp-port=VALUE after the file "
             "replaces it); nothing was sent\n"},
        {"a targets line",
         {"--targets", targets, "restore", file},
         "kx4860: targets file \"" + targets + "\", line 1: the backup cannot be written as it is: " + timeout0},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // The case that starts with --targets takes its host, port and address from the file, so
        // it gets the interface alone. The others need the full options of the one module.
        const ToolRun run = runTool(
            (c.args[0] == "--targets" ? std::vector<std::string>{"--interface", "lan"} : sim.options()) + c.args);
        // A backup with a value that cannot be written gives exit code 3, while the wrong module
        // type in the test above gives 2.
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // Not even an identification is sent, so the values are checked before the tool contacts
        // the module.
        EXPECT_TRUE(sim.requests().empty()) << "nothing sent at all";
    }

    // A value typed over the file's, on the command line or a targets line.
    const ToolRun typed = runTool(sim.options() + std::vector<std::string>{"restore", file, "udp-timeout=10"});
    EXPECT_EQ(typed.code, 0) << typed.err;
    // The replacement is compared with what the module holds, so the change runs from its 0 to the
    // typed 10, not from the file's value.
    EXPECT_EQ(typed.out, "udp-timeout 0 -> 10\n");
    EXPECT_EQ(Simulator::writes(sim.requests()), std::vector<uint8_t>{48});
    const ToolRun line = runTool(
        std::vector<std::string>{"--interface", "lan", "--targets", (folder / "fixed.txt").string(), "restore", file});
    EXPECT_EQ(line.code, 0) << line.err;
    // The module holds 10 after the run before this one, so the 12 of the targets line differs and
    // register 48 is written once more.
    EXPECT_EQ(Simulator::writes(sim.requests()), std::vector<uint8_t>{48});
    EXPECT_EQ(runTool(sim.options() + std::vector<std::string>{"get", "udp-timeout"}).out, "udp-timeout 12\n");
}

TEST(Tool, ScanAddressesFindsTheModuleAndNothingElse)
{
    Simulator sim("127.0.0.2", {"--address", "23"});
    ASSERT_TRUE(sim.running());
    // Nothing answers at 255 of the 256 addresses, so the time-out is kept short for the scan to
    // end within the 60 s that runTool allows.
    const ToolRun plain = runTool(sim.options() + std::vector<std::string>{"--timeout", "30", "scan-addresses"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "address 23: KX-4860  v.2.01\n");
    EXPECT_EQ(plain.err, "");
    const Requests sent = sim.requests();
    // Every address gets the first identification request, and only 23 answers and is sent the
    // other two: 256 + 2 = 258.
    EXPECT_EQ(sent.size(), 256u + 2) << "each address once, and the identification's rest at 23";

    const ToolRun json =
        runTool(sim.options() + std::vector<std::string>{"--timeout", "30", "--json", "scan-addresses", "20-30"});
    // The range 20-30 includes 23, so the narrowed scan finds the same module and succeeds.
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(parseJson(json.out), Json::parse(R"([{"address": 23, "type": "KX-4860 ", "version": "2.01"}])"));

    const ToolRun none = runTool(sim.options() + std::vector<std::string>{"--timeout", "30", "scan-addresses", "0-9"});
    EXPECT_EQ(none.code, 1) << "nothing answered, as grep finding nothing";
    EXPECT_EQ(none.out, "");
    // The message gives the range that was searched; for a single address, as in the next run, it
    // says "address 7" in the singular.
    EXPECT_EQ(none.err, "kx4860: no module answered at addresses 0-9 of 127.0.0.2:" + sim.portText() + "\n");

    const ToolRun one = runTool(sim.options() + std::vector<std::string>{"--timeout", "30", "scan-addresses", "7"});
    EXPECT_EQ(one.code, 1);
    EXPECT_EQ(one.err, "kx4860: no module answered at address 7 of 127.0.0.2:" + sim.portText() + "\n");
}

TEST(Tool, ScanHostsFindsTheModulesStartedAndNothingElse)
{
    // Three modules at address 23 on one port of three addresses, and one at
    // another bus address, which must not count.
    const auto sims = modulesOnOnePort({{"127.0.0.2", {"--address", "23"}},
                                        {"127.0.0.4", {"--address", "23"}},
                                        {"127.0.0.5", {"--address", "23"}},
                                        {"127.0.0.6", {"--address", "24"}}});
    // modulesOnOnePort returns an empty vector when no common port was found, so this has to stop
    // the test before sims[0] is used.
    ASSERT_EQ(sims.size(), 4u);
    const Simulator &first = *sims[0];
    // No --host is given, since scan-hosts takes the hosts from its own argument; the port and the
    // address 23 apply to each of them.
    const std::vector<std::string> options = {"--interface", "lan", "--port",    first.portText(),
                                              "-a",          "23",  "--timeout", "50"};
    const ToolRun plain = runTool(options + std::vector<std::string>{"scan-hosts", "127.0.0.1-127.0.0.8"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    const std::string port = first.portText();
    // Each as it answers, so in any order.
    std::vector<std::string> found = lines(plain.out);
    // The hosts differ only in their last digit, so sorting as text puts them in the order
    // expected below.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.2:" + port + "/23  # KX-4860  v.2.01",
                                               "127.0.0.4:" + port + "/23  # KX-4860  v.2.01",
                                               "127.0.0.5:" + port + "/23  # KX-4860  v.2.01"}));

    const ToolRun json = runTool(options + std::vector<std::string>{"--json", "scan-hosts", "127.0.0.0/29"});
    EXPECT_EQ(json.code, 0) << json.err;
    const Json array = parseJson(json.out);
    ASSERT_EQ(array.size(), 3u) << json.out;
    // The place of an entry depends on which module answered first, so one complete entry is
    // looked for anywhere in the array.
    EXPECT_NE(std::find(array.begin(), array.end(),
                        Json::parse(R"({"host": "127.0.0.4", "port": )" + port +
                                    R"(, "address": 23, "type": "KX-4860 ", "version": "2.01"})")),
              array.end())
        << json.out;

    // Its output is a targets file.
    const ToolRun again = runTool(options + std::vector<std::string>{"--targets", "-", "get", "address"}, plain.out);
    // With "-" the targets come from standard input, which is given the scan's output unchanged,
    // so the "# KX-4860" after each target has to pass as a comment.
    EXPECT_EQ(again.code, 0) << again.err;
    // One field was asked of three modules, so each contributes one line.
    EXPECT_EQ(lines(again.out).size(), 3u);
}

} // namespace
