// A trace of every module transaction into a file, switched on and off
// while the program runs: a header line naming the program and the
// connection, then one line a transaction. ModuleTransaction writes it, so
// every sequence of every front-end and every worker is in it; lines are
// written whole, one at a time, and end as the platform's text lines do.
//
//   # kx4860 1.4.0, LAN 127.0.0.1:5000/1, 2026-12-16 00:05:12.345
//   2026-12-16 00:05:12.351  LAN 127.0.0.1:5000  address 1  request 1 200 0 0 0 0 0 0  reply 0 75 88 45 52
//     result 0 V pořádku  3 ms
//
// (one line: time with milliseconds, interface and the host and port the
// request went to, bus address, the request's eight values, the reply's status register and
// four values, result code and its text, duration.)
#pragma once

#include "Dekl.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace kx {

// Switches the trace on into `file`, ending any trace before: its header
// line names `program` (name and version) and `connection`. The file goes
// where a backup would (SafeWrite.h: a read-only file or a named pipe that
// no program reads is refused, a link's target replaced), the old one kept
// until the header is in place; "-" is standard error. False, with the
// reason in `error`, when the file cannot be written.
bool startTrace(const std::filesystem::path &file, std::string_view program, std::string_view connection,
                std::string &error);
// Switches it off and closes the file; nothing when it is off.
void stopTrace();
bool tracing();

// What a transaction's line names an open instance by: the host and port
// its init block gives a LAN type ("127.0.0.1:5000"), kept until
// forgotten; an instance of another type is named by the interface alone.
// The driver binding calls these as it opens and closes each instance.
void traceInstance(uint8_t type, KxHandle handle, const InitBlock &init);
void forgetTraceInstance(uint8_t type, KxHandle handle);

// One transaction as ModuleTransaction saw it.
struct TraceRecord {
    std::time_t when = 0; // its start, seconds
    int milliseconds = 0; // and milliseconds
    uint8_t type = 0;
    KxHandle handle = 0;
    std::array<int32_t, 8> request{}; // address, command, sub-index, data bytes 1 to 5
    int32_t statusRegister = 0;
    std::array<int32_t, 4> reply{}; // reply values 1 to 4
    int32_t result = 0;
    double durationMs = 0;
};

// Writes the record's line while tracing; the result code's text is
// taken here (errorText).
void traceTransaction(const TraceRecord &record);

// The line of a record without its line end: `place` as traceInstance
// gave it, `text` the result code's.
std::string traceLine(const TraceRecord &record, std::string_view place, std::string_view text);

} // namespace kx
