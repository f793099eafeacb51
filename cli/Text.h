// Text from outside (arguments, files, the module) made safe to print: a
// terminal must not take any of it for a control sequence. And the text of
// the tool's own input files, whatever encoding a Windows editor saved them in.
#pragma once

#include "Printable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

using kx::inQuotes;
using kx::kQuotedLength;
using kx::printable;
// A path as the user typed it, in double quotes: its backslashes as they
// are (Windows paths have many), only control characters escaped; cut as a
// value is, though later, as paths run longer than values: the first
// kQuotedPathLength characters and "...".
inline constexpr size_t kQuotedPathLength = 240;
std::string quotedPath(std::string_view utf8Path);

// File names as the tool holds them, UTF-8, to paths and back: a Windows
// path is UTF-16, and a narrow one there would be in the ANSI code page.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path &path);

// The encoding a byte-order mark at the start of a file names: "UTF-8",
// "UTF-16LE", "UTF-16BE", or empty for none.
std::string_view byteOrderMark(std::string_view bytes);
// A file's bytes as UTF-8 text: UTF-8 with or without its mark, or UTF-16
// with one (as Notepad's "Unicode" and PowerShell 5.1 save). None for
// UTF-16 that breaks off inside a character.
std::optional<std::string> textOfFile(std::string_view bytes);

} // namespace cli
