#include "Interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace cli::interrupt {

namespace {

std::atomic<int> caught{0};
std::atomic<DWORD> event{0};
std::function<void()> lastWords;
HANDLE over = nullptr; // set when the run is over

// The console's handler runs on a thread of its own. The first event asks
// for the stop; for a console being closed the system ends the program as
// soon as the handler returns, so it waits for the run (the system allows
// some five seconds). A second event ends the program at once.
BOOL WINAPI onControl(DWORD type)
{
    const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    int none = 0;
    if (caught.compare_exchange_strong(none, interrupt ? SIGINT : SIGTERM)) {
        event = type;
        detail::wake();
        if (!interrupt && over)
            WaitForSingleObject(over, 4500);
        return TRUE;
    }
    if (lastWords)
        lastWords();
    ExitProcess(UINT(exitCode(caught.load())));
}

} // namespace

void catchSignals(std::function<void()> atOnce)
{
    lastWords = std::move(atOnce);
    over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
}

int requested()
{
    return caught.load();
}

std::string requestName()
{
    switch (event.load()) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
        return "the console's closing";
    case CTRL_LOGOFF_EVENT:
        return "logging off";
    default:
        return "shutting down";
    }
}

void finished()
{
    if (over)
        SetEvent(over);
}

} // namespace cli::interrupt
