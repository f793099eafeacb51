// Texts in memory are UTF-8; the wide-character API of Windows takes and
// gives UTF-16. Every Win32 part converts here: the windows, the tool's
// console and arguments, the system's error texts, QLAN's window (which
// links this small library alone, not the module link).
#pragma once

#include <string>
#include <string_view>

namespace kx::win {

// Broken UTF-8 becomes U+FFFD, as MultiByteToWideChar makes it.
std::wstring wide(std::string_view text);
// A lone surrogate becomes U+FFFD, as WideCharToMultiByte makes it.
std::string utf8(std::wstring_view text);

} // namespace kx::win
