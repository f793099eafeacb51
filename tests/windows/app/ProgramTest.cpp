// W_KX4860.exe driven as a user drives it, against kx4860-sim on loopback:
// each test starts a copy of the program in a fresh folder and talks to a
// simulator of its own (the fixtures leave the ports in KX_SIM_PORT_WINAPP_*),
// since some of them change what the module holds. The 32-bit build runs
// through qemu here, slowly: ctest runs its first test only.
#include "Program.h"

#include "Hlavni.h"
#include "NastavAdr.h"
#include "Pripojeni.h"
#include "Screenshot.h"
#include "SitoveParam.h"
#include "Texts.h"

#include "Dekl.h"
#include "FieldRules.h"
#include "kx4860/BaudRates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace winapp;
namespace text = forms::text;

const std::string kIdentification = "KX-4860  v.2.01";
const std::string kConnected = std::string(text::kConnected) + kIdentification;
constexpr int kLan = 5; // "LAN rozhraní PC"

int baudIndex(int32_t rate)
{
    const auto &rates = kx4860::kBaudRates;
    return int(std::find(rates.begin(), rates.end(), rate) - rates.begin());
}

// The settings file the Linux program writes for the steps of the first
// test, with the simulator's port in place of @PORT@.
std::string golden(const std::string &port)
{
    std::ifstream file(fs::path(KX_GOLDEN_SETTINGS), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("@PORT@");
    if (at != std::string::npos)
        bytes.replace(at, 6, port);
    return bytes;
}

class W_KX4860 : public ::testing::Test {
protected:
    // The port of the simulator the fixture started under that name.
    static std::string port(const char *name)
    {
        const std::string value = environment((std::string("KX_SIM_PORT_WINAPP_") + name).c_str());
        if (value.empty())
            ADD_FAILURE() << "no KX_SIM_PORT_WINAPP_" << name << ": run under ctest, whose fixtures set it";
        return value;
    }

    void SetUp() override
    {
        try {
            program = std::make_unique<Program>();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
    }

    // Opens a dialog from the menu.
    Window open(const char *menu, const forms::Description &description)
    {
        program->choose(menu);
        Window dialog = program->dialog(description);
        if (!dialog.exists())
            ADD_FAILURE() << "no window \"" << description.caption << "\"";
        return dialog;
    }

    // The connection dialog filled in as a user does it and "Inicializace
    // připojení" pressed; the dialog stays open.
    Window connect(const std::string &simPort, int address, int32_t baud = 9600, bool byKey = false)
    {
        Window dialog;
        if (byKey) {
            program->altKey('P');
            dialog = program->dialog(forms::kConnectionDialog);
        } else {
            dialog = open("&Připojení", forms::kConnectionDialog);
        }
        if (!dialog.exists())
            return dialog;
        dialog.choose("ComboBox2", kLan);
        EXPECT_EQ(dialog.text("Label3"), text::kIpAddress) << "the fields follow the choice";
        dialog.type("Edit2", "127.0.0.1");
        dialog.type("Edit3", simPort);
        dialog.type("Edit4", "300");
        dialog.type("Edit1", std::to_string(address));
        dialog.choose("ComboBox1", baudIndex(baud));
        dialog.press("Button1");
        return dialog;
    }

    // Connected as above, and the dialog closed; false, with the failure
    // told, when the connection was not made.
    bool connected(const std::string &simPort, int address)
    {
        const Window dialog = connect(simPort, address);
        if (!dialog.exists())
            return false;
        const std::string status = dialog.text("Panel1");
        EXPECT_EQ(status, kConnected);
        cancel(dialog, "Button2");
        return status == kConnected;
    }

    // Closes a dialog by its "Cancel".
    void cancel(const Window &dialog, const char *button)
    {
        dialog.press(button);
        EXPECT_TRUE(Program::gone(dialog)) << "closed by Cancel";
    }

    std::vector<std::string> boxes(const Window &dialog)
    {
        std::vector<std::string> texts;
        for (int box = 1; box <= 14; ++box)
            texts.push_back(dialog.text("Edit" + std::to_string(box)));
        return texts;
    }

    void fill(const Window &dialog, const std::vector<std::string> &texts)
    {
        for (size_t box = 0; box < texts.size(); ++box)
            dialog.type("Edit" + std::to_string(box + 1), texts[box]);
    }

    std::unique_ptr<Program> program;
};

TEST_F(W_KX4860, ConnectsIdentifiesAndKeepsTheSettingsAsTheLinuxProgramDoes)
{
    const std::string simPort = port("IDENTIFY");
    EXPECT_EQ(program->settings(), "") << "a fresh folder";

    const Window dialog = connect(simPort, 7, 19200, true);
    ASSERT_TRUE(dialog.exists()) << "Alt+P opens the connection dialog";
    EXPECT_EQ(dialog.text("Panel1"), kConnected);
    for (const char *input : {"ComboBox2", "Edit2", "Edit3", "Edit4", "Edit1", "ComboBox1", "Button1", "Button2"})
        EXPECT_TRUE(dialog.enabled(input)) << input << " given back after the sequence";
    cancel(dialog, "Button2");

    const Window &main = program->main();
    const auto panel = [&](const char *name, const std::string &expected) {
        EXPECT_EQ(main.panelOnceItIs(name, expected), expected);
    };
    panel("Panel0", std::string(text::kModuleIs) + kIdentification);
    // The other parts are read through the program's memory, which the
    // 32-bit wine here (through qemu) leaves empty: the 64-bit build reads them.
    if (sizeof(void *) == 8) {
        panel("Panel1", std::string(text::kAddressIs) + "7");
        panel("Panel2", std::string(text::kBaudIs) + "19200" + std::string(text::kBaudUnit));
    }

    program->altKey('K'); // Konec
    EXPECT_EQ(program->waitForEnd(), 0u);
    EXPECT_EQ(program->settings(), golden(simPort));
}

// A settings file made read-only is neither replaced nor written into: on
// "Konec" the program says it cannot write it, and the file stays.
TEST_F(W_KX4860, AReadOnlySettingsFileIsLeftAsItIs)
{
    const fs::path ini = program->folder() / "W_kx4860.ini";
    const std::string kept = "[P\xF8ipojen\xED]\r\nRozhran\xED=LAN\r\nAdresa=7\r\n";
    std::ofstream(ini, std::ios::binary) << kept;
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    program->altKey('K'); // Konec
    const HWND told = program->window(forms::kMainWindow.caption, L"#32770");
    ASSERT_TRUE(told) << "the program says it cannot write its settings";
    wchar_t message[512] = {};
    GetDlgItemTextW(told, 0xFFFF, message, 512); // a message box's text
    EXPECT_EQ(utf8(message).rfind("Unable to write to ", 0), 0u) << utf8(message);
    PostMessageW(told, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program->waitForEnd(), 0u);
    EXPECT_EQ(program->settings(), kept);
    EXPECT_TRUE(GetFileAttributesW(ini.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::distance(fs::directory_iterator(program->folder()), {}), 3)
        << "the program, QLAN.dll and the settings file, nothing left behind";
}

// An installed program stays installed for its run: its install record
// going while it runs (an uninstall meanwhile) does not bring its settings
// back into the folder being removed; they go to the user's folder.
TEST_F(W_KX4860, TheInstallRecordGoingWhileItRunsLeavesTheSettingsInTheUsersFolder)
{
    const wchar_t *key = L"Software\\W_KX4860";
    const fs::path users = kx::userConfigDir() / "W_kx4860.ini";
    ASSERT_FALSE(users.empty());
    std::string before;
    const bool had = fs::exists(users);
    if (had) {
        std::ifstream file(users, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(file), {});
    }
    // Recorded as an installer records it, before the program starts.
    Program installed([&](const fs::path &folder) {
        const std::wstring value = folder.wstring() + L"\\";
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"InstallLocation", REG_SZ, value.c_str(),
                                  DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    });
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, L"InstallLocation"), ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
    installed.altKey('K'); // Konec
    EXPECT_EQ(installed.waitForEnd(), 0u);
    EXPECT_FALSE(fs::exists(installed.folder() / "W_kx4860.ini")) << "written into the installed folder";
    EXPECT_TRUE(fs::exists(users));
    if (had)
        std::ofstream(users, std::ios::binary) << before;
    else
        fs::remove(users);
}

TEST_F(W_KX4860, ReadsAndWritesTheAddressAndBaudRateAndARestartBringsThemIn)
{
    const std::string simPort = port("ADDRESS");
    ASSERT_TRUE(connected(simPort, 7));

    Window dialog = open("Adresa, rychlost", forms::kAddressDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button2");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    EXPECT_EQ(dialog.text("Edit1"), "7");
    EXPECT_EQ(dialog.selection("ComboBox1"), baudIndex(9600));

    dialog.type("Edit1", "9");
    dialog.choose("ComboBox1", baudIndex(19200));
    dialog.press("Button1");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kWritten);
    // What the window shows now comes from the module.
    dialog.type("Edit1", "0");
    dialog.choose("ComboBox1", 0);
    dialog.press("Button2");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    EXPECT_EQ(dialog.text("Edit1"), "9");
    EXPECT_EQ(dialog.selection("ComboBox1"), baudIndex(19200));
    cancel(dialog, "Button4");

    // The module answers to its new address after a restart only.
    dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button5");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRestartedLan);
    cancel(dialog, "Button4");

    EXPECT_TRUE(connected(simPort, 9));
    const std::string address = std::string(text::kAddressIs) + "9";
    EXPECT_EQ(program->main().panelOnceItIs("Panel1", address), address);
}

TEST_F(W_KX4860, ReadsAndWritesTheNetworkParameters)
{
    ASSERT_TRUE(connected(port("NETWORK"), 1));

    Window dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button1");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    EXPECT_EQ(boxes(dialog), (std::vector<std::string>{"192", "168", "0", "99", "255", "255", "255", "0", "192", "168",
                                                       "0", "123", "5000", "10"}));

    const std::vector<std::string> written = {"10", "1",  "2", "3", "255", "255",  "0",
                                              "0",  "10", "1", "2", "254", "6000", "30"};
    fill(dialog, written);
    dialog.press("Button2");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kWritten);
    fill(dialog, std::vector<std::string>(14, "1"));
    dialog.press("Button1");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    EXPECT_EQ(boxes(dialog), written);

    // "Ok" keeps them for the next opening.
    dialog.press("Button3");
    EXPECT_TRUE(Program::gone(dialog));
    dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    EXPECT_EQ(boxes(dialog), written);
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kNoMessage);
    cancel(dialog, "Button4");
}

// Lines the simulator has logged: one a request.
size_t requestsLogged()
{
    std::ifstream file(fs::path(environment("KX_SIM_LOG_WINAPP_REFUSED")), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(W_KX4860, AnInvalidValueShowsItsMessageAndSendsNothing)
{
    ASSERT_TRUE(connected(port("REFUSED"), 1));

    const auto message = [](kx::Field field) { return " " + std::string(kx::ruleOf(field).message); };
    struct Case {
        const char *menu;
        const forms::Description &window;
        const char *edit;
        const char *value;
        std::string message;
    };
    // The configuration dialogs, each with a good read first: the one
    // value typed after it is the only one wrong.
    const Case configuration[] = {
        {"Adresa, rychlost", forms::kAddressDialog, "Edit1", "256", message(kx::Field::Address)},
        {"Adresa, rychlost", forms::kAddressDialog, "Edit1", "7x", message(kx::Field::Address)},
        {"Síťové parametry", forms::kNetworkDialog, "Edit4", "256", message(kx::Field::Ip)},
        {"Síťové parametry", forms::kNetworkDialog, "Edit5", "", message(kx::Field::Mask)},
        {"Síťové parametry", forms::kNetworkDialog, "Edit12", "-1", message(kx::Field::Gateway)},
        {"Síťové parametry", forms::kNetworkDialog, "Edit13", "65536", message(kx::Field::UdpPort)},
        {"Síťové parametry", forms::kNetworkDialog, "Edit14", "0", message(kx::Field::UdpTimeout)},
    };
    for (const Case &c : configuration) {
        SCOPED_TRACE(std::string(c.window.caption) + " " + c.edit + "=\"" + c.value + "\"");
        const Window dialog = open(c.menu, c.window);
        ASSERT_TRUE(dialog.exists());
        dialog.press(&c.window == &forms::kAddressDialog ? "Button2" : "Button1");
        ASSERT_EQ(dialog.panel("StatusPanel"), text::kRead);
        const size_t before = requestsLogged();
        ASSERT_GT(before, 0u) << "the simulator logs each request";
        dialog.type(c.edit, c.value);
        dialog.press(&c.window == &forms::kAddressDialog ? "Button1" : "Button2");
        EXPECT_EQ(dialog.panel("StatusPanel"), c.message);
        EXPECT_EQ(requestsLogged(), before);
        cancel(dialog, "Button4");
    }

    // The connection dialog: its own checks come before anything is sent.
    const Case connecting[] = {
        {"&Připojení", forms::kConnectionDialog, "Edit2", "", std::string(text::kInvalidIp)},
        // Digits and dots that are no address: refused, never looked up.
        {"&Připojení", forms::kConnectionDialog, "Edit2", "127.0.0.999", std::string(text::kInvalidIp)},
        {"&Připojení", forms::kConnectionDialog, "Edit3", "65536", std::string(text::kInvalidPort)},
        {"&Připojení", forms::kConnectionDialog, "Edit3", "port", std::string(text::kInvalidPort)},
        {"&Připojení", forms::kConnectionDialog, "Edit4", "-1", std::string(text::kInvalidTimeout)},
    };
    for (const Case &c : connecting) {
        SCOPED_TRACE(std::string(c.edit) + "=\"" + c.value + "\"");
        const Window dialog = open(c.menu, c.window);
        ASSERT_TRUE(dialog.exists());
        EXPECT_EQ(dialog.selection("ComboBox2"), kLan) << "the record's interface";
        const size_t before = requestsLogged();
        dialog.type(c.edit, c.value);
        dialog.press("Button1");
        EXPECT_EQ(dialog.text("Panel1"), c.message);
        EXPECT_EQ(requestsLogged(), before);
        cancel(dialog, "Button2");
    }
}

// The screenshots of docs/, into the test's folder: each window after use.
TEST_F(W_KX4860, ScreenshotsOfEveryWindow)
{
    Window dialog = connect(port("SHOTS"), 1);
    ASSERT_TRUE(dialog.exists());
    ASSERT_EQ(dialog.text("Panel1"), kConnected);
    shoot(dialog, "connection-dialog-windows.png", false);
    cancel(dialog, "Button2");
    const std::string module = std::string(text::kModuleIs) + kIdentification;
    EXPECT_EQ(program->main().panelOnceItIs("Panel0", module), module);
    shoot(program->main(), "main-window-windows.png");

    dialog = open("Adresa, rychlost", forms::kAddressDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button2");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    shoot(dialog, "address-dialog-windows.png");
    cancel(dialog, "Button4");

    dialog = open("Síťové parametry", forms::kNetworkDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.press("Button1");
    EXPECT_EQ(dialog.panel("StatusPanel"), text::kRead);
    shoot(dialog, "network-dialog-windows.png");
    cancel(dialog, "Button4");
}

// A log-off or shut-down with the program open keeps the settings: asked
// whether the session may end, it agrees with nothing running; a cancelled
// end changes nothing; the end saves them and closes the program.
TEST_F(W_KX4860, TheEndOfTheSessionSavesTheSettings)
{
    const HWND main = program->main().handle();
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer));
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer));
    EXPECT_TRUE(IsWindow(main)) << "the end was cancelled: the program goes on";
    EXPECT_EQ(program->settings(), "");
    SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kAnswerMs, &answer);
    EXPECT_EQ(program->waitForEnd(), 0u);
    EXPECT_NE(program->settings().find("[P"), std::string::npos) << "the settings written";
}

} // namespace
