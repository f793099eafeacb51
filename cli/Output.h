// What the tool prints: a command's report in plain lines or as JSON, and a
// progress line on a terminal. Standard output carries results only;
// messages and progress go to standard error.
#pragma once

#include "Fields.h"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What one command on one module came to.
struct Report {
    int exitCode = 0;
    std::vector<std::string> lines;     // plain standard output
    std::vector<std::string> errors;    // standard error, each after "kx4860: "
    kx::Json json = kx::Json::object(); // the --json document; on failure
    bool binary = false;                // lines end in LF on every platform: a backup
};

// Standard output and error of the run, shared by its workers.
class Console {
public:
    // progress: draw the progress line (stderr is a terminal, no --json).
    Console(std::FILE *out, std::FILE *err, bool progress);
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // A line on standard output.
    void out(std::string_view line);
    // Text on standard output as it is; `binary`: its lines end in LF on
    // every platform.
    void outText(std::string_view text, bool binary = false);
    // A message; "kx4860: " goes in front.
    void error(std::string_view message);
    // "  42%  what", overwriting the last one; nothing when not enabled.
    void progress(int percent, std::string_view what);
    // One more of `total` items done: the share and what() drawn under the
    // lock, so that workers finishing together never make it go back.
    void step(size_t total, const std::function<std::string()> &what);
    void endProgress();

    bool showsProgress() const { return progress_; }
    // The error number of the first write to standard output that failed;
    // 0 while none has.
    int outputError();

private:
    void clearLine();
    void draw(int percent, std::string_view what);

    std::mutex mutex_;
    std::FILE *out_;
    std::FILE *err_;
    bool progress_;
    bool lineShown_ = false;
    std::string last_;
    size_t steps_ = 0;
    int outputError_ = 0;
};

// The JSON text as the tool prints it: indented for one document, one line
// for a line of a stream. Invalid UTF-8 is replaced, never thrown at.
std::string jsonText(const kx::Json &document, bool oneLine);

// A report as the only result of the run.
void emit(Console &console, const Report &report, bool json);

// A scan's finds printed as they answer: a line each, or with --json one
// array that grows an element at a time ("[" at once, "]" at the end).
class ScanPrinter {
public:
    ScanPrinter(Console &console, bool json);
    // Thread-safe.
    void found(std::string_view line, const kx::Json &item);
    void finish();

private:
    Console &console_;
    bool json_;
    std::mutex mutex_;
    size_t count_ = 0;
};

// The reports of --targets, printed in the file's order as they come in:
// plain lines after "LABEL: ", or one JSON object a line with "target".
class TargetPrinter {
public:
    TargetPrinter(Console &console, bool json, std::vector<std::string> labels);
    // Thread-safe; prints what is ready in order.
    void done(size_t index, Report report);
    // A target left alone: nothing to print for it.
    void skip(size_t index);

private:
    void arrive(size_t index, std::optional<Report> report);
    void print(size_t index, const Report &report);

    Console &console_;
    bool json_;
    std::vector<std::string> labels_;
    std::mutex mutex_;
    std::map<size_t, std::optional<Report>> waiting_;
    size_t next_ = 0;
};

} // namespace cli
