#include "QlanDll.h"

#include <cstdlib>
#include <cwctype>
#include <map>
#include <thread>

namespace qlantest {

DWORD loadError = 0;

std::wstring besideThisProgram(const wchar_t *name)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

HMODULE library()
{
    static const HMODULE module = [] {
        const HMODULE loaded = LoadLibraryExW(besideThisProgram(L"QLAN.dll").c_str(), nullptr,
                                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        loadError = loaded ? 0 : GetLastError();
        return loaded;
    }();
    return module;
}

namespace {

template <typename Fn> Fn entry(const char *name)
{
    return library() ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(library(), name))) : nullptr;
}

} // namespace

const Entries &qlan()
{
    static const Entries entries = [] {
        Entries e;
        e.version = entry<KxVersionFn>("QLAN_Version");
        e.init = entry<KxInitBlockFn>("QLAN_Init");
        e.setConfig = entry<KxSetConfigFn>("QLAN_SetConfig");
        e.getConfig = entry<KxGetConfigFn>("QLAN_GetConfig");
        e.send = entry<KxSendFn>("QLAN_Send");
        e.done = entry<KxDoneFn>("QLAN_Done");
        e.error = entry<KxErrorFn>("QLAN_Error");
        return e;
    }();
    return entries;
}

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
    return port > 0 && port < 65536 ? uint16_t(port) : 0;
}

Instance::Instance(uint16_t port, intptr_t replyTimeout, intptr_t flags, std::string host)
    : hostText(std::move(host))
{
    block[KX_INIT_HOST] = reinterpret_cast<intptr_t>(hostText.c_str());
    block[KX_INIT_PORT] = port;
    block[KX_INIT_TIMEOUT] = replyTimeout;
    block[KX_INIT_FLAGS] = flags;
    if (qlan().init)
        initResult = qlan().init(&handle, block.data());
}

Instance::~Instance()
{
    if (handle)
        qlan().done(&handle);
}

Instance::Outcome Instance::send(std::initializer_list<int32_t> entries)
{
    Codes request{};
    size_t i = 0;
    for (int32_t e : entries)
        request[i++] = e;
    Outcome out{};
    out.status = -7;
    out.result = -7;
    out.response.fill(-7);
    const double start = nowMs();
    out.own = qlan().send(handle, request.data(), out.response.data(), &out.status, &out.result);
    out.ms = nowMs() - start;
    return out;
}

double nowMs()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / frequency;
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
        if (threadHost)
            DestroyWindow(threadHost);
        threadHost = nullptr;
        handled.clear();
    });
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
    std::wstring result(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    result.resize(size_t(GetWindowTextW(window, result.data(), int(result.size()))));
    return result;
}

std::wstring label(HWND monitor, int id)
{
    const HWND control = GetDlgItem(monitor, id);
    return control ? text(control) : L"(no Label" + std::to_wstring(id) + L")";
}

std::wstring wide(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), result.data(), size);
    return result;
}

} // namespace qlantest
