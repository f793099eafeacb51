// The tools of W_KX4860.exe's menu "Nástroje" driven as a user drives them,
// against kx4860-sim on loopback: the same module at 127.0.0.1 and 127.0.0.2
// on one port (the fixtures leave it in KX_SIM_PORT_WINAPP_FIND).
#include "Program.h"
#include "Screenshot.h"

#include "HledatModuly.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "SitoveParam.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace winapp;
namespace text = forms::text;

using Rows = std::vector<std::vector<std::string>>;

constexpr int kLan = 5; // "LAN rozhraní PC"

class W_KX4860Tools : public ::testing::Test {
protected:
    void SetUp() override
    {
        simPort = environment("KX_SIM_PORT_WINAPP_FIND");
        ASSERT_FALSE(simPort.empty()) << "no KX_SIM_PORT_WINAPP_FIND: run under ctest, whose fixtures set it";
        try {
            program = std::make_unique<Program>();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
    }

    // The LAN interface at the first simulator, connected in the connection
    // dialog as a user does it: the search's interface and port.
    void connectLan()
    {
        program->choose("&Připojení");
        const Window dialog = program->dialog(forms::kConnectionDialog);
        ASSERT_TRUE(dialog.exists());
        dialog.choose("ComboBox2", kLan);
        dialog.type("Edit2", "127.0.0.1");
        dialog.type("Edit3", simPort);
        dialog.type("Edit4", "300");
        dialog.type("Edit1", "1");
        dialog.press("Button1");
        EXPECT_EQ(dialog.text("Panel1"), std::string(text::kConnected) + "KX-4860  v.2.01");
        dialog.press("Button2");
        ASSERT_TRUE(Program::gone(dialog));
    }

    Window open(const char *menu, const forms::Description &description)
    {
        program->choose(menu);
        Window dialog = program->dialog(description);
        EXPECT_TRUE(dialog.exists()) << "no window \"" << description.caption << "\"";
        return dialog;
    }

    std::string simPort;
    std::unique_ptr<Program> program;
};

TEST_F(W_KX4860Tools, AHostSearchListsExactlyTheTwoModulesStarted)
{
    ASSERT_NO_FATAL_FAILURE(connectLan());
    const Window dialog = open("Hledat moduly", forms::kFindModulesDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.choose("ComboBox1", 1);
    EXPECT_EQ(dialog.text("Label4"), text::kAddressAt);
    EXPECT_EQ(dialog.text("Edit1"), "1") << "the connection's address";
    // Hosts with no simulator between and after the two.
    dialog.type("Edit3", "127.0.0.1-127.0.0.4");
    dialog.press("Button1");

    const std::vector<std::string> module = {"KX-4860 ", "2.01"};
    // The last column marks a broadcast's find outside the PC's networks.
    EXPECT_EQ(dialog.rows("ListView1"), (Rows{{"1", "127.0.0.1", simPort, module[0], module[1], ""},
                                              {"1", "127.0.0.2", simPort, module[0], module[1], ""}}));
    EXPECT_EQ(dialog.text("Label7"), text::searchCount(4, 4, 2));
    EXPECT_EQ(dialog.panel("StatusPanel"), text::searchDone(2));
    EXPECT_TRUE(dialog.enabled("Button1")) << "given back after the search";
    EXPECT_FALSE(dialog.enabled("Button2"));
    EXPECT_FALSE(dialog.enabled("Button3")) << "nothing chosen yet";
    shoot(dialog, "find-modules-dialog-windows.png");
}

TEST_F(W_KX4860Tools, StopEndsALongSearchWithWhatItFound)
{
    ASSERT_NO_FATAL_FAILURE(connectLan());
    const Window dialog = open("Hledat moduly", forms::kFindModulesDialog);
    ASSERT_TRUE(dialog.exists());
    // Every bus address at one host: 255 of them wait out the time-out.
    EXPECT_EQ(dialog.text("Edit1"), "0");
    EXPECT_EQ(dialog.text("Edit2"), "255");
    // Posted, as a click is: the search runs in the button's handler.
    PostMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
    const ULONGLONG end = GetTickCount64() + kAnswerMs;
    while (dialog.rows("ListView1").empty() && GetTickCount64() < end)
        Sleep(50);
    ASSERT_EQ(dialog.rows("ListView1").size(), 1u) << "address 1 found";
    EXPECT_TRUE(dialog.enabled("Button2"));
    EXPECT_FALSE(dialog.enabled("Button1")) << "during the search";
    dialog.press("Button2");
    EXPECT_EQ(dialog.panelOnceItIs("StatusPanel", text::searchStopped(1)), text::searchStopped(1));
    EXPECT_EQ(dialog.rows("ListView1"), (Rows{{"1", "127.0.0.1", simPort, "KX-4860 ", "2.01", ""}}));
    EXPECT_TRUE(dialog.enabled("Button1"));
    EXPECT_NE(dialog.text("Label7"), text::searchCount(256, 256, 1)) << "stopped before the end";
}

// The control of the program's window that has the keyboard focus.
HWND focusOf(const Window &window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window.handle(), nullptr), &info);
    return info.hwndFocus;
}

// A key as the keyboard posts it to the control with the focus; with Alt,
// as a system key (TranslateMessage makes the WM_SYSCHAR of an access key).
void postKey(HWND to, WORD key, bool alt)
{
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    const LPARAM down = LPARAM(1 | (scan << 16) | (alt ? 1u << 29 : 0));
    PostMessageW(to, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
    PostMessageW(to, alt ? WM_SYSKEYUP : WM_KEYUP, key, LPARAM(down | (1u << 30) | (1u << 31)));
}

// The keyboard alone during a long search: the focus is on Zastavit, whose
// access key or Esc stops it; the session may not end meanwhile. Afterwards
// Hledat has the focus again, Tab reaches the table, which selects the one
// module found; the end of the session saves the settings with the dialog
// open.
TEST_F(W_KX4860Tools, TheKeyboardStopsASearchAndTheSessionWaitsForIt)
{
    ASSERT_NO_FATAL_FAILURE(connectLan());
    const Window dialog = open("Hledat moduly", forms::kFindModulesDialog);
    ASSERT_TRUE(dialog.exists());
    const HWND main = program->main().handle();
    const struct {
        const char *name;
        WORD key;
        bool alt;
    } cases[] = {{"Esc", VK_ESCAPE, false}, {"Alt+Z", 'Z', true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PostMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
        // Zastavit is enabled once the click is taken: the last round's row
        // is gone by then, and a row is this round's find.
        ASSERT_TRUE(eventually([&] { return dialog.enabled("Button2"); }, kAnswer)) << "the search runs";
        ASSERT_TRUE(eventually([&] { return dialog.rows("ListView1").size() == 1; }, kAnswer)) << "address 1 found";
        EXPECT_EQ(focusOf(dialog), dialog.control("Button2")) << "Zastavit has the focus";
        DWORD_PTR answer = TRUE;
        ASSERT_TRUE(
            SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer));
        EXPECT_EQ(answer, DWORD_PTR(FALSE)) << "not while the search runs";
        postKey(dialog.control("Button2"), c.key, c.alt);
        EXPECT_EQ(dialog.panelOnceItIs("StatusPanel", text::searchStopped(1)), text::searchStopped(1));
        EXPECT_TRUE(dialog.exists()) << "stopped, not closed";
        EXPECT_TRUE(eventually([&] { return focusOf(dialog) == dialog.control("Button1"); }, kAnswer))
            << "back on Hledat";
    }
    EXPECT_FALSE(dialog.enabled("Button3"));
    postKey(dialog.control("Button1"), VK_TAB, false);
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == dialog.control("ListView1"); }, kAnswer));
    EXPECT_TRUE(eventually([&] { return dialog.enabled("Button3"); }, kAnswer)) << "the row with the focus is selected";

    DWORD_PTR answer = FALSE;
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer));
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    EXPECT_EQ(program->settings(), "");
    SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer);
    EXPECT_NE(program->settings().find(simPort), std::string::npos) << "saved with the dialog open";
}

// The first edit of a file dialog is its file name.
BOOL CALLBACK firstEdit(HWND child, LPARAM found)
{
    wchar_t name[16];
    GetClassNameW(child, name, 16);
    if (std::wstring_view(name) != L"Edit" || !IsWindowVisible(child))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = child;
    return FALSE;
}

// The message box of that caption the program asks, answered with
// `answer`: the restore window has the same caption, not the dialog class.
void answerQuestion(const Program &program, std::string_view caption, int answer)
{
    const HWND question = program.window(caption, L"#32770");
    ASSERT_TRUE(question) << "no question \"" << caption << "\"";
    PostMessageW(question, WM_COMMAND, WPARAM(answer), 0);
}

// A file dialog of that caption answered as a user does: the path typed
// into its name box and its OK pressed.
void answerFileDialog(const Program &program, std::string_view caption, const std::filesystem::path &path)
{
    const HWND dialog = program.window(caption);
    ASSERT_TRUE(dialog) << "no file dialog \"" << caption << "\"";
    HWND name = nullptr;
    EnumChildWindows(dialog, firstEdit, reinterpret_cast<LPARAM>(&name));
    ASSERT_TRUE(name) << "no file name box";
    const std::wstring text = path.wstring();
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

// A backup saved from the menu, one field changed in the module, and the
// restore window shows that field alone, then writes it back.
TEST_F(W_KX4860Tools, ABackupRestoresTheOneFieldChangedSince)
{
    ASSERT_NO_FATAL_FAILURE(connectLan());
    const std::filesystem::path backup = program->folder() / "zaloha.json";
    program->choose("Zálohovat konfiguraci");
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(*program, text::kSaveBackup, backup));
    const HWND told = program->window(text::kBackupTitle);
    ASSERT_TRUE(told) << "the outcome is told";
    PostMessageW(told, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(std::filesystem::exists(backup));

    Window dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button1");
    const std::string timeout = dialog.text("Edit14");
    ASSERT_EQ(dialog.panel("StatusPanel"), text::kRead);
    dialog.type("Edit14", timeout == "30" ? "40" : "30");
    dialog.press("Button2");
    ASSERT_EQ(dialog.panel("StatusPanel"), text::kWritten);
    dialog.press("Button4");
    ASSERT_TRUE(Program::gone(dialog));

    dialog = open("Obnovit konfiguraci", forms::kRestoreDialog);
    ASSERT_TRUE(dialog.exists());
    EXPECT_FALSE(dialog.enabled("Button2")) << "no backup open";
    PostMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(*program, text::kOpenBackup, backup));
    EXPECT_EQ(dialog.panelOnceItIs("StatusPanel", text::differences(1)), text::differences(1));
    EXPECT_EQ(dialog.rows("ListView1"),
              (Rows{{std::string(text::fieldCaption(kx::Field::UdpTimeout)), timeout == "30" ? "40" : "30", timeout}}));
    EXPECT_TRUE(dialog.enabled("Button2"));
    shoot(dialog, "restore-dialog-windows.png");

    PostMessageW(dialog.control("Button2"), BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(answerQuestion(*program, text::kRestoreTitle, IDYES));
    const std::string restored = text::restored({std::string(text::fieldCaption(kx::Field::UdpTimeout))});
    EXPECT_EQ(dialog.panelOnceItIs("StatusPanel", restored), restored);
    EXPECT_EQ(dialog.rows("ListView1"), Rows{});
    EXPECT_FALSE(dialog.enabled("Button2")) << "nothing left to write";
    dialog.press("Button4");
    ASSERT_TRUE(Program::gone(dialog));

    dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button1");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    EXPECT_EQ(dialog.text("Edit14"), timeout) << "the module holds the backup's value again";
    dialog.press("Button4");
}

// "Záznam komunikace" over a host search: each line names the host and
// port its request went to, and every line ends in CR LF, as Windows'
// text files do.
TEST_F(W_KX4860Tools, ATracedHostSearchNamesEachHostInLinesEndingInCrLf)
{
    ASSERT_NO_FATAL_FAILURE(connectLan());
    const std::filesystem::path trace = program->folder() / "zaznam.txt";
    program->choose("Záznam komunikace");
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(*program, text::kTraceTitle, trace));
    Window dialog = open("Hledat moduly", forms::kFindModulesDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.choose("ComboBox1", 1);
    dialog.type("Edit3", "127.0.0.1-127.0.0.3");
    dialog.press("Button1");
    ASSERT_EQ(dialog.rows("ListView1").size(), 2u);
    dialog.press("Button4");
    ASSERT_TRUE(Program::gone(dialog));
    program->altKey('K'); // Konec: the trace ends with the program
    ASSERT_EQ(program->waitForEnd(), 0u);

    std::ifstream in(trace, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a last line without its end";
        ASSERT_TRUE(end > at && bytes[end - 1] == '\r') << "not CR LF: " << bytes.substr(at, end - at);
        lines.push_back(bytes.substr(at, end - 1 - at));
        at = end + 1;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(", LAN 127.0.0.1:" + simPort + "/1, "), std::string::npos) << lines[0];
    std::vector<std::string> places;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t from = lines[i].find("  LAN ");
        const size_t to = lines[i].find("  address ");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << lines[i];
        const std::string place = lines[i].substr(from + 6, to - from - 6);
        if (places.empty() || places.back() != place)
            places.push_back(place);
    }
    EXPECT_EQ(places,
              (std::vector<std::string>{"127.0.0.1:" + simPort, "127.0.0.2:" + simPort, "127.0.0.3:" + simPort}))
        << "each host's lines together, in the search's order";
}

} // namespace
