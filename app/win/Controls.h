// What the Win32 renderer shares between building its controls and
// handling their messages.
#pragma once

#include <windows.h>

#include <string>

namespace app::win {

std::wstring windowText(HWND window);

} // namespace app::win
