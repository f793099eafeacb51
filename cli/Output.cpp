#include "Output.h"

#include "Terminal.h"
#include "Text.h"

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
    if (lineShown_) {
        terminal::write(err_, "\r\033[K");
        lineShown_ = false;
    }
}

void Console::out(std::string_view line)
{
    std::lock_guard lock(mutex_);
    clearLine();
    terminal::write(out_, std::string(line) + '\n');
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
    char text[16];
    std::snprintf(text, sizeof text, "%4d%%  ", percent);
    std::string line = text + std::string(what);
    std::lock_guard lock(mutex_);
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

std::string jsonText(const Json &document, bool oneLine)
{
    return document.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace);
}

void emit(Console &console, const Report &report, bool json)
{
    for (const std::string &message : report.errors)
        console.error(message);
    if (json) {
        console.out(jsonText(report.json, false));
        return;
    }
    for (const std::string &line : report.lines)
        console.out(line);
}

TargetPrinter::TargetPrinter(Console &console, bool json, std::vector<std::string> labels)
    : console_(console)
    , json_(json)
    , labels_(std::move(labels))
{
}

void TargetPrinter::done(size_t index, Report report)
{
    std::lock_guard lock(mutex_);
    waiting_.emplace(index, std::move(report));
    for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
        print(next_, it->second);
        waiting_.erase(it);
        ++next_;
    }
}

void TargetPrinter::print(size_t index, const Report &report)
{
    const std::string &label = labels_[index];
    for (const std::string &message : report.errors)
        console_.error(label + ": " + message);
    if (json_) {
        Json line = Json::object();
        line["target"] = label;
        for (const auto &[key, value] : report.json.items())
            line[key] = value;
        console_.out(jsonText(line, true));
        return;
    }
    for (const std::string &text : report.lines)
        console_.out(label + ": " + text);
}

} // namespace cli
