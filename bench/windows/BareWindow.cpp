// The least a Win32 window program does until its window is painted: one
// window class, one top-level window of the main window's size, shown and
// painted, and a message loop. Built as W_KX4860.exe is (the same toolchain,
// static runtime, manifest), it is the start W_KX4860.exe is measured
// against by w_kx4860_bench.
// With --required it also loads what W_KX4860.exe cannot do without, whatever
// its own code: the common controls it registers, with its status bar (shown
// at the foot of the window, one part), and winmm for the 1 ms timer. Loaded by name, so
// that the bare program's start does not pay for them.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    if (message == WM_SIZE) {
        if (const HWND bar = GetWindow(window, GW_CHILD))
            SendMessageW(bar, WM_SIZE, 0, 0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

template <typename Function> Function entry(const wchar_t *library, const char *name)
{
    const HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show)
{
    const bool required = std::wcscmp(commandLine, L"--required") == 0;
    if (required) {
        using InitControls = BOOL(WINAPI *)(const INITCOMMONCONTROLSEX *);
        using TimerPeriod = MMRESULT(WINAPI *)(UINT);
        const auto initControls = entry<InitControls>(L"comctl32.dll", "InitCommonControlsEx");
        const auto timerPeriod = entry<TimerPeriod>(L"winmm.dll", "timeBeginPeriod");
        // The classes W_KX4860.exe registers (app/win/main.cpp, FormWindow.cpp).
        const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                                                 ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
        if (!initControls || !timerPeriod || !initControls(&controls))
            return 1;
        timerPeriod(1);
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareWindow";
    if (!RegisterClassExW(&windowClass))
        return 1;
    const HWND window = CreateWindowExW(0, L"BareWindow", L"Bare window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 600, 400, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    if (required && !CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                                     instance, nullptr))
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
