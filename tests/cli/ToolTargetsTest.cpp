// --targets: every module of a file, in parallel over the LAN, a dead one
// not stopping the rest; one backup commissioning many modules.
#include "BackupFile.h"
#include "ToolSupport.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kx::Json;

// Modules on 127.0.0.2, 127.0.0.3, ... each on a port of its own.
std::vector<std::unique_ptr<Simulator>> modules(int count, const std::vector<std::string> &extra = {})
{
    std::vector<std::unique_ptr<Simulator>> started;
    for (int i = 0; i < count; ++i) {
        started.push_back(std::make_unique<Simulator>("127.0.0." + std::to_string(2 + i), extra));
        // A fatal assertion cannot be used in a function that returns a value, so a module that
        // failed to start stays in the vector with port 0 and the test goes on.
        EXPECT_TRUE(started.back()->running());
    }
    return started;
}

std::string line(const Simulator &sim, int address = 1)
{
    return sim.host() + ":" + sim.portText() + "/" + std::to_string(address);
}

TEST(ToolTargets, EveryTargetTriedADeadOneFailsAlone)
{
    // Register 48 holds the UDP time-out, so 44 is what each live module has to report.
    const auto sims = modules(3, {"--set", "48=44"});
    const ScratchFolder folder;
    // The dead one: a loopback address where nothing listens.
    const std::string dead = "127.0.0.20:" + sims[0]->portText() + "/1";
    // The dead target stands second of four, between live ones, so a run that stopped at the first
    // failure would lose the last two. A comment line and a trailing comment are there to be
    // skipped.
    writeFile(folder / "t.txt", "# hall 1\n" + line(*sims[0]) + "\n" + dead + "\n" + line(*sims[1]) +
                                    "   # the press\n" + line(*sims[2]) + "\n");
    const std::vector<std::string> args = {"--interface", "lan",       "--timeout",
                                           "50",          "--targets", (folder / "t.txt").string()};
    const ToolRun plain = runTool(args + std::vector<std::string>{"get", "udp-timeout"});
    // One failed target is enough for exit code 1, although the other three were read.
    EXPECT_EQ(plain.code, 1);
    // Plain output leaves no gap for the dead target: its line goes to standard error, followed by
    // a count that takes in the four targets and not the comment line.
    EXPECT_EQ(plain.out, line(*sims[0]) + ": udp-timeout 44\n" + line(*sims[1]) + ": udp-timeout 44\n" +
                             line(*sims[2]) + ": udp-timeout 44\n");
    EXPECT_EQ(plain.err, "kx4860: " + dead +
                             ": no identification: Chyba spojení s modulem KX-4860 (code 12)\n"
                             "kx4860: 1 of 4 modules failed\n");

    const ToolRun json = runTool(args + std::vector<std::string>{"--json", "get", "udp-timeout"});
    EXPECT_EQ(json.code, 1);
    const auto objects = lines(json.out);
    // In JSON the dead target does get an object on standard output, in its place in the file. The
    // size is asserted because the indexes below rely on it.
    ASSERT_EQ(objects.size(), 4u) << json.out;
    EXPECT_EQ(parseJson(objects[0]), Json::parse(R"({"target": ")" + line(*sims[0]) + R"(", "udp-timeout": 44})"));
    EXPECT_EQ(parseJson(objects[1]).at("target"), dead);
    EXPECT_EQ(parseJson(objects[1]).at("error").at("code"), kx4860::kNoConnection);
    EXPECT_EQ(parseJson(objects[3]).at("target"), line(*sims[2]));
}

TEST(ToolTargets, OneBackupCommissionsManyModulesEachWithItsOwnIp)
{
    Simulator model("127.0.0.2", {"--set", "4=255", "--set", "5=255", "--set", "6=0", "--set", "7=0", "--set", "8=10",
                                  "--set", "9=1", "--set", "10=0", "--set", "11=1", "--set", "48=60"});
    ASSERT_TRUE(model.running());
    const ScratchFolder folder;
    const std::string backup = (folder / "model.json").string();
    ASSERT_EQ(runTool(model.options() + std::vector<std::string>{"backup", backup}).code, 0);

    const auto fresh = modules(3);
    std::string targets;
    for (size_t i = 0; i < fresh.size(); ++i)
        targets += line(*fresh[i]) + " ip=10.1.0." + std::to_string(11 + i) + "\n";
    writeFile(folder / "hall.txt", targets);
    const std::vector<std::string> hall = {"--interface", "lan", "--targets", (folder / "hall.txt").string()};
    const ToolRun restore = runTool(hall + std::vector<std::string>{"restore", backup});
    EXPECT_EQ(restore.code, 0) << restore.err;

    const ToolRun get =
        runTool(hall + std::vector<std::string>{"--json", "get", "ip", "mask", "gateway", "udp-timeout"});
    EXPECT_EQ(get.code, 0) << get.err;
    const auto objects = lines(get.out);
    ASSERT_EQ(objects.size(), 3u);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(parseJson(objects[i]),
                  Json::parse(R"({"target": ")" + line(*fresh[i]) + R"(", "ip": "10.1.0.)" + std::to_string(11 + i) +
                              R"(", "mask": "255.255.0.0", "gateway": "10.1.0.1",
                                                     "udp-timeout": 60})"));
        // Each wrote what differed, register by register: of ip, mask,
        // gateway and time-out the numbers that were not already so.
        EXPECT_EQ(Simulator::writes(fresh[i]->requests()), (std::vector<uint8_t>{0, 1, 3, 6, 8, 9, 11, 48}));
    }
}

TEST(ToolTargets, BackupIntoAFolderOneFileAModule)
{
    const auto sims = modules(2);
    const ScratchFolder folder;
    writeFile(folder / "t.txt", line(*sims[0]) + "\n" + line(*sims[1]) + "\n");
    // Nothing here creates either level of this folder; the backup run has to.
    const auto into = folder / "backups" / "2026";
    const ToolRun run =
        runTool({"--interface", "lan", "--targets", (folder / "t.txt").string(), "backup", into.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    for (const auto &sim : sims) {
        const auto file = into / (sim->host() + "_" + sim->portText() + "_1.json");
        kx::Backup backup;
        // parseBackup returns the error as text, so an empty string means the file was read.
        EXPECT_EQ(kx::parseBackup(readFile(file), backup), "") << file;
        EXPECT_EQ(backup.typeName, "KX-4860 ");
    }
    EXPECT_EQ(lines(run.out).size(), 2u);
}

TEST(ToolTargets, InParallelTheSameAsOneAtATime)
{
    const auto sims = modules(6, {"--set", "3=77"});
    const ScratchFolder folder;
    std::string targets;
    for (const auto &sim : sims)
        targets += line(*sim) + "\n";
    writeFile(folder / "t.txt", targets);
    const std::vector<std::string> args = {"--interface", "lan", "--targets", (folder / "t.txt").string()};
    const ToolRun one = runTool(args + std::vector<std::string>{"-j", "1", "get"});
    const ToolRun four = runTool(args + std::vector<std::string>{"-j", "4", "get"});
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(four.code, 0) << four.err;
    // Seven fields for each of six modules make 42 lines.
    EXPECT_EQ(lines(one.out).size(), 6u * 7);
    EXPECT_EQ(four.out, one.out) << "in the file's order whatever finished first";
    // Register 3 is the last number of ip, hence 77. Looking for the sixth module shows that the
    // outputs compared above are not merely equal but reach the end of the file.
    EXPECT_NE(one.out.find(line(*sims[5]) + ": ip 192.168.0.77\n"), std::string::npos);
}

} // namespace
