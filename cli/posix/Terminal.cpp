#include "Terminal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cli::terminal {

void prepare()
{
    // A reader that went away makes a write fail with EPIPE, which stops
    // the run in order, instead of ending the program in the middle of a
    // register's write and read-back.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened the other way round, so that its use fails as the closed
        // stream's would.
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

bool drawsProgress(std::FILE *stream)
{
    return ::isatty(::fileno(stream));
}

bool write(std::FILE *stream, std::string_view text, bool)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

void clearLineNow()
{
    const char clear[] = "\r\033[K";
    if (::isatty(STDERR_FILENO) && ::write(STDERR_FILENO, clear, sizeof clear - 1) < 0) {
        // nothing more to do on the way out
    }
}

int closeOutput()
{
    if (std::fflush(stdout) != 0)
        return errno;
    return std::fclose(stdout) == 0 ? 0 : errno;
}

} // namespace cli::terminal
