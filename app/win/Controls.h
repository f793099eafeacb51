// What the Win32 renderer shares between building its controls and
// handling their messages.
#pragma once

#include <windows.h>

#include <string>

namespace app::win {

std::wstring windowText(HWND window);
// Adds the place of `control` in `window`'s client area to `region`.
void addPlace(HRGN region, HWND window, HWND control);

} // namespace app::win
