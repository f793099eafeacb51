// An orderly stop on the signals that end a program: SIGINT (Ctrl+C),
// SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break and the console's
// closing. The transaction in flight finishes, a register written is still
// read back, nothing further is written or asked, and the run reports what
// it did and ends with 128 + the signal's number (130 for SIGINT, 143 for
// SIGTERM). A second such signal ends the program at once.
#pragma once

#include <functional>
#include <string>

namespace cli::interrupt {

// From now on, for the rest of the run; a signal the program was started
// to ignore stays ignored. `atOnce` runs before a second signal ends the
// program: it must be safe from any thread at any time.
void catchSignals(std::function<void()> atOnce);
// The number of the signal that asked for a stop (SIGINT for Ctrl+C and
// Ctrl+Break, SIGTERM for a console closed), 0 while none has.
int requested();
// What asked for it: "SIGINT", or on Windows "Ctrl+C".
std::string requestName();
// The run is over: a console being closed has waited for it (Windows).
void finished();

inline int exitCode(int signal)
{
    return 128 + signal;
}

} // namespace cli::interrupt
