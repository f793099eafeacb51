#include "Stop.h"

#include <windows.h>

#include <atomic>

namespace sim {

namespace {

std::atomic<const Server *> running{nullptr};

BOOL WINAPI onControl(DWORD)
{
    const Server *server = running.load();
    if (!server)
        return FALSE;
    server->wake();
    return TRUE; // the run ends, and the program with it
}

} // namespace

void stopOnSignals(const Server &server)
{
    running = &server;
    SetConsoleCtrlHandler(onControl, TRUE);
}

} // namespace sim
