#include "Terminal.h"

#include <csignal>
#include <unistd.h>

namespace cli::terminal {

namespace {

int interruptFd = -1;

void onInterrupt(int)
{
    const char clear[] = "\r\033[K";
    if (::write(interruptFd, clear, sizeof clear - 1) < 0) {
        // nothing more to do on the way out
    }
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

} // namespace

void prepare() {}

bool drawsProgress(std::FILE *stream)
{
    return ::isatty(::fileno(stream));
}

void write(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void clearOnInterrupt(std::FILE *stream)
{
    interruptFd = ::fileno(stream);
    std::signal(SIGINT, onInterrupt);
}

} // namespace cli::terminal
