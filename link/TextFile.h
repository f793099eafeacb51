// Reading a text file the user chose: file names as the program holds them
// (UTF-8) to paths and back, and the file's bytes as UTF-8 text whatever
// encoding a Windows editor saved them in. The tool and the windows read
// their input files (backups, targets) here alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// A Windows path is UTF-16, and a narrow one there would be in the ANSI
// code page: names go through UTF-8 both ways.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path &path);

// The encoding a byte-order mark at the start names: "UTF-8", "UTF-16LE",
// "UTF-16BE", or empty for none.
std::string_view byteOrderMark(std::string_view bytes);
// Bytes as UTF-8 text: UTF-8 with or without its mark, or UTF-16 with one
// (as Notepad's "Unicode" and PowerShell 5.1 save). None for UTF-16 that
// breaks off inside a character.
std::optional<std::string> textOfFile(std::string_view bytes);

enum class TextFault { None, Missing, Folder, Unreadable, TooLarge, BrokenUtf16 };

struct TextRead {
    std::optional<std::string> text; // UTF-8; none with a fault
    TextFault fault = TextFault::None;
};

// The whole file as text (textOfFile); a file larger than `maxBytes` is
// not read: one chosen by mistake in a file dialog may be anything, and a
// backup is a few hundred bytes.
inline constexpr size_t kChosenFileLimit = size_t(1) << 20;
TextRead readTextFile(const std::filesystem::path &path, size_t maxBytes = std::numeric_limits<size_t>::max());

// The byte-order mark a file starts with (byteOrderMark); none when it
// cannot be read.
std::optional<std::string_view> byteOrderMarkOfFile(const std::filesystem::path &path);

} // namespace kx
