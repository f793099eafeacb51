// A child process whose files may not grow past a limit, as `ulimit -f`
// leaves a shell: SIGXFSZ ignored, so that a write beyond the limit fails
// (EFBIG) and the program must see it, instead of the signal ending it.
// POSIX only.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct LimitedRun {
    std::optional<int> code; // none: killed at the time limit, or ended by a signal
    std::string err;         // what it wrote to standard error (a pipe: no limit there)
};

// Runs `body` in a forked child (it may exec a program, which keeps the
// limit and the ignored signal) and waits at most `within` for it to end;
// the child exits with what `body` returns.
inline LimitedRun runWithFileSizeLimit(rlim_t bytes, const std::function<int()> &body,
                                       std::chrono::milliseconds within = std::chrono::seconds(30))
{
    LimitedRun run;
    int err[2];
    if (::pipe(err) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(err[0]);
        ::dup2(err[1], 2);
        ::close(err[1]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    ::close(err[1]);
    if (pid < 0) {
        ::close(err[0]);
        return run;
    }
    // Its standard error ends when it does.
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{err[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, int(left.count())) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.err.append(buffer, size_t(n));
    }
    ::close(err[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    return run;
}
