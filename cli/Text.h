// Text from outside (arguments, files, the module) made safe to print: a
// terminal must not take any of it for a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Control characters, DEL and bytes of invalid UTF-8 as \xNN; the rest as it is.
std::string printable(std::string_view text);
// printable(text) in double quotes, a quote or backslash in it escaped.
std::string inQuotes(std::string_view text);

} // namespace cli
