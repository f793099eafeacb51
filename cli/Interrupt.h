// An orderly stop on the signals that end a program: SIGINT (Ctrl+C),
// SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break and the console's
// closing. A register being written is still read back, a wait for any
// other reply is abandoned, nothing further is written or asked, and the
// run reports what it did and ends with 128 + the signal's number (130 for
// SIGINT, 143 for SIGTERM). A second such signal ends the program at once.
// Standard output that can no longer be written stops the run the same way.
#pragma once

#include <chrono>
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

// A write to standard output failed: the run stops as at a signal.
void outputFailed();
// A signal or a failed standard output asked the run to stop.
bool stopping();
// What asked for the stop: the signal's name, or "a failed write to
// standard output".
std::string stopName();

// Waits `duration`, or less when a stop comes first.
void pauseFor(std::chrono::milliseconds duration);
// Runs `work` on a thread of its own and waits until it has ended (true)
// or a stop comes first (false): the work then goes on unwatched, and
// whatever it touches must outlive it (capture by value or shared).
bool await(std::function<void()> work);
// Some work was left running by await(): the program must end without
// tearing down what that work may still use.
bool leftWorkRunning();

namespace detail {
// The platform's handler took the first signal: wakes the waits above.
void wake();
} // namespace detail

} // namespace cli::interrupt
