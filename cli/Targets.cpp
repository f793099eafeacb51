/*
 * Reads the text forms in which modules are named: targets file lines, host names, host ranges and
 * address ranges. A targets line loses its line end and comment, is split into words, and gives a
 * place from the first word and field assignments from the rest. Failures come back as message
 * text, with nothing thrown here for bad input.
 */
#include "Targets.h"

#include "Printable.h"

#include <algorithm>

namespace cli {

namespace {

constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLabelCharacter(char c)
{
    // Spelled out as ASCII ranges, so the locale has no say and an underscore or accented letter
    // is refused.
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> words(std::string_view line)
{
    // The words are views into the line, valid only as long as the text behind it.
    std::vector<std::string_view> found;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
            ++pos;
        if (pos > start)
            found.push_back(line.substr(start, pos - start));
    }
    return found;
}

// HOST[:PORT][/ADDRESS] into `target`; an empty text, or why not.
std::string parseTargetPlace(std::string_view text, Target &target)
{
    std::string_view rest = text;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        const std::string_view address = rest.substr(slash + 1);
        target.address = kx::decimalIn(address, 0, 255);
        if (!target.address)
            return "module address " + kx::inQuotes(address) + " is not a number 0-255";
        rest = rest.substr(0, slash);
    }
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        target.port = kx::decimalIn(port, 1, kx::kMaxUdpPort);
        if (!target.port)
            return "UDP port " + kx::inQuotes(port) + " is not a number 1-65535";
        rest = rest.substr(0, colon);
    }
    if (!rest.empty()) {
        if (std::string error = checkHost(rest); !error.empty())
            return error;
        // A part that is absent stays unset in the target; "/7" alone is accepted and sets just
        // the address.
        target.host = std::string(rest);
    } else if (!target.port && !target.address) {
        return kx::inQuotes(text) + " names no host, port or address";
    }
    return {};
}

} // namespace

std::string checkHost(std::string_view host)
{
    const std::string problem = kx::inQuotes(host) + " is not an IPv4 address or host name";
    if (host.empty() || host.size() > kMaxHostName)
        return problem;
    if (kx::digitsAndDotsOnly(host))
        return kx::parseDottedAddress(host) ? std::string() : problem;
    size_t start = 0;
    // The bound includes the size itself so that a trailing dot is caught: "a." comes round once
    // more at 2 with an empty label, while "a" ends with start at 2, past its size of 1.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos)
            end = host.size();
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), isLabelCharacter))
            return problem;
        start = end + 1;
    }
    return {};
}

TargetList parseTargets(std::string_view text)
{
    TargetList list;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline runs to the end of the text; pos then lands beyond it and
        // ends the loop.
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are dropped, so messages give the line's place in
        // the file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto parts = words(line);
        if (parts.empty())
            continue;
        Target target;
        target.line = number;
        std::string error = parseTargetPlace(parts[0], target);
        // Stops at the first error, so a bad place is reported rather than a bad assignment after
        // it.
        for (size_t i = 1; i < parts.size() && error.empty(); ++i)
            error = parseAssignment(parts[i], target.fields);
        if (!error.empty()) {
            list.error = "line " + std::to_string(number) + ": " + error;
            // One bad line empties the whole list, so a command cannot run on just the modules
            // above it.
            list.targets.clear();
            return list;
        }
        list.targets.push_back(std::move(target));
    }
    return list;
}

std::optional<HostRange> parseHostRange(std::string_view text, std::string &error)
{
    const std::string forms = " is not a range A.B.C.D-E.F.G.H, A.B.C.D/N or one address A.B.C.D";
    const kx::HostRangeParse parse = kx::parseHostRange(text, kMaxHosts);
    switch (parse.problem) {
    case kx::HostRangeProblem::None:
        break;
    case kx::HostRangeProblem::NotARange:
        error = kx::inQuotes(text) + forms;
        break;
    case kx::HostRangeProblem::BadPrefix:
        error = kx::inQuotes(text) + forms + " (N 0-32)";
        break;
    case kx::HostRangeProblem::Reversed:
        error = "range " + kx::inQuotes(text) + " ends before it starts";
        break;
    case kx::HostRangeProblem::TooMany:
        error = "range " + kx::inQuotes(text) + " holds " + std::to_string(parse.count) + " addresses, more than " +
                std::to_string(kMaxHosts);
        break;
    }
    return parse.range;
}

std::optional<AddressRange> parseAddressRange(std::string_view text, std::string &error)
{
    AddressRange range;
    const size_t dash = text.find('-');
    // Without a dash the whole text is the first number and serves as the last too: "7" becomes
    // 7-7, while "0-31" becomes 0 and 31.
    const auto first = kx::decimalIn(text.substr(0, dash), 0, 255);
    const auto last = dash == std::string_view::npos ? first : kx::decimalIn(text.substr(dash + 1), 0, 255);
    if (!first || !last) {
        error = kx::inQuotes(text) + " is not an address range FROM-TO or one address, each 0-255";
        return std::nullopt;
    }
    // Equal ends are one address. A reversed range must not get through: the scans count last -
    // first + 1 as a size_t, and 31-0 would turn -30 into a huge count.
    if (*first > *last) {
        error = "address range " + kx::inQuotes(text) + " ends before it starts";
        return std::nullopt;
    }
    range = {*first, *last};
    return range;
}

} // namespace cli
