// The Windows part of QlanLibrary.h: QLAN.dll by LoadLibraryExW from this
// program's folder, the simulators of the ctest fixtures; and the Windows
// host's threads and windows.
#include "QlanDll.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace qlantest {

namespace {

// Loads QLAN.dll, finds the simulators' ports in the environment and runs test bodies on threads
// with or without a window. loaded, loadError and symbol share library(), whose first call does
// the loading. hostWindow and hostHandled read thread-local state that onThread and hostProc fill,
// so they are of use only inside a body on that thread.
struct Loaded {
    HMODULE module = nullptr;
    DWORD error = 0;
};

const Loaded &library()
{
    // The static makes the load happen once, even when several threads call; a failed load is kept
    // too and not tried again.
    static const Loaded loaded = [] {
        Loaded l;
        // The flags limit where the DLL's own imports are looked for: its folder and System32. The
        // first of them needs a full path.
        l.module = LoadLibraryExW(wintest::besideThisProgram(L"QLAN.dll").c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Read at once, since later API calls can overwrite it.
        l.error = l.module ? 0 : GetLastError();
        return l;
    }();
    return loaded;
}

} // namespace

bool loaded()
{
    return library().module != nullptr;
}

std::string loadError()
{
    return "LoadLibraryExW failed, error " + std::to_string(library().error);
}

void *symbol(const char *name)
{
    return loaded() ? reinterpret_cast<void *>(GetProcAddress(library().module, name)) : nullptr;
}

// The simulators the ctest fixtures start leave their ports in
// KX_SIM_PORT and KX_SIM_PORT_<NAME>.
uint16_t simPort(const char *name)
{
    std::string variable = "KX_SIM_PORT";
    if (*name) {
        variable += '_';
        for (const char *c = name; *c; ++c)
            variable += char(std::toupper(uint8_t(*c)));
    }
    const char *value = std::getenv(variable.c_str());
    const long port = value ? std::strtol(value, nullptr, 10) : 0;
    // 0 means no usable port: variable unset, not a number, or outside 1 to 65535. Without the
    // check, 65537 would become port 1.
    return port > 0 && port < 65536 ? uint16_t(port) : 0;
}

std::vector<HostKind> hostKinds()
{
    return {HostKind::Console, HostKind::Window};
}

void onHostThread(HostKind kind, const std::function<void()> &body)
{
    onThread(kind == HostKind::Window, body);
}

std::string windows1250(const std::string &utf8)
{
    const std::wstring text = wintest::wide(utf8);
    BOOL lossy = FALSE;
    // The first call only measures, the second converts. The size given leaves out the terminator,
    // so `bytes` gets none.
    const int size = WideCharToMultiByte(1250, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, &lossy);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(1250, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, &lossy);
    // Set when a character had no match in the code page and was replaced.
    return lossy ? "(not in Windows-1250)" : bytes;
}

namespace {

const wchar_t kHostClass[] = L"QlanTestHost";
thread_local HWND threadHost = nullptr;
thread_local std::map<UINT, int> handled;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++handled[message];
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerHostClass()
{
    // Registering the same class name twice fails, so this is done once per process, however many
    // host threads run.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = hostProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kHostClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
}

BOOL CALLBACK collectMonitor(HWND window, LPARAM list)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == L"QLAN_TForm1")
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

} // namespace

void onThread(bool hostWindow, const std::function<void()> &body)
{
    std::thread thread([&] {
        if (hostWindow) {
            registerHostClass();
            // Hidden: it stands for the host's windows, and covers nothing.
            threadHost = CreateWindowExW(0, kHostClass, L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        }
        body();
        // Only the thread that made a window can destroy it, so this cannot wait until after the
        // join.
        if (threadHost)
            DestroyWindow(threadHost);
        threadHost = nullptr;
        handled.clear();
    });
    // The join makes it sound to capture by reference: `body` outlives the thread.
    thread.join();
}

HWND hostWindow()
{
    return threadHost;
}

int hostHandled(UINT message)
{
    const auto found = handled.find(message);
    return found == handled.end() ? 0 : found->second;
}

std::vector<HWND> monitorWindows(DWORD thread)
{
    std::vector<HWND> found;
    EnumThreadWindows(thread, collectMonitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring text(HWND window)
{
    if (!window)
        return L"(no window)";
    // One more than the length, for the terminator GetWindowTextW writes; the resize to its return
    // value cuts that off again.
    std::wstring result(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    result.resize(size_t(GetWindowTextW(window, result.data(), int(result.size()))));
    return result;
}

std::wstring label(HWND monitor, int id)
{
    const HWND control = GetDlgItem(monitor, id);
    return control ? text(control) : L"(no Label" + std::to_wstring(id) + L")";
}

} // namespace qlantest
