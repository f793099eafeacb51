// Screenshots of windows for tests and documentation: the client area as it
// is drawn, children included, and PNG files of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kxwin {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows from the top

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Paints what is pending, then copies the window's client area. wine's
// PrintWindow leaves child controls out, so this copies from the window's
// device context: the window must be visible and not covered. A window of
// another thread or process is waited for until it has painted. Empty on
// failure.
Image captureClient(HWND window);
// The same of the whole window: frame, caption and menu bar too.
Image captureWindow(HWND window);

// 8-bit RGB PNG. Stored (uncompressed) deflate blocks keep it short and free
// of dependencies; a screenshot of a dialog stays well under a megabyte.
std::string encodePng(const Image &image);
bool writePng(const std::wstring &path, const Image &image);

} // namespace kxwin
