// W_KX4860.exe driven from outside, as a user's clicks would, against what
// any Windows program needs here:
//  - the start to the painted main window, against bare_window.exe
//    --required (a bare Win32 window program built the same way, which also
//    loads what W_KX4860.exe needs whatever its code: the same common
//    controls, winmm), each first in turn; and for information against
//    bare_window.exe alone;
//  - the working set of each once painted;
//  - the network dialog's "Přečíst" (fifteen registers) against its floor:
//    its twelve pauses (pending messages, Sleep(1)) plus fifteen bare
//    Winsock round trips to the same simulator, alternating;
//  - what a pause of 1 ms lasts.
// It runs in a folder of its own with W_KX4860.exe, QLAN.dll and
// bare_window.exe beside it, and first writes the settings file there that
// points the program at kx4860-sim on 127.0.0.1:KX_SIM_PORT. Medians.
// Prints, asserts nothing.
// Run: scripts/bench-w_kx4860.sh [win64|win32] [starts] [reads]
#include "WinBench.h"

#include "Controls.h"
#include "Dekl.h"
#include "ExeDir.h"
#include "FormWindow.h"
#include "Hlavni.h"
#include "Pripojeni.h"
#include "SitoveParam.h"
#include "Texts.h"
#include "Utf16.h"

#include <mmsystem.h>
#include <psapi.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using bench::median;
using bench::nowUs;

// The read's pauses and transactions: a pause after each of the first
// twelve registers.
constexpr int kReadPauses = 12;
constexpr int kReadRegisters = 15;
// How long a window may take to come, or a program to end.
constexpr DWORD kPatienceMs = 20000;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::wstring windowText(HWND window)
{
    wchar_t text[512];
    const LRESULT length = SendMessageW(window, WM_GETTEXT, WPARAM(std::size(text)), reinterpret_cast<LPARAM>(text));
    return std::wstring(text, size_t(std::max<LRESULT>(length, 0)));
}

int controlId(const forms::Description &description, std::string_view name)
{
    for (size_t i = 0; i < description.controls.size(); ++i) {
        if (description.controls[i].name == name)
            return app::win::kFirstControlId + int(i);
    }
    throw Failure("no control " + std::string(name));
}

int menuId(const forms::Description &description, std::string_view name)
{
    for (size_t i = 0; i < description.menu.size(); ++i) {
        if (description.menu[i].name == name)
            return app::win::kFirstMenuId + int(i);
    }
    throw Failure("no menu item " + std::string(name));
}

BOOL CALLBACK findPaintPending(HWND child, LPARAM pending)
{
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool *>(pending) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether a part of the window or of a control in it waits for its WM_PAINT.
bool paintPending(HWND window)
{
    bool pending = GetUpdateRect(window, nullptr, FALSE) != 0;
    if (!pending)
        EnumChildWindows(window, findPaintPending, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Returns once the window's thread has taken a message sent from here:
// it is in its message loop then, between two messages.
void reachLoop(HWND window)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs, &result))
        throw Failure("the window's thread did not answer");
}

// Painted: the window's thread has come back to its message loop with no
// update region left in the window or any of its controls (WM_PAINT comes
// last of all messages, so an update region means paints still to come),
// and then once more, so that a paint that had begun has also ended.
void waitUntilPainted(HWND window)
{
    const double deadline = nowUs() + kPatienceMs * 1000.0;
    do {
        reachLoop(window);
        if (nowUs() > deadline)
            throw Failure("the window is never painted");
    } while (paintPending(window));
    reachLoop(window);
}

// A program started in this folder, ended when this goes: its main window
// closed, or the process ended.
class Program {
public:
    explicit Program(const std::wstring &file, const std::wstring &arguments = {})
    {
        const std::wstring path = bench::thisFolder() + file;
        std::wstring commandLine = L"\"" + path + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            bench::thisFolder().c_str(), &startup, &info_))
            throw Failure("cannot start " + kx::win::utf8(file) + ", error " + std::to_string(GetLastError()));
    }
    ~Program()
    {
        if (main_)
            PostMessageW(main_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(info_.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, kPatienceMs);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The program's visible top-level window with exactly that caption,
    // once painted; the first is the main window, closed at the end.
    HWND painted(std::string_view caption)
    {
        const std::wstring text = kx::win::wide(caption);
        const double deadline = nowUs() + kPatienceMs * 1000.0;
        for (;;) {
            if (const HWND window = find(text)) {
                waitUntilPainted(window);
                if (!main_)
                    main_ = window;
                return window;
            }
            // Waits 1 ms unless the program ends.
            if (WaitForSingleObject(info_.hProcess, 1) == WAIT_OBJECT_0)
                throw Failure("the program ended before its window \"" + std::string(caption) + "\" came");
            if (nowUs() > deadline)
                throw Failure("no window \"" + std::string(caption) + "\"");
        }
    }

    SIZE_T workingSet() const
    {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        return GetProcessMemoryInfo(info_.hProcess, &counters, sizeof counters) ? counters.WorkingSetSize : 0;
    }

private:
    HWND find(const std::wstring &caption) const
    {
        // FindWindow takes the caption in any case: the exact one is checked.
        for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, nullptr, caption.c_str()));) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == info_.dwProcessId && IsWindowVisible(window) && windowText(window) == caption)
                return window;
        }
        return nullptr;
    }

    PROCESS_INFORMATION info_{};
    HWND main_ = nullptr;
};

// A dialog the main window opens from its menu, closed when this goes.
class OpenDialog {
public:
    OpenDialog(Program &program, HWND main, std::string_view item, const forms::Description &dialog)
        : description_(dialog)
    {
        // Posted: the dialog's modal loop runs inside the command.
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(menuId(forms::kMainWindow, item), 0), 0);
        window_ = program.painted(dialog.caption);
    }
    ~OpenDialog()
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        const double deadline = nowUs() + kPatienceMs * 1000.0;
        while (IsWindow(window_) && nowUs() < deadline)
            Sleep(1);
    }
    OpenDialog(const OpenDialog &) = delete;
    OpenDialog &operator=(const OpenDialog &) = delete;

    HWND control(std::string_view name) const
    {
        const HWND control = GetDlgItem(window_, controlId(description_, name));
        if (!control)
            throw Failure("the dialog has no " + std::string(name));
        return control;
    }
    HWND window() const { return window_; }

private:
    const forms::Description &description_;
    HWND window_ = nullptr;
};

// The settings file beside W_KX4860.exe (and this program), written as the
// program writes it: the PC's LAN interface, the simulator on loopback.
void pointAtSimulator(uint16_t port)
{
    kx::TData data;
    kx::SetDefaults(&data);
    data.interfaceType = kx::kPcLan;
    data.moduleAddress = 1;
    data.lan.ip = "127.0.0.1";
    data.lan.port = port;
    data.lan.timeout = 1000;
    if (kx::settingsPath() != kx::executableDir() / kx::kSettingsFileName)
        throw Failure("the settings file would not go beside the program: " + kx::settingsPath().string());
    kx::SaveSettings(&data);
}

// One program's starts: the time to its painted main window and the
// working set then.
struct Starts {
    const wchar_t *file;
    const wchar_t *arguments;
    std::string_view caption;
    std::vector<double> ms, mb;
};

void startOnce(Starts &starts, bool counted)
{
    const double start = nowUs();
    Program program(starts.file, starts.arguments);
    program.painted(starts.caption);
    const double ms = (nowUs() - start) / 1000;
    if (counted) {
        starts.ms.push_back(ms);
        starts.mb.push_back(double(program.workingSet()) / (1024.0 * 1024.0));
    }
}

// W_KX4860.exe, bare_window.exe, bare_window.exe --required.
std::array<Starts, 3> measureStarts(int rounds)
{
    const std::string_view bare = "Bare window";
    std::array<Starts, 3> starts = {{{L"W_KX4860.exe", L"", forms::kMainWindow.caption, {}, {}},
                                     {L"bare_window.exe", L"", bare, {}, {}},
                                     {L"bare_window.exe", L"--required", bare, {}, {}}}};
    // Round 0 is not counted: the files come into the cache, the server
    // meets each program once. Each goes first in turn.
    for (int round = 0; round <= rounds; ++round) {
        for (size_t k = 0; k < starts.size(); ++k)
            startOnce(starts[(size_t(round) + k) % starts.size()], round > 0);
    }
    return starts;
}

// What a program's pause does: its messages, then 1 ms of sleep.
void pause()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    Sleep(1);
}

// Medians of a message sent to the window and answered, and of a new
// text in its status bar painted at once (two messages sent).
std::pair<double, double> messageAndPaint(HWND window, HWND statusBar)
{
    std::vector<double> messages, paints;
    for (int i = 0; i < 200; ++i) {
        double start = nowUs();
        reachLoop(window);
        messages.push_back((nowUs() - start) / 1000);
        start = nowUs();
        SendMessageW(statusBar, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(i % 2 ? L" 1" : L" 2"));
        RedrawWindow(statusBar, nullptr, nullptr, RDW_UPDATENOW);
        paints.push_back((nowUs() - start) / 1000);
    }
    return {median(messages), median(paints)};
}

// Adds the place of `control` in `window`'s client area to `region`.
void addPlace(HRGN region, HWND window, HWND control)
{
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
    const HRGN part = CreateRectRgnIndirect(&place);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// The inputs greyed one by one, each painting its own part, as the program
// greys them for a sequence; or together: each one's painting held around
// it (WM_SETREDRAW), then one RedrawWindow of the region they take.
void setEnabled(HWND window, const std::vector<HWND> &inputs, bool enabled, bool together)
{
    const HRGN changed = CreateRectRgn(0, 0, 0, 0);
    for (const HWND input : inputs) {
        if (together)
            SendMessageW(input, WM_SETREDRAW, FALSE, 0);
        EnableWindow(input, enabled);
        if (!together)
            continue;
        SendMessageW(input, WM_SETREDRAW, TRUE, 0);
        addPlace(changed, window, input);
    }
    if (together)
        RedrawWindow(window, nullptr, changed, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    DeleteObject(changed);
}

struct Greys {
    double oneByOne = 0, together = 0, settle = 0;
};

Greys greyAndSettle(const OpenDialog &dialog, const forms::Description &description)
{
    std::vector<HWND> inputs;
    for (const forms::Control &control : description.controls) {
        if (control.kind == forms::Kind::Edit || control.kind == forms::Kind::List ||
            control.kind == forms::Kind::Button)
            inputs.push_back(dialog.control(control.name));
    }
    std::vector<double> greys[2], settles;
    for (int i = 0; i < 30; ++i) {
        for (const bool together : {false, true}) {
            double start = nowUs();
            waitUntilPainted(dialog.window());
            settles.push_back((nowUs() - start) / 1000);
            start = nowUs();
            setEnabled(dialog.window(), inputs, false, together);
            waitUntilPainted(dialog.window());
            greys[together].push_back((nowUs() - start) / 1000);
            setEnabled(dialog.window(), inputs, true, together);
            waitUntilPainted(dialog.window());
        }
    }
    return {median(greys[0]), median(greys[1]), median(settles)};
}

struct Reads {
    std::vector<double> read, floor;
    int failures = 0;
    // For the reasons: a message to the program and its answer, and the
    // same with a new status text painted at once, as each step of the
    // read paints its own.
    double message = 0, statusPaint = 0;
    // The controls a sequence greys (its edits, lists and buttons), greyed
    // and painted, one by one and together; and the wait for the painted
    // window alone.
    Greys greys;
};

Reads measureReads(uint16_t port, int rounds)
{
    Reads reads;
    Program program(L"W_KX4860.exe");
    const HWND main = program.painted(forms::kMainWindow.caption);
    {
        OpenDialog connection(program, main, "Pipojen1", forms::kConnectionDialog);
        // Sent: returns when the click's sequence has ended.
        SendMessageW(connection.control("Button1"), BM_CLICK, 0, 0);
        const std::wstring status = windowText(connection.control("Panel1"));
        if (status.rfind(kx::win::wide(forms::text::kConnected), 0) != 0)
            throw Failure("no connection: \"" + kx::win::utf8(status) + "\"");
    }
    OpenDialog network(program, main, "NastavAIN1", forms::kNetworkDialog);
    const HWND read = network.control("Button1");
    const HWND status = network.control("StatusPanel");
    const std::wstring done = kx::win::wide(forms::text::kRead);
    bench::BareClient bare(port);
    for (int round = -5; round < rounds; ++round) {
        // A text the read does not show, so that its own last text shows
        // that it ran to its end.
        SendMessageW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        // Each measurement starts with no window work left over from the last.
        waitUntilPainted(network.window());
        double start = nowUs();
        SendMessageW(read, BM_CLICK, 0, 0);
        const double readMs = (nowUs() - start) / 1000;
        const bool ok = windowText(status) == done;
        waitUntilPainted(network.window());
        start = nowUs();
        for (int i = 0; i < kReadPauses; ++i)
            pause();
        for (int i = 0; i < kReadRegisters; ++i)
            bare.roundTrip();
        const double floorMs = (nowUs() - start) / 1000;
        if (round < 0)
            continue;
        reads.failures += !ok;
        reads.read.push_back(readMs);
        reads.floor.push_back(floorMs);
    }
    const auto [message, paint] = messageAndPaint(network.window(), status);
    reads.message = message;
    reads.statusPaint = paint;
    reads.greys = greyAndSettle(network, forms::kNetworkDialog);
    return reads;
}

// The mean length of Sleep(1), in milliseconds.
double sleepOnce(int times)
{
    const double start = nowUs();
    for (int i = 0; i < times; ++i)
        Sleep(1);
    return (nowUs() - start) / 1000 / times;
}

double medianRoundTripMs(uint16_t port, int times)
{
    bench::BareClient bare(port);
    std::vector<double> values;
    for (int i = 0; i < times; ++i) {
        const double start = nowUs();
        bare.roundTrip();
        values.push_back((nowUs() - start) / 1000);
    }
    return median(values);
}

// A bound of 0: the ratio is only for information.
void report(const char *what, double app, double floor, const char *unit, double bound)
{
    const double ratio = floor > 0 ? app / floor : 0;
    std::printf("  %-44s %9.2f %s  against %9.2f %s   ratio %.2f", what, app, unit, floor, unit, ratio);
    if (bound > 0)
        std::printf(" (at most %.1f: %s)", bound, ratio <= bound ? "within" : "OVER");
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    const char *portText = std::getenv("KX_SIM_PORT");
    const int port = portText ? std::atoi(portText) : 0;
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "w_kx4860_bench: no KX_SIM_PORT; run it through scripts/bench-w_kx4860.sh\n");
        return 2;
    }
    const int startRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int readRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    // The polls for a window and the floor's pauses wait 1 ms, as the
    // program's own pauses do.
    timeBeginPeriod(1);
    WSADATA winsock;
    WSAStartup(MAKEWORD(2, 2), &winsock);
    int code = 0;
    try {
        pointAtSimulator(uint16_t(port));
        std::printf("W_KX4860.exe, %d-bit, against kx4860-sim on 127.0.0.1:%d\n", int(sizeof(void *) * 8), port);

        const auto starts = measureStarts(startRounds);
        const auto &[app, bare, required] = starts;
        std::printf("start to the painted main window, medians of %d, in turn:\n", startRounds);
        report("W_KX4860.exe against bare_window.exe --required", median(app.ms), median(required.ms), "ms", 1.1);
        report("  against bare_window.exe", median(app.ms), median(bare.ms), "ms", 0);
        std::printf("    (fastest %.1f, %.1f and %.1f ms)\n", *std::min_element(app.ms.begin(), app.ms.end()),
                    *std::min_element(bare.ms.begin(), bare.ms.end()),
                    *std::min_element(required.ms.begin(), required.ms.end()));
        std::printf("working set once painted:\n");
        report("W_KX4860.exe against bare_window.exe --required", median(app.mb), median(required.mb), "MB", 1.1);
        report("  against bare_window.exe", median(app.mb), median(bare.mb), "MB", 0);

        double bareMessage = 0, barePaint = 0;
        {
            Program program(required.file, required.arguments);
            const HWND window = program.painted(required.caption);
            std::tie(bareMessage, barePaint) = messageAndPaint(window, GetWindow(window, GW_CHILD));
        }
        const Reads reads = measureReads(uint16_t(port), readRounds);
        std::printf("the network dialog's read of fifteen registers, medians of %d, alternating:\n", readRounds);
        report("read against 12 pauses + 15 bare round trips", median(reads.read), median(reads.floor), "ms", 1.5);
        if (reads.failures)
            std::printf("    %d reads did not end with their text\n", reads.failures);
        std::printf("    a message to W_KX4860.exe and its answer %.3f ms; with a status text painted %.3f ms\n",
                    reads.message, reads.statusPaint);
        std::printf("    the same to bare_window.exe --required:       %.3f ms;                          %.3f ms\n",
                    bareMessage, barePaint);
        std::printf("    the dialog's edits and buttons greyed from here and painted: one by one (as the program "
                    "does) %.2f ms, held with WM_SETREDRAW and redrawn together %.2f ms (the wait for the painted "
                    "window alone %.2f ms)\n",
                    reads.greys.oneByOne, reads.greys.together, reads.greys.settle);

        const double roundTrip = medianRoundTripMs(uint16_t(port), 500);
        const double fine = sleepOnce(200);
        timeEndPeriod(1);
        const double coarse = sleepOnce(50);
        timeBeginPeriod(1);
        std::printf("a pause:\n");
        std::printf("  Sleep(1) here: %.3f ms with timeBeginPeriod(1), %.3f ms without\n", fine, coarse);
        std::printf("  a bare round trip: %.3f ms (median of 500)\n", roundTrip);
        std::printf("  a pause of the read in W_KX4860.exe: at most %.3f ms ((read - 15 bare round trips) / 12)\n",
                    (median(reads.read) - kReadRegisters * roundTrip) / kReadPauses);
        if (reads.failures)
            code = 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "w_kx4860_bench: %s\n", error.what());
        code = 1;
    }
    WSACleanup();
    timeEndPeriod(1);
    return code;
}
