// A program run as a user runs it: arguments, environment, its output read
// as it comes, a bounded wait for it to end, a signal. POSIX only.
#pragma once

#include "Eventually.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

class Process {
public:
    // Starts `program` with `args`; `environment` entries ("NAME=value")
    // are added to this process's own.
    Process(const std::string &program, const std::vector<std::string> &args,
            const std::vector<std::string> &environment = {}, const std::string &input = {})
    {
        int out[2], err[2], in[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // Signals reach it as they would from a terminal.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> argp;
        for (std::string &a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            env.emplace_back(*e);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argp.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(out[1]);
        close(err[1]);
        close(in[0]);
        out_ = out[0];
        err_ = err[0];
        if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
            // it did not want its input
        }
        close(in[1]);
    }
    ~Process()
    {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
        if (err_ >= 0)
            close(err_);
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const { kill(pid_, number); }

    // One line of its standard output, without the line end, or none when
    // none comes within the time.
    std::optional<std::string> readLine(std::chrono::milliseconds within = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const size_t end = outText_.find('\n');
            if (end != std::string::npos) {
                std::string line = outText_.substr(0, end);
                outText_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(int(left.count())))
                return std::nullopt;
        }
    }

    // Waits at most `within` for it to end, reading what it writes, and
    // leaves it running otherwise; true when it has ended.
    bool endsWithin(std::chrono::milliseconds within)
    {
        return eventually([&] { return ended(); }, within, [&] { readAwhile(); });
    }

    // Waits for it to end, reading all it writes; the exit code, or none
    // when it has not ended in time (it is killed then) or died by a signal.
    std::optional<int> finish(std::chrono::milliseconds within = std::chrono::seconds(30))
    {
        if (!eventually([&] { return ended(); }, within, [&] { readAwhile(); })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = -1;
            return std::nullopt;
        }
        while (pump(0)) {
        }
        if (*status_ == -1 || !WIFEXITED(*status_))
            return std::nullopt;
        return WEXITSTATUS(*status_);
    }

    // Its standard output's reader goes away, as "| head -1" does: its
    // next write there fails (EPIPE, or SIGPIPE where not ignored).
    void closeOutput()
    {
        if (out_ >= 0)
            close(out_);
        out_ = -1;
    }

    const std::string &out() const { return outText_; }
    const std::string &err() const { return errText_; }
    // The signal that ended it, once finish() saw it end so.
    std::optional<int> signalled() const
    {
        if (!status_ || *status_ == -1 || !WIFSIGNALED(*status_))
            return std::nullopt;
        return WTERMSIG(*status_);
    }

private:
    // True once it has ended, its status kept.
    bool ended()
    {
        int status = 0;
        if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return status_.has_value();
    }

    // The wait between two looks: what it writes read for a millisecond,
    // or a millisecond's sleep once its pipes are closed.
    void readAwhile()
    {
        if (!pump(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Reads what is there within `ms`; false when both pipes are closed or
    // nothing came.
    bool pump(int ms)
    {
        pollfd entries[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (poll(entries, 2, ms) <= 0)
            return false;
        bool any = false;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(entries[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(entries[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? outText_ : errText_).append(buffer, size_t(n));
                any = true;
            }
        }
        return any;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::optional<int> status_;
    std::string outText_;
    std::string errText_;
};
