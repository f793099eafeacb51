/*
 * Converts between UTF-8 and UTF-16 in two passes: one call measures, the next fills a string of
 * that size. Empty input, input longer than an int can count and a failed measurement all give an
 * empty string.
 */
#include "Utf16.h"

#include <climits>

#include <windows.h>

namespace kx::win {

std::wstring wide(std::string_view text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return {};
    // With an explicit length no terminator is counted: the bytes C3 A9 give size 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

std::string utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace kx::win
