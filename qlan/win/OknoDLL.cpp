#include "OknoDLL.h"

#include "Instance.h"
#include "Utf16.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace qlan {

using kx::win::wide;

namespace {

// Asks the window's own thread to destroy it: no other thread may.
constexpr UINT kDestroyLater = WM_APP + 1;
constexpr COLORREF kValueColour = RGB(0, 0, 255);

bool isValueId(int id)
{
    return std::any_of(kMonitorLayout.begin(), kMonitorLayout.end(),
                       [id](const MonitorField &field) { return labelId(field.valueName) == id; });
}

// Whether the selected font has a glyph for every character of `text`.
bool covers(HDC dc, const std::wstring &text)
{
    std::vector<WORD> glyphs(text.size());
    const DWORD found =
        GetGlyphIndicesW(dc, text.c_str(), int(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    if (found == GDI_ERROR) // a bitmap font has no glyph table: its code page decides
        return GetTextCharset(dc) == EASTEUROPE_CHARSET;
    return std::find(glyphs.begin(), glyphs.end(), WORD(0xFFFF)) == glyphs.end();
}

template <typename Function> Function user32(const char *name)
{
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user, name))) : nullptr;
}

int scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, int(dpi), 96);
}

// A fixed border: neither sizing nor maximising.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The outer size of the window with its client area at that DPI.
SIZE outerSize(UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, scaled(kMonitorWidth, dpi), scaled(kMonitorHeight, dpi)};
    if (!adjustForDpi || !adjustForDpi(&rect, kStyle, FALSE, 0, dpi))
        AdjustWindowRectEx(&rect, kStyle, FALSE, 0);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

LRESULT CALLBACK monitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: // read only, and the instance's: closing hides it
        ShowWindow(window, SW_HIDE);
        return 0;
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        SetTextColor(dc, isValueId(id) ? kValueColour : GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SHOWWINDOW: // also when the host shows it
        if (auto *form = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA)); form && wParam)
            form->fill();
        break;
    case WM_DPICHANGED: // moved to a monitor of another DPI
        if (auto *form = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
            form->layout(LOWORD(wParam), suggested.left, suggested.top);
            return 0;
        }
        break;
    case kDestroyLater:
        DestroyWindow(window);
        return 0;
    case WM_NCDESTROY:
        if (auto *form = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            form->forget();
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// The class is registered once, and this module then stays loaded for the
// rest of the process: a class outlives an unloaded DLL, and so would a
// window of an instance the host never closed, each calling into code no
// longer there.
HINSTANCE registeredModule()
{
    static const HINSTANCE module = []() -> HINSTANCE {
        HMODULE pinned = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                reinterpret_cast<LPCWSTR>(&monitorWindowProc), &pinned))
            return nullptr;
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = monitorWindowProc;
        windowClass.hInstance = pinned;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kMonitorClass;
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        return pinned;
    }();
    return module;
}

} // namespace

UINT monitorDpi(HWND window)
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

HFONT monitorFont(UINT dpi)
{
    // The face is chosen once, at 96 DPI: the letters it has are the same at
    // every size. Empty: the system's dialog font.
    static const std::wstring face = [] {
        std::wstring texts = L"0123456789ABCDEF - .";
        for (const MonitorField &field : kMonitorLayout)
            texts += wide(field.caption);
        const std::wstring faces[] = {wide(kMonitorFont), L"Microsoft Sans Serif", L"Tahoma", L"Arial"};
        HDC dc = GetDC(nullptr);
        std::wstring chosen;
        for (const std::wstring &candidateFace : faces) {
            HFONT candidate =
                CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, candidateFace.c_str());
            if (!candidate)
                continue;
            const HGDIOBJ old = SelectObject(dc, candidate);
            const bool complete = covers(dc, texts);
            SelectObject(dc, old);
            DeleteObject(candidate);
            if (complete) {
                chosen = candidateFace;
                break;
            }
        }
        ReleaseDC(nullptr, dc);
        return chosen;
    }();
    // Instances are made on any thread that owns a window.
    static std::mutex lock;
    static std::vector<std::pair<UINT, HFONT>> fonts;
    std::lock_guard held(lock);
    for (const auto &[fontDpi, font] : fonts) {
        if (fontDpi == dpi)
            return font;
    }
    HFONT font = face.empty() ? nullptr
                              : CreateFontW(-scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                            EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace_back(dpi, font);
    return font;
}

TForm1::TForm1(const TData &data)
    : data_(data)
{
    const HINSTANCE module = registeredModule();
    if (!module)
        return;
    // Made at the DPI it is likely to get, centred in the work area, and laid
    // out again at the one it gets.
    const UINT likely = monitorDpi(nullptr);
    const SIZE size = outerSize(likely);
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    window_ = CreateWindowExW(0, kMonitorClass, wide(kMonitorCaption).c_str(), kStyle, x, y, size.cx, size.cy, nullptr,
                              nullptr, module, nullptr);
    if (!window_)
        return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    const auto label = [&](std::string_view name, std::string_view text, DWORD kind) {
        return CreateWindowExW(0, L"STATIC", wide(text).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOPREFIX | kind, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(INT_PTR(labelId(name))), module, nullptr);
    };
    bool complete = true;
    for (size_t i = 0; i < kMonitorLayout.size(); ++i) {
        const MonitorField &field = kMonitorLayout[i];
        captions_[i] = label(field.captionName, field.caption, SS_LEFTNOWORDWRAP);
        const bool wraps = field.lines > 1;
        values_[i] = label(field.valueName, "", wraps ? SS_LEFT : SS_LEFTNOWORDWRAP);
        complete = captions_[i] && values_[i] && complete;
        // Its last line may reach into the next row's top, where that row's
        // letters do not yet begin: the next row is drawn over it.
        if (values_[i] && wraps)
            SetWindowPos(values_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (!complete) {
        DestroyWindow(window_);
        return;
    }
    layout(monitorDpi(window_), x, y);
    setValue(monitor::Version, monitorValues(data_)[monitor::Version]);
    fill();
}

void TForm1::layout(UINT dpi, int x, int y)
{
    const SIZE size = outerSize(dpi);
    SetWindowPos(window_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // A frame drawn at another DPI than the window's (a host not aware of
    // DPI per monitor) leaves another client area: made up for once.
    RECT client{};
    GetClientRect(window_, &client);
    const int dx = scaled(kMonitorWidth, dpi) - client.right;
    const int dy = scaled(kMonitorHeight, dpi) - client.bottom;
    if (dx || dy)
        SetWindowPos(window_, nullptr, 0, 0, size.cx + dx, size.cy + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HFONT font = monitorFont(dpi);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window_);
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    const auto place = [&](HWND control, int left, int top, int width, int lines) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(control, nullptr, scaled(left, dpi), scaled(top, dpi), scaled(width, dpi), lines * lineHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (size_t i = 0; i < kMonitorLayout.size(); ++i) {
        const MonitorField &field = kMonitorLayout[i];
        place(captions_[i], field.captionX, field.y, captionWidth(field), 1);
        place(values_[i], field.valueX, field.y, field.valueWidth, field.lines);
    }
    InvalidateRect(window_, nullptr, TRUE);
}

TForm1::~TForm1()
{
    if (!window_)
        return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId())
        DestroyWindow(window_);
    else
        PostMessageW(window_, kDestroyLater, 0, 0);
}

void TForm1::forget()
{
    window_ = nullptr;
    values_.fill(nullptr);
    captions_.fill(nullptr);
}

void TForm1::setValue(size_t index, const std::string &text)
{
    if (!window_ || shown_[index] == text)
        return;
    shown_[index] = text;
    SetWindowTextW(values_[index], wide(text).c_str());
}

void TForm1::fill()
{
    const auto texts = monitorValues(data_);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i != monitor::Version)
            setValue(i, texts[i]);
    }
}

void TForm1::RefreshWindow()
{
    if (window_ && IsWindowVisible(window_))
        fill();
}

void TForm1::showSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    if (!window_ || !IsWindowVisible(window_))
        return; // stored next, and shown from the record when it is shown
    setValue(monitor::Baud, decimalText(baud));
    setValue(monitor::Timeout, decimalText(timeout));
    setValue(monitor::Repetitions, decimalText(repetitions));
}

void TForm1::showWindow()
{
    if (window_)
        ShowWindow(window_, SW_SHOW);
}

} // namespace qlan
