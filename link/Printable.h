// Text from outside (files, the module) made safe to print in a message: a
// terminal must not take any of it for a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// Control characters, DEL and bytes of invalid UTF-8 as \xNN; the rest as it is.
std::string printable(std::string_view text);
// printable(text) in double quotes, a quote or backslash in it escaped; of a
// long text the first kQuotedLength characters and "...", so that a message
// about a huge line or argument stays a line.
inline constexpr size_t kQuotedLength = 60;
std::string inQuotes(std::string_view text);
// printable(text), of a longer text the first `limit` characters and "...".
std::string printableCut(std::string_view text, size_t limit);
// A path as the user typed it, in double quotes: its backslashes as they
// are (Windows paths have many), only control characters escaped; cut as a
// value is, though later, as paths run longer than values: the first
// kQuotedPathLength characters and "...".
inline constexpr size_t kQuotedPathLength = 240;
std::string quotedPath(std::string_view utf8Path);

} // namespace kx
