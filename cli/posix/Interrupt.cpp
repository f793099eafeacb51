#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace cli::interrupt {

namespace {

std::atomic<int> caught{0};

} // namespace

// The signals are blocked in every thread and taken by one of their own,
// so that what they do is ordinary code: a flag for the first, the last
// words and the default end for the second.
void catchSignals(std::function<void()> atOnce)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaddset(&set, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, atOnce = std::move(atOnce)] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0)
                continue;
            int none = 0;
            if (caught.compare_exchange_strong(none, signal)) {
                detail::wake();
                continue;
            }
            if (atOnce)
                atOnce();
            std::signal(signal, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            std::raise(signal);
            ::_exit(exitCode(signal));
        }
    }).detach();
}

int requested()
{
    return caught.load();
}

std::string requestName()
{
    const int signal = caught.load();
    const char *abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

void finished() {}

} // namespace cli::interrupt
