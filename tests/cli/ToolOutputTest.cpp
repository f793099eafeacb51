// Where kx4860's output goes, and that none of it is lost: a backup through
// a link, into a pipe or a device, never over what it should write into;
// standard output that cannot be written; one JSON document for every
// outcome; a scan's finds as they answer.
#include "../support/FileSizeLimit.h"
#include "Printable.h"
#include "TextFile.h"
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace {

using kx::Json;
namespace fs = std::filesystem;

size_t entries(const fs::path &folder)
{
    return size_t(std::distance(fs::directory_iterator(folder), {}));
}

// A device node of our own in the folder: the same device as the system's
// (/dev/null is 1,3, /dev/full 1,7), made where no system file is touched.
// Needs the right to make nodes, which CI's root has.
bool makeDevice(const fs::path &path, mode_t kind, unsigned major, unsigned minor)
{
    return ::mknod(path.c_str(), kind | 0666, ::makedev(major, minor)) == 0;
}

TEST(ToolBackupDestinations, LinksPipesAndDevicesAreWrittenIntoNeverReplaced)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const auto run = [&](const fs::path &destination) {
        return runTool(sim.options() + std::vector<std::string>{"backup", destination.string()});
    };

    // Through a link its target gets the backup; the link stays.
    writeFile(folder / "real.json", "older\n");
    fs::create_symlink("real.json", folder / "link.json");
    EXPECT_EQ(run(folder / "link.json").code, 0);
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_TRUE(readFile(folder / "real.json").starts_with("{\n  \"format\": 1,")) << readFile(folder / "real.json");

    // A link to a file not yet there makes it there.
    fs::create_symlink("later.json", folder / "dangling.json");
    EXPECT_EQ(run(folder / "dangling.json").code, 0);
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.json"));
    EXPECT_TRUE(fs::is_regular_file(folder / "later.json"));

    // A named pipe with a reader: the reader gets it, the pipe stays. The
    // reader is there before the tool looks (a reader still to come is one
    // nobody has), and the backup fits in the pipe's buffer.
    const fs::path pipe = folder / "pipe";
    const PipeReader reader(pipe);
    ASSERT_TRUE(reader.ready());
    const ToolRun piped = run(pipe);
    const std::string received = reader.received();
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_TRUE(received.starts_with("{\n  \"format\": 1,")) << received;
    struct stat status {};
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // A character device is written into and stays a device.
    if (makeDevice(folder / "null", S_IFCHR, 1, 3)) {
        EXPECT_EQ(run(folder / "null").code, 0);
        ASSERT_EQ(::lstat((folder / "null").c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
    EXPECT_EQ(entries(folder.path()), size_t(fs::exists(folder / "null") ? 6 : 5)) << "no temporary file left";
}

TEST(ToolBackupDestinations, WhatCannotTakeABackupIsRefusedBeforeAnythingIsSent)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "unread").c_str(), 0600), 0);
    writeFile(folder / "locked.json", "keep me\n");
    ::chmod((folder / "locked.json").c_str(), 0444);
    const std::string p = folder.path().string() + "/";
    std::vector<std::pair<std::string, std::string>> cases = {
        {p + "unread", "kx4860: cannot write the backup \"" + p + "unread\": a named pipe that no program reads\n"},
        {p + "locked.json", "kx4860: backup: \"" + p + "locked.json\" is read-only\n"},
        {p + "missing/b.json", "kx4860: backup: folder \"" + p + "missing\" does not exist\n"},
    };
    if (makeDevice(folder / "disk", S_IFBLK, 7, 0))
        cases.push_back({p + "disk", "kx4860: backup: \"" + p + "disk\" is a disk (a block device), not a file\n"});
    for (const auto &[destination, message] : cases) {
        const ToolRun run = runTool(sim.options() + std::vector<std::string>{"backup", destination});
        EXPECT_EQ(run.code, 3) << destination;
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(readFile(folder / "locked.json"), "keep me\n");
}

// A disk that takes only part of the backup (a file size limit here, a full
// disk alike): an error, the module only read, the old backup whole.
TEST(ToolBackupDestinations, ABackupCutShortLeavesTheOldFileWhole)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const fs::path file = folder / "b.json";
    ASSERT_EQ(runTool(sim.options() + std::vector<std::string>{"backup", file.string()}).code, 0);
    const size_t whole = readFile(file).size();
    ASSERT_GT(whole, 100u);
    const std::string old(whole / 4, 'o');
    writeFile(file, old);
    sim.requests();
    std::vector<std::string> args =
        std::vector<std::string>{toolPath()} + sim.options() + std::vector<std::string>{"backup", file.string()};
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const LimitedRun run = runWithFileSizeLimit(whole / 2, [&] {
        ::execv(argv[0], argv.data());
        return 127;
    });
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "kx4860: cannot write the backup \"" + file.string() + "\": File too large\n");
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(entries(folder.path()), 1u) << "no temporary file left";
    const auto requests = sim.requests();
    EXPECT_EQ(requests.size(), 3u + 17u) << "the identification and every register read";
    EXPECT_EQ(Simulator::writes(requests), std::vector<uint8_t>{});
}

TEST(ToolBackupDestinations, ANameOfTheLongestLengthTakesABackup)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const fs::path file = folder / (std::string(250, 'b') + ".json"); // 255 bytes, as long as a name can be
    const ToolRun run = runTool(sim.options() + std::vector<std::string>{"backup", file.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(entries(folder.path()), 1u);
}

// The tool run with its standard output on `fd`, or closed for -1.
struct OutputRun {
    std::optional<int> code;
    std::string err;
};

OutputRun runWithOutput(const std::vector<std::string> &args, int fd)
{
    int err[2];
    if (::pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd, 1);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> argv = {toolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> argp;
    for (std::string &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    OutputRun run;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            run.err.append(buffer, size_t(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            run.code = WEXITSTATUS(status);
    }
    ::close(err[0]);
    return run;
}

TEST(ToolStandardOutput, AWriteThatFailsIsAnErrorOfItsOwn)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const bool full = makeDevice(folder / "full", S_IFCHR, 1, 7);
    const std::vector<std::vector<std::string>> commands = {
        sim.options() + std::vector<std::string>{"get"},
        sim.options() + std::vector<std::string>{"--json", "get"},
        sim.options() + std::vector<std::string>{"identify"},
        // Long enough for the module at address 1 to answer on a loaded machine.
        sim.options() + std::vector<std::string>{"--timeout", "200", "scan-addresses", "0-3"},
        sim.options() + std::vector<std::string>{"backup", "-"},
        {"--help"},
    };
    for (const auto &args : commands) {
        const OutputRun closed = runWithOutput(args, -1);
        EXPECT_EQ(closed.code, 3) << ::testing::PrintToString(args);
        EXPECT_TRUE(closed.err.ends_with("kx4860: standard output: Bad file descriptor\n")) << closed.err;
        if (!full)
            continue;
        const int fd = ::open((folder / "full").c_str(), O_WRONLY);
        const OutputRun onFull = runWithOutput(args, fd);
        ::close(fd);
        EXPECT_EQ(onFull.code, 3) << ::testing::PrintToString(args);
        EXPECT_TRUE(onFull.err.ends_with("kx4860: standard output: No space left on device\n")) << onFull.err;
    }
}

TEST(ToolJson, EveryOutcomeIsOneDocument)
{
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    writeFile(folder / "broken.json", "{\"format\": 1}");
    const std::string p = folder.path().string() + "/";
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {sim.options() + std::vector<std::string>{"--json", "--frob", "get"}, "usage"},
        {sim.options() + std::vector<std::string>{"--json", "get", "speed"}, "usage"},
        {{"--json", "--settings", p + "none.ini", "identify"}, "settings"},
        {sim.options() + std::vector<std::string>{"--json", "restore", p + "none.json"}, "file"},
        {sim.options() + std::vector<std::string>{"--json", "restore", p + "broken.json"}, "file"},
        {sim.options() + std::vector<std::string>{"--json", "backup", p + "none/b.json"}, "file"},
        {sim.options(7) + std::vector<std::string>{"--json", "--timeout", "20", "identify"}, "module"},
        {sim.options(7) + std::vector<std::string>{"--json", "--timeout", "20", "scan-addresses", "7"}, nullptr},
    };
    for (const auto &[args, kind] : cases) {
        const ToolRun run = runTool(args);
        EXPECT_NE(run.code, 0);
        const Json document = parseJson(run.out);
        ASSERT_FALSE(document.is_discarded()) << ::testing::PrintToString(args) << run.out;
        if (!kind) {
            EXPECT_EQ(document, Json::array()) << "a scan that found nothing";
            continue;
        }
        EXPECT_EQ(document.at("error").at("kind"), kind) << run.out;
        // The message is the one on standard error.
        EXPECT_NE(run.err.find("kx4860: " + document.at("error").at("message").get<std::string>() + "\n"),
                  std::string::npos)
            << run.err;
    }
}

// "complete": the field now holds its wanted value whole, the registers
// that already held it included; "written" in the order of writing.
TEST(ToolJson, WrittenListsFieldsInWritingOrderAndCompleteMeansTheWholeValue)
{
    Simulator source("127.0.0.2");
    Simulator target("127.0.0.3", {"--set", "6=7"}); // the mask differs in register 6 alone
    ASSERT_TRUE(source.running() && target.running());
    const ScratchFolder folder;
    const std::string backup = (folder / "b.json").string();
    ASSERT_EQ(runTool(source.options() + std::vector<std::string>{"backup", backup}).code, 0);
    const ToolRun run = runTool(target.options() +
                                std::vector<std::string>{"--json", "restore", backup, "baud=19200", "udp-timeout=99"});
    ASSERT_EQ(run.code, 0) << run.err;
    const Json written = parseJson(run.out).at("written");
    ASSERT_EQ(written.size(), 3u) << run.out;
    const std::pair<const char *, Json> expected[] = {
        {"mask", Json::array({6})}, {"udp-timeout", Json::array({48})}, {"baud", Json::array({62})}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(written[i].at("field"), expected[i].first) << run.out;
        EXPECT_EQ(written[i].at("registers"), expected[i].second) << run.out;
        EXPECT_EQ(written[i].at("complete"), true) << run.out;
    }
    EXPECT_EQ(Simulator::writes(target.requests()), (std::vector<uint8_t>{6, 48, 62}));
}

TEST(ToolScans, EachFindIsPrintedAsItAnswers)
{
    // One module at address 1; the scan then asks twenty silent addresses,
    // one after the other.
    Simulator sim("127.0.0.2");
    ASSERT_TRUE(sim.running());
    Process tool(toolPath(),
                 sim.options() + std::vector<std::string>{"--timeout", "100", "--jobs", "1", "scan-addresses", "0-20"});
    const auto line = tool.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "address 1: KX-4860  v.2.01");
    EXPECT_FALSE(tool.endsWithin(std::chrono::milliseconds(0))) << "printed while the scan goes on";
    EXPECT_EQ(tool.finish(std::chrono::seconds(30)), 0);
}

TEST(ToolProgress, NeverGoesBackWithManyWorkers)
{
    const auto sims = modulesOnOnePort({{"127.0.0.2", {}}, {"127.0.0.3", {}}});
    ASSERT_EQ(sims.size(), 2u);
    const ToolRun run = runOnTerminal({"--interface", "lan", "--port", sims[0]->portText(), "-a", "1", "--timeout",
                                       "20", "--jobs", "64", "scan-hosts", "127.0.0.1-127.0.1.0"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<int> shares;
    for (size_t at = 0; (at = run.err.find("%  scanning", at)) != std::string::npos; ++at)
        shares.push_back(std::stoi(run.err.substr(at - 4, 4)));
    ASSERT_GT(shares.size(), 10u) << kx::printable(run.err);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << ::testing::PrintToString(shares);
    EXPECT_EQ(shares.back(), 100);
}

TEST(ToolInputs, FilesSavedByWindowsToolsAreRead)
{
    Simulator sim("127.0.0.2", {"--address", "3"});
    ASSERT_TRUE(sim.running());
    const ScratchFolder folder;
    const std::string place = "127.0.0.2:" + sim.portText() + "/3";
    // A targets file with a UTF-8 mark, and as UTF-16 with its mark.
    std::string utf16;
    for (const char c : place + "\r\n") {
        utf16 += c;
        utf16 += '\0';
    }
    writeFile(folder / "utf8.txt", "\xEF\xBB\xBF" + place + "\n");
    writeFile(folder / "utf16.txt", "\xFF\xFE" + utf16);
    for (const char *file : {"utf8.txt", "utf16.txt"}) {
        const ToolRun run = runTool({"--interface", "lan", "--targets", (folder / file).string(), "identify"});
        EXPECT_EQ(run.code, 0) << file << ": " << run.err;
        EXPECT_EQ(run.out, place + ": type KX-4860\n" + place + ": version 2.01\n");
    }
    // Standard input with a mark.
    const ToolRun piped = runTool({"--interface", "lan", "--targets", "-", "identify"}, "\xEF\xBB\xBF" + place + "\n");
    EXPECT_EQ(piped.code, 0) << piped.err;

    // A backup saved again as UTF-16 by PowerShell 5.1's ">".
    const ToolRun backup = runTool(sim.options(3) + std::vector<std::string>{"backup", "-"});
    ASSERT_EQ(backup.code, 0);
    std::string backup16 = "\xFF\xFE";
    for (const char c : backup.out) {
        backup16 += c;
        backup16 += '\0';
    }
    writeFile(folder / "b16.json", backup16);
    const ToolRun dry =
        runTool(sim.options(3) + std::vector<std::string>{"restore", "--dry-run", (folder / "b16.json").string()});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "nothing differs\n");
}

TEST(ToolDriverLibraries, WhyALibraryCannotBeUsedIsSaid)
{
    const ScratchFolder folder;
    const auto tool = folder / "kx4860";
    fs::copy_file(toolPath(), tool);
    const std::vector<std::string> args = {"--interface", "lan", "--host", "127.0.0.2", "-a", "1", "identify"};
    const std::string library = (folder / "QLAN.so").string();

    writeFile(folder / "QLAN.so", ""); // an empty file where the library should be
    const ToolRun empty = runTool(args, {}, tool.string());
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.err, "kx4860: the driver library of the lan interface: chyba inicializace knihovny QLAN.DLL "
                         "(code 105)\n"
                         "kx4860: \"" +
                             library + "\" cannot be loaded: file too short\n");

    // A library without one of the seven entry points.
    fs::remove(folder / "QLAN.so");
    fs::copy_file(kx::executableDir() / "QLAN_incomplete.so", folder / "QLAN.so");
    const ToolRun incomplete = runTool(args, {}, tool.string());
    EXPECT_EQ(incomplete.code, 1);
    EXPECT_EQ(incomplete.err, "kx4860: the driver library of the lan interface: chybná knihovna QLAN.DLL (code 115)\n"
                              "kx4860: \"" +
                                  library + "\" lacks QLAN_GetConfig\n");
}

} // namespace
