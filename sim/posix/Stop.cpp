/*
 * Has SIGINT and SIGTERM wake the server, so that its run returns instead of the process being
 * killed.
 */
#include "Stop.h"

#include <atomic>
#include <csignal>

namespace sim {

namespace {

std::atomic<const Server *> running{nullptr};

void onSignal(int)
{
    if (const Server *server = running.load())
        server->wake();
}

} // namespace

void stopOnSignals(const Server &server)
{
    // Set before the handlers are installed, so that the first signal already finds the server.
    running = &server;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A parent may hand them down blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace sim
