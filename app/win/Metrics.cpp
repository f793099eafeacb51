/*
 * Sizes, fonts and screen areas for the form windows, worked out for a given DPI. The DPI
 * functions that not every Windows has are looked up in user32.dll at run time, and their callers
 * fall back to an older call when the lookup gives null. Looked-up addresses and created fonts
 * stay in function statics for the life of the process.
 */
#include "Metrics.h"

#include "Form.h"
#include "Utf16.h"

#include <utility>
#include <vector>

namespace app::win {

namespace {

// Null when the system does not export the name. `Function` must match the real signature and
// calling convention, as the cast checks nothing.
template <typename Function> Function user32(const char *name)
{
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user, name))) : nullptr;
}

} // namespace

int scaled(int pixels, UINT dpi)
{
    // MulDiv rounds to the nearest pixel: 11 at 120 DPI is 13.75 and gives 14.
    return MulDiv(pixels, int(dpi), 96);
}

SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    // FALSE stands for no menu, so the height of a menu bar is not in the result.
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT workArea(HWND window)
{
    const HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                                    : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcWork;
}

int textHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

HFONT formFont(UINT dpi)
{
    static std::vector<std::pair<UINT, HFONT>> fonts;
    for (const auto &[fontDpi, font] : fonts) {
        if (fontDpi == dpi)
            return font;
    }
    // The minus sign asks for a character height; a positive value would be matched against the
    // cell height, which includes the internal leading.
    HFONT font = CreateFontW(-scaled(forms::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, kx::win::wide(forms::kFontFace).c_str());
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The stock font is kept as well, so a DPI is tried once. Callers share the handle and must
    // not delete it.
    fonts.emplace_back(dpi, font);
    return font;
}

UINT dpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI *)(HWND);
    static const auto forWindow = user32<GetDpiForWindow>("GetDpiForWindow");
    if (window && forWindow) {
        if (const UINT dpi = forWindow(window))
            return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

} // namespace app::win
