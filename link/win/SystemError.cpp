/*
 * Turns a Windows error code into UTF-8 text from the system's message table, or into "error" and
 * the number when there is no text.
 */
#include "SystemError.h"

#include "Utf16.h"

#include <windows.h>

namespace kx {

std::string systemErrorText(unsigned long code)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length > 0 && text ? std::wstring(text, length) : L"";
    LocalFree(text);
    // System messages end in a line break, which would split the caller's one-line reason.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    return win::utf8(message);
}

} // namespace kx
