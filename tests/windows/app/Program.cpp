/*
 * Drives the real W_KX4860.exe from a test process through window messages. Program copies the
 * executable and its DLL into a temporary folder, starts it there and finds its windows by
 * process, caption and visibility. Window then turns control names into dialog IDs by their
 * position in the form's description, which must therefore match the program's. Messages that
 * return text through pointers the system does not carry between processes use memory allocated in
 * the program's process. A Window borrows the process handle that Program closes, so it must not
 * be used after its Program is gone.
 */
#include "Program.h"

#include "FormWindow.h"
#include "Hlavni.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace winapp {

// getenv gives null for an unset variable, from which no std::string may be built. Unset and empty
// therefore look the same to callers.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

fs::path programFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

namespace {

// Passed through EnumWindows to visit: the first three fields are the conditions, found is the
// result and stays null when no window meets them.
struct Search {
    DWORD process;
    std::wstring caption;
    const wchar_t *className = nullptr; // any when null
    HWND found = nullptr;
};

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first match
// wins. The owner is checked first, which keeps windows of other processes with the same caption
// out.
BOOL CALLBACK visit(HWND window, LPARAM parameter)
{
    auto &search = *reinterpret_cast<Search *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.process || !IsWindowVisible(window))
        return TRUE;
    wchar_t caption[256];
    const int length = GetWindowTextW(window, caption, 256);
    if (search.caption != std::wstring_view(caption, size_t(std::max(length, 0))))
        return TRUE;
    wchar_t name[64];
    if (search.className && (!GetClassNameW(window, name, 64) || std::wstring_view(name) != search.className))
        return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

// Keeps the address of the description, not a copy, so the description must outlive the Window.
Window::Window(HWND handle, const forms::Description &description, HANDLE process)
    : handle_(handle)
    , description_(&description)
    , process_(process)
{
}

// Gives the control's handle from its index in the description, as the ID is kFirstControlId plus
// that index. An unknown name throws, as it is a mistake in the test and not in the program.
HWND Window::control(std::string_view name) const
{
    const auto &controls = description_->controls;
    size_t index = 0;
    while (index < controls.size() && controls[index].name != name)
        ++index;
    if (index == controls.size())
        throw std::out_of_range("no control " + std::string(name));
    // One status bar holds every panel; it has the first panel's ID.
    if (controls[index].kind == forms::Kind::Panel) {
        index = 0;
        while (controls[index].kind != forms::Kind::Panel)
            ++index;
    }
    return GetDlgItem(handle_, app::win::kFirstControlId + int(index));
}

// Waits for the answer, but at most kAnswerMs, so a hung program fails the test instead of hanging
// it. After a failure the result is 0, which callers read as empty text or no rows.
LRESULT Window::send(HWND to, UINT message, WPARAM wParam, LPARAM lParam) const
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(to, message, wParam, lParam, SMTO_NORMAL, kAnswerMs, &result))
        ADD_FAILURE() << "message " << message << " got no answer: error " << GetLastError();
    return LRESULT(result);
}

std::string Window::text(std::string_view name) const
{
    const HWND window = control(name);
    // One more than the length, for the terminating zero that WM_GETTEXT writes. Its return value
    // leaves the zero out, so the resize cuts it off.
    std::wstring text(size_t(send(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return utf8(text);
}

// The panel's part number is the count of panels described before it: the third panel is part 2.
// Parts after the first are read through a buffer in the program's process.
std::string Window::panel(std::string_view name) const
{
    int part = 0;
    for (const forms::Control &c : description_->controls) {
        if (c.name == name)
            break;
        part += c.kind == forms::Kind::Panel;
    }
    const HWND bar = control(name);
    // The first part's text is the bar's window text, which the system
    // carries between processes.
    if (part == 0)
        return text(name);
    // The low word holds the length; the high word holds the drawing style.
    const size_t length = LOWORD(send(bar, SB_GETTEXTLENGTHW, WPARAM(part), 0));
    // The status bar writes into its own process's memory.
    const size_t bytes = (length + 1) * sizeof(wchar_t);
    void *remote = VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) {
        ADD_FAILURE() << "VirtualAllocEx: error " << GetLastError();
        return {};
    }
    send(bar, SB_GETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(remote));
    std::wstring text(length, L'\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, remote, text.data(), length * sizeof(wchar_t), &read))
        ADD_FAILURE() << "ReadProcessMemory: error " << GetLastError();
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    // Cut to what was really read, so a failed read does not return a run of zeros.
    text.resize(read / sizeof(wchar_t));
    return utf8(text);
}

// Polls for up to 10 seconds and returns the last text seen, matching or not, so a caller's
// comparison shows what the panel held instead.
std::string Window::panelOnceItIs(std::string_view name, const std::string &expected) const
{
    std::string now;
    eventually([&] { return (now = panel(name)) == expected; }, std::chrono::milliseconds(10000));
    return now;
}

std::vector<std::vector<std::string>> Window::rows(std::string_view name) const
{
    const HWND table = control(name);
    const int count = int(send(table, LVM_GETITEMCOUNT, 0, 0));
    const int columns = int(send(ListView_GetHeader(table), HDM_GETITEMCOUNT, 0, 0));
    // The item and its text's buffer in the list view's own process.
    constexpr size_t kLength = 256;
    // Copied as raw bytes between the processes, so the test and the program must agree on the
    // layout of LVITEMW, pointer size included.
    struct Remote {
        LVITEMW item;
        wchar_t text[kLength];
    };
    auto *remote = static_cast<Remote *>(
        VirtualAllocEx(process_, nullptr, sizeof(Remote), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) {
        ADD_FAILURE() << "VirtualAllocEx: error " << GetLastError();
        return {};
    }
    std::vector<std::vector<std::string>> rows(size_t(std::max(count, 0)));
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            // An address in the program's process: it is only computed here, and must never be
            // read through directly.
            item.pszText = remote->text;
            item.cchTextMax = int(kLength);
            SIZE_T done = 0;
            if (!WriteProcessMemory(process_, &remote->item, &item, sizeof item, &done))
                ADD_FAILURE() << "WriteProcessMemory: error " << GetLastError();
            const size_t length =
                size_t(send(table, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&remote->item)));
            // Capped at 255 characters, the most that fits in the buffer beside its terminating
            // zero.
            std::wstring text(std::min(length, kLength - 1), L'\0');
            if (!ReadProcessMemory(process_, remote->text, text.data(), text.size() * sizeof(wchar_t), &done))
                ADD_FAILURE() << "ReadProcessMemory: error " << GetLastError();
            rows[size_t(row)].push_back(utf8(text));
        }
    }
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    return rows;
}

int Window::selection(std::string_view list) const
{
    // CB_GETCURSEL answers -1 when nothing is selected.
    return int(send(control(list), CB_GETCURSEL, 0, 0));
}

void Window::type(std::string_view edit, std::string_view text) const
{
    const std::wstring value = wide(text);
    send(control(edit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void Window::choose(std::string_view list, int index) const
{
    const HWND box = control(list);
    send(box, CB_SETCURSEL, WPARAM(index), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification a user's choice would
    // cause is sent by hand. Without it the form would not learn of the new selection.
    send(handle_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

// Returns only once the button's handler has run. A handler that takes longer than kAnswerMs, or
// opens a modal dialog, would be reported as no answer; for those, post BM_CLICK instead.
void Window::press(std::string_view button) const
{
    send(control(button), BM_CLICK, 0, 0);
}

Program::Program(const std::function<void(const fs::path &)> &beforeStart)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process ID and tick count keep test programs running at the same time out of each
    // other's folders.
    folder_ = fs::path(temp) /
              ("W_KX4860-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const char *file : {"W_KX4860.exe", "QLAN.dll"})
        fs::copy_file(programFolder() / file, folder_ / file);
    // Runs after the copying and before the start, so a test can place files that the program will
    // find as it starts.
    if (beforeStart)
        beforeStart(folder_);

    const fs::path program = folder_ / "W_KX4860.exe";
    // Quoted because the path may hold spaces, and kept in a modifiable string because
    // CreateProcessW may write to its command line.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                        &process_))
        throw std::runtime_error("cannot start W_KX4860.exe: error " + std::to_string(GetLastError()));
    // Idle input does not promise a visible main window, so its caption is polled for afterwards.
    WaitForInputIdle(process_.hProcess, kAnswerMs);
    HWND window = nullptr;
    eventually([&] { return (window = find(forms::kMainWindow.caption)) != nullptr; }, kAnswer);
    if (!window)
        throw std::runtime_error("W_KX4860.exe showed no main window");
    main_ = Window(window, forms::kMainWindow, process_.hProcess);
}

Program::~Program()
{
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        // TerminateProcess returns before the process has ended, and Windows will not delete an
        // executable that is still running, so the wait comes before the folder's removal.
        WaitForSingleObject(process_.hProcess, kAnswerMs);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    std::error_code error;
    // The overload with an error code does not throw for a file that cannot be removed, which
    // matters in a destructor.
    fs::remove_all(folder_, error);
}

// Looks once without waiting and gives null when nothing matches; dialog, window and the
// constructor poll it.
HWND Program::find(std::string_view caption, const wchar_t *className) const
{
    Search search{process_.dwProcessId, wide(caption), className};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Accepts a caption with or without its & mark. The command is posted, so this returns before the
// program acts on it, and a modal dialog opened by the command does not block the test.
void Program::choose(std::string_view caption) const
{
    const auto &menu = forms::kMainWindow.menu;
    for (size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].caption == caption || forms::withoutMark(menu[i].caption) == caption) {
            PostMessageW(main_.handle(), WM_COMMAND, MAKEWPARAM(app::win::kFirstMenuId + int(i), 0), 0);
            return;
        }
    }
    ADD_FAILURE() << "no menu command " << caption;
}

void Program::altKey(char letter) const
{
    // Bit 29: Alt is down; the program's TranslateMessage makes the
    // WM_SYSCHAR that chooses the menu item.
    const UINT scan = MapVirtualKeyW(UINT(letter), MAPVK_VK_TO_VSC);
    // Bits 0 to 15 hold the repeat count, here 1, and the scan code starts at bit 16. The release
    // adds bit 30, key was down before, and bit 31, key is going up.
    const LPARAM down = LPARAM(1 | (scan << 16) | (1u << 29));
    const LPARAM up = LPARAM(down | (1u << 30) | (1u << 31));
    PostMessageW(main_.handle(), WM_SYSKEYDOWN, WPARAM(letter), down);
    PostMessageW(main_.handle(), WM_SYSKEYUP, WPARAM(letter), up);
}

// On timeout gives an empty Window rather than a failure, so callers check exists() first.
Window Program::dialog(const forms::Description &description) const
{
    HWND window = nullptr;
    eventually([&] { return (window = find(description.caption)) != nullptr; }, kAnswer);
    return window ? Window(window, description, process_.hProcess) : Window();
}

HWND Program::window(std::string_view caption, const wchar_t *className) const
{
    HWND window = nullptr;
    eventually([&] { return (window = find(caption, className)) != nullptr; }, kAnswer);
    return window;
}

// A hidden window counts as gone too, since a form may be hidden without being destroyed.
bool Program::gone(const Window &window)
{
    return eventually([&] { return !window.exists() || !IsWindowVisible(window.handle()); }, kAnswer);
}

// Gives STILL_ACTIVE (259) if the program has not ended within kAnswerMs, so a test that expects a
// normal exit code fails then.
DWORD Program::waitForEnd() const
{
    WaitForSingleObject(process_.hProcess, kAnswerMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

// Read in binary so line ends stay as the program wrote them. A file that does not exist gives an
// empty string.
std::string Program::settings() const
{
    std::ifstream file(folder_ / "W_kx4860.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace winapp
