// kx4860's speed, against software modules on loopback in this process:
//  1. scan-addresses of 256 addresses, one module there, 50 ms time-out:
//     --jobs 1 against the default --jobs;
//  2. get over 16 modules with --targets: --jobs 8 against --jobs 1;
//  3. backup of one module against its floor, measured in the same run: its
//     transactions as bare UDP round trips with the pauses between them
//     that the tool makes, and the driver's pause when it opens.
// Each tool run is a process, as a user runs it; the backup is measured in
// this process too, without the process start and the library loading.
// Medians over the runs; the figures are printed, not checked. The files
// the runs need (an empty settings file, the targets, the output of the
// runs in this process) are made in a folder of the benchmark's own.
// Run: build/default/bin/kx4860_bench [runs]   (3 by default)
#include "../tests/support/Process.h"
#include "BackupFloor.h"
#include "Commands.h"
#include "ExeDir.h"
#include "Framing.h"
#include "Resolve.h"
#include "Server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The benchmark's own folder under the system's temporary folder, removed
// at the end.
class Scratch {
public:
    Scratch()
    {
        std::string name = (std::filesystem::temp_directory_path() / "kx4860-bench-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        dir_ = name;
        if (!std::ofstream(settings()))
            throw std::runtime_error("cannot make " + settings().string());
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    std::filesystem::path file(const std::string &name) const { return dir_ / name; }
    // Every run of the tool passes this empty settings file, so that a
    // settings file beside the program changes nothing here.
    std::filesystem::path settings() const { return file("empty.ini"); }
    std::vector<std::string> noSettings() const { return {"--settings", settings().string()}; }

private:
    std::filesystem::path dir_;
};

// One run of the tool; its time in ms. Throws when it fails.
double timeTool(const std::vector<std::string> &args, size_t expectedLines)
{
    const auto start = Clock::now();
    Process process((kx::executableDir() / "kx4860").string(), args);
    const auto code = process.finish(std::chrono::minutes(2));
    const double ms = millisecondsSince(start);
    const size_t lines = size_t(std::count(process.out().begin(), process.out().end(), '\n'));
    if (code != 0 || lines != expectedLines)
        throw std::runtime_error("kx4860 failed (" + std::to_string(code.value_or(-1)) + "): " + process.err());
    return ms;
}

// The floor as a process of its own (kx4860_floor), as the tool is run;
// its time in ms.
double timeFloorProcess(uint16_t port)
{
    const auto start = Clock::now();
    Process process((kx::executableDir() / "kx4860_floor").string(), {std::to_string(port)});
    if (process.finish(std::chrono::minutes(1)) != 0)
        throw std::runtime_error("kx4860_floor failed: " + process.err());
    return millisecondsSince(start);
}

struct Module {
    explicit Module(const std::string &host)
        : server(host, 0)
    {
        server.start();
    }
    sim::Server server;
};

std::vector<std::string> lan(const Scratch &scratch, const sim::Server &server, const std::string &host)
{
    std::vector<std::string> args = scratch.noSettings();
    args.insert(args.end(), {"--interface", "lan", "--host", host, "--port", std::to_string(server.port()), "-a", "1"});
    return args;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A command run by this process's own copy of the tool, its output into a
// file of the benchmark's; the library is bound once before any time is taken.
class InProcess {
public:
    InProcess(const Scratch &scratch, const std::vector<std::string> &args)
        : nowhere_(std::fopen(scratch.file("output").c_str(), "a"))
    {
        std::vector<const char *> argv = {"kx4860"};
        for (const std::string &arg : args)
            argv.push_back(arg.c_str());
        const cli::ParsedArguments parsed = cli::parseArguments(int(argv.size()), argv.data(), std::cout);
        cli::Resolution resolution;
        if (parsed.arguments)
            resolution = cli::resolve(*parsed.arguments, kx::settingsPath());
        if (!resolution.plan || !nowhere_)
            throw std::runtime_error("arguments refused: " + resolution.error);
        plan_ = std::move(*resolution.plan);
        console_ = std::make_unique<cli::Console>(nowhere_, stderr, false);
        time();
    }
    ~InProcess()
    {
        console_.reset();
        std::fclose(nowhere_);
    }
    double time()
    {
        const auto start = Clock::now();
        if (cli::run(plan_, *console_) != 0)
            throw std::runtime_error("a run in this process failed");
        return millisecondsSince(start);
    }

private:
    std::FILE *nowhere_;
    cli::Plan plan_;
    std::unique_ptr<cli::Console> console_;
};

void scanAddresses(const Scratch &scratch, int runs)
{
    Module module("127.0.0.1");
    const auto base = lan(scratch, module.server, "127.0.0.1") + std::vector<std::string>{"--timeout", "50"};
    std::vector<double> one, many;
    for (int i = 0; i < runs; ++i) {
        many.push_back(timeTool(base + std::vector<std::string>{"scan-addresses"}, 1));
        one.push_back(timeTool(base + std::vector<std::string>{"-j", "1", "scan-addresses"}, 1));
    }
    const double a = median(one), b = median(many);
    std::printf("scan-addresses 0-255, one module, 50 ms time-out:  --jobs 1 %8.1f ms   default (32) %6.1f ms   "
                "%5.1f times faster (at least 20)\n",
                a, b, a / b);
}

void getOverTargets(const Scratch &scratch, int runs)
{
    std::vector<std::unique_ptr<Module>> modules;
    std::string targets;
    for (int i = 0; i < 16; ++i) {
        const std::string host = "127.0.0." + std::to_string(2 + i);
        modules.push_back(std::make_unique<Module>(host));
        targets += host + ":" + std::to_string(modules.back()->server.port()) + "/1\n";
    }
    const auto file = scratch.file("targets.txt");
    std::ofstream(file) << targets;
    const auto base = scratch.noSettings() + std::vector<std::string>{"--interface", "lan", "--targets", file.string()};
    std::vector<double> one, eight, oneHere, eightHere;
    InProcess oneRun(scratch, base + std::vector<std::string>{"-j", "1", "get"});
    InProcess eightRun(scratch, base + std::vector<std::string>{"-j", "8", "get"});
    for (int i = 0; i < runs; ++i) {
        eight.push_back(timeTool(base + std::vector<std::string>{"-j", "8", "get"}, 16 * 7));
        one.push_back(timeTool(base + std::vector<std::string>{"-j", "1", "get"}, 16 * 7));
        eightHere.push_back(eightRun.time());
        oneHere.push_back(oneRun.time());
    }
    const double a = median(one), b = median(eight);
    std::printf("get over 16 modules with --targets:                --jobs 1 %8.1f ms   --jobs 8     %6.1f ms   "
                "%5.1f times faster (at least 5)\n",
                a, b, a / b);
    const double c = median(oneHere), d = median(eightHere);
    std::printf("  the same in this process:                        --jobs 1 %8.1f ms   --jobs 8     %6.1f ms   "
                "%5.1f times faster\n",
                c, d, c / d);
}

void backup(const Scratch &scratch, int runs)
{
    Module module("127.0.0.1");
    const auto args = lan(scratch, module.server, "127.0.0.1") + std::vector<std::string>{"backup", "-"};
    InProcess here(scratch, args);
    std::vector<double> floor, processFloor, inProcess, asProcess;
    for (int i = 0; i < runs * 5; ++i) {
        floor.push_back(backupFloor(module.server.port()));
        processFloor.push_back(timeFloorProcess(module.server.port()));
        inProcess.push_back(here.time());
        asProcess.push_back(timeTool(args, 13));
    }
    const double f = median(floor), pf = median(processFloor), in = median(inProcess), as = median(asProcess);
    std::printf("backup of one module: floor %.1f ms (20 bare UDP round trips, 17 pauses of 1 ms, the driver's 10 ms "
                "start)\n",
                f);
    std::printf("  in this process       %6.1f ms   %4.2f times the floor (at most 1.3)\n", in, in / f);
    std::printf("  as a process          %6.1f ms   %4.2f times the floor; the floor as a process of its own %.1f ms: "
                "%4.2f times that (at most 1.15)\n",
                as, as / f, pf, as / pf);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    try {
        const Scratch scratch;
        backup(scratch, runs);
        getOverTargets(scratch, runs * 2 + 1);
        scanAddresses(scratch, runs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kx4860_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
