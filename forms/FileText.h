// Whole files by a path the user chose (UTF-8, as the file dialogs give it).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace forms {

std::filesystem::path pathFromUtf8(std::string_view path);

// The file's bytes; none when it cannot be read or holds more than
// `maxBytes` (a file chosen by mistake may be anything).
std::optional<std::string> readFileText(std::string_view path, size_t maxBytes = 1 << 20);
// The bytes in place of what the file held, or in a new file; false on any
// failure.
bool writeFileText(std::string_view path, std::string_view bytes);

} // namespace forms
