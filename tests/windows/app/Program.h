// W_KX4860.exe as a user has it: a copy with QLAN.dll in a fresh folder of
// its own (its settings file is written there), started as a process, its
// windows found by their captions and driven by the messages a user's clicks
// and typing send. The controls are found by the IDs the renderer gives
// them, from the window's description in forms/.
#pragma once

#include "../../support/Eventually.h"
#include "Form.h"
#include "support/Helpers.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace winapp {

// Bounds for the program's answers: a 32-bit one runs through qemu here.
inline constexpr DWORD kAnswerMs = 120000;

// The bound of a wait for the program (Eventually.h).
inline constexpr std::chrono::milliseconds kAnswer{kAnswerMs};

// One top-level window of the program.
class Window {
public:
    Window() = default;
    Window(HWND handle, const forms::Description &description, HANDLE process);

    HWND handle() const { return handle_; }
    bool exists() const { return handle_ && IsWindow(handle_); }
    HWND control(std::string_view name) const;

    // An edit's, label's, button's or status line's text (WM_GETTEXT).
    std::string text(std::string_view name) const;
    // A status bar panel's text, read through the program's own memory.
    std::string panel(std::string_view name) const;
    // The panel's text once it is `expected`, what it is after a few
    // seconds otherwise: for what the program shows after a dialog closes.
    std::string panelOnceItIs(std::string_view name, const std::string &expected) const;
    int selection(std::string_view list) const;
    // A table's rows, each cell's text, read through the program's memory.
    std::vector<std::vector<std::string>> rows(std::string_view table) const;
    bool enabled(std::string_view name) const { return IsWindowEnabled(control(name)); }

    // Typing into an edit box: its text replaced (WM_SETTEXT, which sends
    // EN_CHANGE as typing does).
    void type(std::string_view edit, std::string_view text) const;
    // A choice in a drop-down list: the selection and the CBN_SELCHANGE a
    // user's choice sends.
    void choose(std::string_view list, int index) const;
    // A click (BM_CLICK); returns once the button's handler has run.
    void press(std::string_view button) const;

private:
    LRESULT send(HWND to, UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND handle_ = nullptr;
    const forms::Description *description_ = nullptr;
    HANDLE process_ = nullptr;
};

class Program {
public:
    // Started in a fresh folder; its main window shown. `beforeStart` gets
    // the folder, the program's files there, before the program starts.
    explicit Program(const std::function<void(const std::filesystem::path &)> &beforeStart = {});
    // Ended if it still runs; its folder removed.
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    const std::filesystem::path &folder() const { return folder_; }
    const Window &main() const { return main_; }

    // A menu command of the main window by its caption (with or without its
    // access key's mark), as a click on it sends it. Posted: a dialog it
    // opens runs its own loop.
    void choose(std::string_view caption) const;
    // Alt and a letter on the main window, as the keyboard posts them: a
    // menu's access key.
    void altKey(char letter) const;
    // The dialog of that description once it is shown; empty after the bound.
    Window dialog(const forms::Description &description) const;
    // Any window of the program by its caption (a file dialog, a message
    // box, of the system's dialog class "#32770") once it is shown; null
    // after the bound.
    HWND window(std::string_view caption, const wchar_t *className = nullptr) const;
    // Waits for the window to be gone; false after the bound.
    static bool gone(const Window &window);
    // Waits for the program to end; its exit code, or STILL_ACTIVE.
    DWORD waitForEnd() const;
    // The bytes of W_kx4860.ini beside the program; empty when there is none.
    std::string settings() const;

private:
    HWND find(std::string_view caption, const wchar_t *className = nullptr) const;

    std::filesystem::path folder_;
    PROCESS_INFORMATION process_{};
    Window main_;
};

using wintest::utf8;
using wintest::wide;
std::string environment(const char *name);
std::filesystem::path programFolder();

} // namespace winapp
