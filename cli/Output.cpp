/*
 * Writes results, errors and the progress line so that output from several threads does not mix.
 * Console does each write under its mutex and wipes the progress line first; it keeps the first
 * failure of standard output and passes it on as a stop request. ScanPrinter writes a JSON array
 * piece by piece, so finish() must follow the last find. TargetPrinter holds reports back until
 * those before them are out. Both printers lock their own mutex and then Console's, never the
 * other way round.
 */
#include "Output.h"

#include "Interrupt.h"
#include "Terminal.h"

#include <algorithm>
#include <cerrno>

namespace cli {

Console::Console(std::FILE *out, std::FILE *err, bool progress)
    : out_(out)
    , err_(err)
    , progress_(progress)
{
}

Console::~Console()
{
    endProgress();
}

void Console::clearLine()
{
    // The caller must hold mutex_; no lock is taken here.
    if (lineShown_) {
        terminal::write(err_, "\r\033[K");
        lineShown_ = false;
    }
}

void Console::out(std::string_view line)
{
    outText(std::string(line) + '\n');
}

void Console::outText(std::string_view text, bool binary)
{
    std::lock_guard lock(mutex_);
    clearLine();
    if (!terminal::write(out_, text, binary) && outputError_ == 0) {
        // EIO stands in when errno is 0, because 0 in outputError_ means that nothing failed.
        outputError_ = errno != 0 ? errno : EIO;
        interrupt::outputFailed();
    }
}

int Console::outputError()
{
    std::lock_guard lock(mutex_);
    return outputError_;
}

void Console::error(std::string_view message)
{
    std::lock_guard lock(mutex_);
    clearLine();
    terminal::write(err_, "kx4860: " + std::string(message) + '\n');
}

void Console::progress(int percent, std::string_view what)
{
    if (!progress_)
        return;
    std::lock_guard lock(mutex_);
    draw(percent, what);
}

void Console::step(size_t total, const std::function<std::string()> &what)
{
    std::lock_guard lock(mutex_);
    ++steps_;
    // 3 steps of 8 give 37, and a total of 0 counts as 1. `what` runs only if progress is shown,
    // and with mutex_ held, so it must not call this Console.
    if (progress_)
        draw(int(steps_ * 100 / std::max<size_t>(total, 1)), what());
}

void Console::draw(int percent, std::string_view what)
{
    char text[16];
    std::snprintf(text, sizeof text, "%4d%%  ", percent);
    std::string line = text + std::string(what);
    // The same text is drawn again only if other output has wiped it since.
    if (line == last_ && lineShown_)
        return;
    last_ = line;
    terminal::write(err_, "\r\033[K" + line);
    lineShown_ = true;
}

void Console::endProgress()
{
    std::lock_guard lock(mutex_);
    clearLine();
}

std::string jsonText(const kx::Json &document, bool oneLine)
{
    // An indent of -1 puts everything on one line. Invalid UTF-8 is replaced, where the default
    // would throw.
    return document.dump(oneLine ? -1 : 2, ' ', false, kx::Json::error_handler_t::replace);
}

void emit(Console &console, const Report &report, bool json)
{
    for (const std::string &message : report.errors)
        console.error(message);
    if (json) {
        console.outText(jsonText(report.json, false) + "\n", report.binary);
        return;
    }
    for (const std::string &line : report.lines)
        console.outText(line + "\n", report.binary);
}

ScanPrinter::ScanPrinter(Console &console, bool json)
    : console_(console)
    , json_(json)
{
    if (json_)
        console_.outText("[");
}

void ScanPrinter::found(std::string_view line, const kx::Json &item)
{
    std::lock_guard lock(mutex_);
    if (json_) {
        // The element as it stands in the whole array, indented alike.
        const std::string array = jsonText(kx::Json::array({item}), false);
        // Cuts "[\n" and "\n]", two characters at each end, off the one-element array.
        console_.outText((count_ == 0 ? "\n" : ",\n") + array.substr(2, array.size() - 4));
    } else {
        console_.out(line);
    }
    ++count_;
}

void ScanPrinter::finish()
{
    std::lock_guard lock(mutex_);
    if (json_)
        console_.outText(count_ == 0 ? "]\n" : "\n]\n");
}

TargetPrinter::TargetPrinter(Console &console, bool json, std::vector<std::string> labels)
    : console_(console)
    , json_(json)
    , labels_(std::move(labels))
{
}

void TargetPrinter::done(size_t index, Report report)
{
    arrive(index, std::move(report));
}

void TargetPrinter::skip(size_t index)
{
    arrive(index, std::nullopt);
}

void TargetPrinter::arrive(size_t index, std::optional<Report> report)
{
    std::lock_guard lock(mutex_);
    // An empty report marks a skipped index, so that later ones need not wait for it. If 2 arrives
    // while 1 is due, it waits, and 1 then prints both. Each index has to arrive, or those after
    // it stay unprinted.
    waiting_.emplace(index, std::move(report));
    for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
        if (it->second)
            print(next_, *it->second);
        waiting_.erase(it);
        ++next_;
    }
}

void TargetPrinter::print(size_t index, const Report &report)
{
    const std::string &label = labels_[index];
    for (const std::string &message : report.errors)
        console_.error(label + ": " + message);
    // Once standard output has failed, what was done is said where it can
    // still be read: from the line whose write failed on.
    size_t said = 0;
    if (json_ && console_.outputError() == 0) {
        kx::Json line = kx::Json::object();
        line["target"] = label;
        for (const auto &[key, value] : report.json.items())
            line[key] = value;
        console_.out(jsonText(line, true));
        if (console_.outputError() == 0)
            return;
    }
    for (; !json_ && said < report.lines.size() && console_.outputError() == 0; ++said)
        console_.out(label + ": " + report.lines[said]);
    if (said > 0 && console_.outputError() != 0)
        --said;
    for (; said < report.lines.size(); ++said)
        console_.error(label + ": " + report.lines[said]);
}

} // namespace cli
