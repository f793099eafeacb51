// The tool as a user runs it, and kx4860-sim processes for it to talk to:
// each on a loopback address and a port of its own choosing, with a log of
// every request it received.
#pragma once

#include "../support/Process.h"
#include "CliSupport.h"
#include "ExeDir.h"
#include "Fields.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One kx4860-sim process.
class Simulator {
public:
    using Request = std::array<uint8_t, 8>;

    // port 0: one the system chooses.
    explicit Simulator(std::string host = "127.0.0.2", std::vector<std::string> extra = {}, uint16_t port = 0)
        : host_(std::move(host))
        , process_(SIM_PATH, [&] {
            std::vector<std::string> args = {"--bind", host_, "--port", std::to_string(port), "--verbose"};
            args.insert(args.end(), extra.begin(), extra.end());
            return args;
        }())
    {
        const auto line = process_.readLine();
        const std::string prefix = "kx4860-sim listening on " + host_ + ":";
        if (line && line->starts_with(prefix))
            port_ = uint16_t(std::stoi(line->substr(prefix.size())));
    }

    bool running() const { return port_ != 0; }
    const std::string &host() const { return host_; }
    uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    // The connection options that reach this module at `address`.
    std::vector<std::string> options(int address = 1) const
    {
        return {"--interface", "lan", "--host", host_, "--port", portText(), "-a", std::to_string(address)};
    }

    // The requests it has received since the last call, in order. A marker
    // datagram sent now comes after every one of them in its log.
    std::vector<Request> requests()
    {
        const std::string marker = "marker-" + std::to_string(++markers_) + " ";
        send(marker.substr(0, marker.size() - 1));
        std::vector<Request> found = std::move(seen_);
        seen_.clear();
        while (const auto line = process_.readLine()) {
            if (line->starts_with(marker))
                return found;
            if (const auto request = parse(*line))
                found.push_back(*request);
        }
        ADD_FAILURE() << "kx4860-sim at " << host_ << " did not log its marker";
        return found;
    }

    // Waits until a request that `wanted` takes has arrived (the module
    // logs it as it arrives, before any reply); false when none came
    // within the time. What it read stays for requests().
    template <typename Wanted> bool waitFor(Wanted wanted, std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            const auto line = process_.readLine(left);
            if (!line)
                return false;
            if (const auto request = parse(*line)) {
                seen_.push_back(*request);
                if (wanted(*request))
                    return true;
            }
        }
    }

    // The registers written (command 103), in order.
    static std::vector<uint8_t> writes(const std::vector<Request> &requests)
    {
        std::vector<uint8_t> registers;
        for (const Request &r : requests) {
            if (r[1] == 103)
                registers.push_back(r[4]);
        }
        return registers;
    }

private:
    void send(const std::string &bytes) const
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        ::inet_pton(AF_INET, host_.c_str(), &to.sin_addr);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(fd);
    }

    // "[VERUD]" and sixteen hexadecimal digits open a logged request.
    static std::optional<Request> parse(const std::string &line)
    {
        if (!line.starts_with("[VERUD]") || line.size() < 23)
            return std::nullopt;
        Request request{};
        for (size_t i = 0; i < request.size(); ++i)
            request[i] = uint8_t(std::stoi(line.substr(7 + 2 * i, 2), nullptr, 16));
        return request;
    }

    std::string host_;
    Process process_;
    uint16_t port_ = 0;
    int markers_ = 0;
    std::vector<Request> seen_; // read by waitFor, not yet by requests()
};

// Modules on several loopback addresses sharing one port, as scan-hosts
// finds them: the first chooses the port, the others bind it too. Another
// program may hold that port on one of the addresses, so a few tries.
inline std::vector<std::unique_ptr<Simulator>>
modulesOnOnePort(const std::vector<std::pair<std::string, std::vector<std::string>>> &modules)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::unique_ptr<Simulator>> started;
        for (const auto &[host, extra] : modules) {
            started.push_back(std::make_unique<Simulator>(host, extra, started.empty() ? 0 : started[0]->port()));
            if (!started.back()->running())
                break;
        }
        if (started.size() == modules.size() && started.back()->running())
            return started;
    }
    ADD_FAILURE() << "no port free on all of the addresses";
    return {};
}

struct ToolRun {
    std::optional<int> code; // none: it did not end in time, or a signal ended it
    std::string out;
    std::string err;
};

inline std::string toolPath()
{
    return (kx::executableDir() / "kx4860").string();
}

inline ToolRun runTool(const std::vector<std::string> &args, const std::string &input = {},
                       const std::string &program = toolPath())
{
    Process process(program, args, {}, input);
    ToolRun run;
    run.code = process.finish(std::chrono::seconds(60));
    run.out = process.out();
    run.err = process.err();
    return run;
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline kx::Json parseJson(const std::string &text)
{
    return kx::Json::parse(text, nullptr, false);
}

// A named pipe with its reader already there, its end open without waiting
// for a writer: a program that looks for a reader finds one. What is written
// must fit in the pipe's buffer, as it is read only afterwards.
class PipeReader {
public:
    explicit PipeReader(const std::filesystem::path &pipe)
    {
        if (::mkfifo(pipe.c_str(), 0600) == 0)
            fd_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PipeReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    bool ready() const { return fd_ >= 0; }
    // Everything written into the pipe so far.
    std::string received() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
    }

private:
    int fd_ = -1;
};

// Lines of a text, without their ends.
inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> found;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        found.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return found;
}

// The tool with its standard error on a terminal, as a user at a terminal
// runs it; standard output is a pipe.
class ToolOnTerminal {
public:
    explicit ToolOnTerminal(const std::vector<std::string> &args)
    {
        int other = -1;
        int out[2];
        if (::openpty(&terminal_, &other, nullptr, nullptr, nullptr) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, other, 2);
        posix_spawn_file_actions_addclose(&actions, terminal_);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> argv = {toolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> argp;
        for (std::string &a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argp.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(other);
        out_ = out[0];
    }
    ~ToolOnTerminal()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {out_, terminal_})
            if (fd >= 0)
                ::close(fd);
    }
    ToolOnTerminal(const ToolOnTerminal &) = delete;
    ToolOnTerminal &operator=(const ToolOnTerminal &) = delete;

    void signal(int number) const { ::kill(pid_, number); }

    // Reads both until the tool ends, within 30 s in all.
    ToolRun finish()
    {
        ToolRun run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool outOpen = out_ >= 0, terminalOpen = terminal_ >= 0;
        while ((outOpen || terminalOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd entries[2] = {{out_, short(outOpen ? POLLIN : 0), 0},
                                 {terminal_, short(terminalOpen ? POLLIN : 0), 0}};
            if (::poll(entries, 2, 100) <= 0)
                continue;
            char buffer[4096];
            for (int i = 0; i < 2; ++i) {
                if (!(entries[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(entries[i].fd, buffer, sizeof buffer);
                if (n > 0)
                    (i == 0 ? run.out : run.err).append(buffer, size_t(n));
                else
                    (i == 0 ? outOpen : terminalOpen) = false;
            }
        }
        // Its output has ended; its exit follows, within the same bound.
        int status = 0;
        pid_t ended = 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        eventually([&] { return (ended = ::waitpid(pid_, &status, WNOHANG)) != 0; },
                   std::max(left, std::chrono::milliseconds(0)));
        if (ended == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        } else if (ended == pid_ && WIFEXITED(status)) {
            run.code = WEXITSTATUS(status);
        }
        ended_ = true;
        return run;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int terminal_ = -1;
    bool ended_ = false;
};

inline ToolRun runOnTerminal(const std::vector<std::string> &args)
{
    ToolOnTerminal tool(args);
    return tool.finish();
}
