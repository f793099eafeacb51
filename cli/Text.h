// Text from outside (arguments, files, the module) made safe to print: a
// terminal must not take any of it for a control sequence.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

// Control characters, DEL and bytes of invalid UTF-8 as \xNN; the rest as it is.
std::string printable(std::string_view text);
// printable(text) in double quotes, a quote or backslash in it escaped.
std::string inQuotes(std::string_view text);

// File names as the tool holds them, UTF-8, to paths and back: a Windows
// path is UTF-16, and a narrow one there would be in the ANSI code page.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path &path);

} // namespace cli
