// What the windows measure by: the DPI, the form's font at it, sizes scaled
// from 96 DPI, a window's outer size and the work area it is centred in.
#pragma once

#include <windows.h>

namespace app::win {

// "MS Sans Serif" of height -11 at 96 DPI, scaled to `dpi`, with Central
// European letters: the face the system gives for it. One a DPI, kept for
// the process.
HFONT formFont(UINT dpi);
// The DPI of the window, or of the screen before there is one.
UINT dpiOf(HWND window);
// Pixels at 96 DPI, at `dpi`.
int scaled(int pixels, UINT dpi);
// The outer size of a window with that client area, at that DPI.
SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);
// The work area of the monitor `window` is on, the primary one's without one.
RECT workArea(HWND window);
// The height of a line of text in the font.
int textHeight(HFONT font);

} // namespace app::win
