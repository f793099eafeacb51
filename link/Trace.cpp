/*
 * Keeps the one trace of the process. startTrace opens the output and puts the header line in
 * place; from then on traceTransaction formats each record and appends it as one line, until
 * stopTrace. Separately, traceInstance and forgetTraceInstance keep the host and port of open
 * instances, which the lines look up by type and handle. Starting and stopping leave these places
 * alone.
 */
#include "Trace.h"

#include "InterfaceType.h"
#include "SafeWrite.h"
#include "Sequences.h"
#include "SystemClock.h"
#include "SystemFiles.h"
#include "kx4860/Cp1250.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

// The file the write policy opened, or standard error, taking a line in
// pieces and writing it whole at flush(), so that lines of threads and of
// other writers of standard error stay whole.
class TraceOut {
public:
    bool open(const std::filesystem::path &file, std::string &error)
    {
        file_ =
            file == "-" ? std::make_unique<SafeWrite>(SafeWrite::StandardError{}) : std::make_unique<SafeWrite>(file);
        if (!file_->ok()) {
            // Copied before close(), which destroys the writer that holds the reason.
            error = file_->error();
            close();
            return false;
        }
        return true;
    }
    // The first line puts the file in place; what was there stays until then.
    bool start(std::string &error)
    {
        if (file_ && file_->commitAndKeep(line_)) {
            // The header has gone out with the commit; left here, it would be written again before
            // the first transaction's line.
            line_.clear();
            return true;
        }
        error = file_ ? file_->error() : std::string();
        close();
        return false;
    }
    TraceOut &operator<<(std::string_view text)
    {
        line_ += text;
        return *this;
    }
    void flush()
    {
        if (file_)
            file_->append(line_);
        line_.clear();
    }
    void close()
    {
        file_.reset();
        line_.clear();
    }

private:
    std::unique_ptr<SafeWrite> file_;
    std::string line_;
};

// The mutex guards `out` and `places`. `on` changes only under it, but is atomic because tracing()
// and the first check of traceTransaction read it without the lock.
struct TraceFile {
    std::mutex mutex;
    std::atomic<bool> on{false};
    TraceOut out;
    std::map<std::pair<uint8_t, KxHandle>, std::string> places;
};

// Built on first use, which the language makes thread-safe, so no order of static initialisation
// matters.
TraceFile &traceFile()
{
    static TraceFile file;
    return file;
}

std::string localTime(std::time_t when, int milliseconds)
{
    const std::tm parts = os::localParts(when);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
    return text;
}

std::string numbers(const int32_t *values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : " ") + std::to_string(values[i]);
    return text;
}

} // namespace

bool startTrace(const std::filesystem::path &file, std::string_view program, std::string_view connection,
                std::string &error)
{
    TraceFile &trace = traceFile();
    std::lock_guard lock(trace.mutex);
    // Off before anything can fail: a start that returns false leaves no trace running, the
    // earlier one included.
    trace.on = false;
    trace.out.close();
    if (!trace.out.open(file, error))
        return false;
    const auto now = std::chrono::system_clock::now();
    // The milliseconds within the second: a count ending in 512345 gives 345.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    trace.out << "# " << program << ", " << connection << ", "
              << localTime(std::chrono::system_clock::to_time_t(now), int(ms)) << os::lineEnd();
    if (!trace.out.start(error))
        return false;
    // Only now, with the header in place, so that no transaction's line can come before it.
    trace.on = true;
    return true;
}

void stopTrace()
{
    TraceFile &trace = traceFile();
    std::lock_guard lock(trace.mutex);
    trace.on = false;
    trace.out.close();
}

bool tracing()
{
    return traceFile().on;
}

// Records the place whether or not a trace is on, so that one started later can still name
// instances opened before it.
void traceInstance(uint8_t type, KxHandle handle, const InitBlock &init)
{
    const InterfaceType *row = interfaceType(type);
    // The host element holds a pointer to text as an integer. It is read only for types whose init
    // has the block shape, and only when it is not 0.
    if (!row || row->initShape != InitShape::Block || init[KX_INIT_HOST] == 0)
        return;
    // The text is copied into a string of our own, so the init block's buffer need not outlive
    // this call.
    std::string place = kx4860::cp1250::toUtf8(reinterpret_cast<const char *>(init[KX_INIT_HOST])) + ":" +
                        std::to_string(init[KX_INIT_PORT]);
    TraceFile &trace = traceFile();
    std::lock_guard lock(trace.mutex);
    trace.places[{type, handle}] = std::move(place);
}

void forgetTraceInstance(uint8_t type, KxHandle handle)
{
    TraceFile &trace = traceFile();
    std::lock_guard lock(trace.mutex);
    // A later instance may get the same handle and must not inherit this place. Erasing an unknown
    // key does nothing.
    trace.places.erase({type, handle});
}

// Needs neither the lock nor the trace's state, as place and text are handed in. An unknown
// interface type is shown by its number, such as "type 9".
std::string traceLine(const TraceRecord &record, std::string_view place, std::string_view text)
{
    const InterfaceType *row = interfaceType(record.type);
    std::string line = localTime(record.when, record.milliseconds) + "  ";
    line += row ? std::string(row->name) : "type " + std::to_string(record.type);
    if (!place.empty())
        line += " " + std::string(place);
    line += "  address " + std::to_string(record.request[0]);
    line += "  request " + numbers(record.request.data(), record.request.size());
    line +=
        "  reply " + std::to_string(record.statusRegister) + " " + numbers(record.reply.data(), record.reply.size());
    line += "  result " + std::to_string(record.result) + " " + std::string(text);
    char duration[32];
    std::snprintf(duration, sizeof duration, "  %.1f ms", record.durationMs);
    return line + duration;
}

void traceTransaction(const TraceRecord &record)
{
    TraceFile &trace = traceFile();
    // A cheap way out while the trace is off: no error text is fetched and no lock taken.
    if (!trace.on)
        return;
    // The text before the lock: the library's _Error is no part of the file.
    const std::string text = errorText(record.type, record.result);
    std::lock_guard lock(trace.mutex);
    // Asked again under the lock, since the trace may have been stopped while the text was
    // fetched.
    if (!trace.on)
        return;
    // An instance without a recorded place gets an empty one, which traceLine leaves out.
    const auto place = trace.places.find({record.type, record.handle});
    trace.out << traceLine(record, place == trace.places.end() ? std::string_view() : place->second, text)
              << os::lineEnd();
    trace.out.flush();
}

} // namespace kx
