#include "OknoDLL.h"

#include "Instance.h"

#include <algorithm>
#include <vector>

namespace qlan {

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

std::wstring wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

HFONT monitorFont()
{
    static const HFONT font = [] {
        std::wstring texts = L"0123456789ABCDEF - .";
        for (const MonitorField &field : kMonitorLayout)
            texts += wide(field.caption);
        const std::wstring faces[] = {wide(kMonitorFont), L"Microsoft Sans Serif", L"Tahoma", L"Arial"};
        HDC dc = GetDC(nullptr);
        HFONT chosen = nullptr;
        for (const std::wstring &face : faces) {
            HFONT candidate =
                CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
            if (!candidate)
                continue;
            const HGDIOBJ old = SelectObject(dc, candidate);
            const bool complete = covers(dc, texts);
            SelectObject(dc, old);
            if (complete) {
                chosen = candidate;
                break;
            }
            DeleteObject(candidate);
        }
        ReleaseDC(nullptr, dc);
        return chosen ? chosen : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

TForm1::TForm1(const TData &data)
    : data_(data)
{
    const HINSTANCE module = registeredModule();
    if (!module)
        return;
    // A fixed border: neither sizing nor maximising.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kMonitorWidth, kMonitorHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    window_ = CreateWindowExW(0, kMonitorClass, wide(kMonitorCaption).c_str(), style,
                              work.left + std::max(0L, (work.right - work.left - width) / 2),
                              work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height, nullptr,
                              nullptr, module, nullptr);
    if (!window_)
        return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    const HFONT font = monitorFont();
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window_);
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    const auto label = [&](std::string_view name, std::string_view text, DWORD kind, int x, int y, int w, int h) {
        HWND control = CreateWindowExW(0, L"STATIC", wide(text).c_str(),
                                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOPREFIX | kind, x, y, w, h,
                                       window_, reinterpret_cast<HMENU>(INT_PTR(labelId(name))), module, nullptr);
        if (control)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    bool complete = true;
    for (size_t i = 0; i < kMonitorLayout.size(); ++i) {
        const MonitorField &field = kMonitorLayout[i];
        complete = label(field.captionName, field.caption, SS_LEFTNOWORDWRAP, field.captionX, field.y,
                         captionWidth(field), lineHeight) &&
                   complete;
        const bool wraps = field.lines > 1;
        values_[i] = label(field.valueName, "", wraps ? SS_LEFT : SS_LEFTNOWORDWRAP, field.valueX, field.y,
                           field.valueWidth, field.lines * lineHeight);
        complete = values_[i] && complete;
        // Its last line may reach into the next row's top, where that row's
        // letters do not yet begin: the next row is drawn over it.
        if (values_[i] && wraps)
            SetWindowPos(values_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (!complete) {
        DestroyWindow(window_);
        return;
    }
    setValue(monitor::Version, monitorValues(data_)[monitor::Version]);
    fill();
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
