// The main window's menu Nástroje: the windows it opens, the backup it
// runs itself, and its commands disabled while a sequence runs anywhere.
#include "../support/SettingsFile.h"
#include "BackupFile.h"
#include "FormFixture.h"
#include "Hlavni.h"
#include "NastavAdr.h"
#include "RecordingDialogs.h"
#include "ScriptedAsk.h"
#include "Texts.h"
#include "Trace.h"

namespace {

using forms::Dialog;
using forms::TForm1;
using Strings = std::vector<std::string>;

class ToolsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.attachDialogs(&dialogs);
        form.attachAsk(&ask);
        ask.file = folder.file("záloha konfigurace.json");
    }
    void TearDown() override
    {
        if (kx::TData *data = form.data(); data && data->connected) {
            kx::DriverDone(data->interfaceType, data->driverHandle);
            data->connected = false;
        }
        KxHandle none = 0;
        kx::DriverInit(6, none, kx::InitBlock{});
    }
    // The USB converter's stand-in, whose module answers at address 1.
    void connect()
    {
        kx::TData &data = *form.data();
        data.interfaceType = kx::kUsbConverter;
        data.moduleAddress = 1;
        ASSERT_EQ(kx::DriverInit(data.interfaceType, data.driverHandle, kx::InitBlock{}), 0);
        data.connected = true;
    }
    int sent() const
    {
        FakeState *state = fakeState("QUSB4860");
        return state ? state->sendCalls : 0;
    }
    bool toolsEnabled() const
    {
        for (const std::string_view item : forms::kToolsItems) {
            if (!form.menuState(item).enabled)
                return false;
        }
        return true;
    }

    SettingsFile settings;
    TempFolder folder;
    ScriptedAsk ask;
    RecordingDialogs dialogs;
    TForm1 form;
    RecordingView view{form};
};

TEST_F(ToolsMenu, TheMenuAfterTheOthersAndTheWindowsItOpens)
{
    std::vector<std::string_view> top;
    for (const forms::MenuItem &item : form.description().menu) {
        if (item.parent < 0)
            top.push_back(item.caption);
    }
    EXPECT_EQ(top, (std::vector<std::string_view>{"&Připojení", "&Nastavení", "&Konec", "Nás&troje"}));
    // Each item of Nástroje has a key of its own.
    std::vector<char32_t> keys;
    for (const forms::MenuItem &item : form.description().menu) {
        if (item.parent == int(form.menuIndexOf("Nastroje1")))
            keys.push_back(forms::accessKey(item.caption));
    }
    EXPECT_EQ(keys, (std::vector<char32_t>{'H', U'Z', 'O', 'K'}));
    form.chosen("HledatModuly1");
    form.chosen("ObnovitKonfiguraci1");
    EXPECT_EQ(dialogs.shown, (std::vector<Dialog>{Dialog::FindModules, Dialog::Restore}));
    EXPECT_TRUE(form.description().menu[form.menuIndexOf("ZaznamKomunikace1")].check);
}

TEST_F(ToolsMenu, ASequenceInADialogDisablesTheToolsAndTheMenuStartsNothing)
{
    connect();
    kx::TData &data = *form.data();
    forms::TForm12 address(&data);
    RecordingView addressView(address);
    std::vector<bool> enabledDuring;
    addressView.onPause = [&] {
        enabledDuring.push_back(toolsEnabled());
        form.chosen("HledatModuly1");
        form.chosen("ZalohovatKonfiguraci1");
    };
    address.opened();
    address.pressed("Button2"); // Přečíst
    ASSERT_FALSE(enabledDuring.empty());
    EXPECT_EQ(std::count(enabledDuring.begin(), enabledDuring.end(), true), 0);
    EXPECT_TRUE(toolsEnabled()) << "enabled again afterwards";
    EXPECT_EQ(dialogs.shown, std::vector<Dialog>{});
    EXPECT_EQ(ask.asked, Strings{});
}

// The record is the main window's: it stays while any window's sequence
// uses it, and the menus that would do nothing look so.
TEST_F(ToolsMenu, TheMainWindowStaysWhileASequenceRunsAnywhere)
{
    connect();
    forms::TForm12 address(form.data());
    RecordingView addressView(address);
    struct Seen {
        bool closes;
        bool connection;
        bool settings;
        bool operator==(const Seen &) const = default;
    };
    std::vector<Seen> during;
    const auto look = [&] {
        during.push_back({form.closing(), form.menuState("Pipojen1").enabled, form.menuState("Nastaven1").enabled});
    };
    view.onPause = look;
    addressView.onPause = look;
    const struct {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"its own backup", [&] { form.chosen("ZalohovatKonfiguraci1"); }},
        {"a dialog's read",
         [&] {
             address.opened();
             address.pressed("Button2");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        during.clear();
        c.run();
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during, std::vector<Seen>(during.size(), Seen{false, false, false}));
        EXPECT_NE(form.data(), nullptr) << "the record stays";
        EXPECT_TRUE(form.menuState("Pipojen1").enabled);
        EXPECT_TRUE(form.menuState("Nastaven1").enabled);
    }
    EXPECT_TRUE(form.closing()) << "once nothing runs";
    EXPECT_EQ(form.data(), nullptr);
}

TEST_F(ToolsMenu, ABackupIsTheFileTheToolWrites)
{
    connect();
    FakeState *state = fakeState("QUSB4860");
    ASSERT_NE(state, nullptr);
    std::vector<bool> enabledDuring;
    view.onPause = [&] { enabledDuring.push_back(toolsEnabled()); };
    form.chosen("ZalohovatKonfiguraci1");
    ASSERT_EQ(ask.asked.size(), 2u);
    EXPECT_EQ(ask.asked[0], "save Uložit zálohu konfigurace *.json zaloha-konfigurace.json");
    EXPECT_EQ(ask.asked[1], "i " + forms::text::backupSaved("KX-4860  v.2.01", *ask.file));
    kx::Backup backup;
    ASSERT_EQ(kx::parseBackup(TempFolder::read(*ask.file), backup), "");
    EXPECT_EQ(backup.typeName, "KX-4860 ");
    EXPECT_EQ(backup.version, "2.01");
    void *library = dlopen(fakePath("QUSB4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const sim::Module &module = *reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))();
    dlclose(library);
    EXPECT_EQ(backup.fields.has, kx::allFields().has) << "every field";
    for (const uint8_t r : kx::readOrder(kx::allFields()))
        EXPECT_EQ(kx::registerByte(backup.fields.values, r), module.registerValue(r)) << "register " << int(r);
    EXPECT_EQ(sent(), 3 + 17);
    ASSERT_FALSE(enabledDuring.empty());
    EXPECT_EQ(std::count(enabledDuring.begin(), enabledDuring.end(), true), 0);
    EXPECT_TRUE(toolsEnabled());
    EXPECT_EQ(form.state("Panel3").text, "");
}

TEST_F(ToolsMenu, WhatEndsABackupEarly)
{
    const struct {
        const char *name;
        bool connected;
        bool chosen; // a file in the dialog
        std::string folder;
        std::string message; // the last thing said, empty for nothing
        int sent;
    } cases[] = {
        {"no connection", false, true, "", "! Připojení k modulu není inicializováno.", 0},
        {"the dialog cancelled", true, false, "", "", 0},
        {"a folder that is not there", true, true, "none/", "! Soubor %s nelze uložit.", 3 + 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connected && !form.data()->connected)
            connect();
        if (!c.connected)
            form.data()->connected = false;
        ask.asked.clear();
        const int before = sent();
        ask.file = c.chosen ? std::optional(folder.file(c.folder + "záloha.json")) : std::nullopt;
        form.chosen("ZalohovatKonfiguraci1");
        std::string expected = c.message;
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, *ask.file);
        EXPECT_EQ(ask.asked.empty() ? "" : ask.asked.back().rfind("save", 0) == 0 ? "" : ask.asked.back(), expected);
        EXPECT_EQ(sent() - before, c.sent);
    }
}

TEST_F(ToolsMenu, TheTraceIsSwitchedOnIntoTheFileChosenAndOffAgain)
{
    connect();
    const std::string trace = folder.file("záznam.txt");
    const struct {
        const char *name;
        std::optional<std::string> file;
        bool on;
        std::string said; // the last thing said, empty for nothing
    } cases[] = {
        {"the dialog cancelled", std::nullopt, false, ""},
        {"a folder that is not there", folder.file("none/x.txt"), false,
         "! " + forms::text::traceFailed(folder.file("none/x.txt"))},
        {"on", trace, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ask.asked.clear();
        ask.file = c.file;
        form.chosen("ZaznamKomunikace1");
        EXPECT_EQ(kx::tracing(), c.on);
        EXPECT_EQ(form.menuState("ZaznamKomunikace1").checked, c.on);
        EXPECT_EQ(ask.asked.back().rfind("save", 0) == 0 ? "" : ask.asked.back(), c.said);
    }
    ask.file = folder.file("záloha.json");
    form.chosen("ZalohovatKonfiguraci1");
    form.chosen("ZaznamKomunikace1");
    EXPECT_FALSE(kx::tracing()) << "the second choice ends it";
    EXPECT_FALSE(form.menuState("ZaznamKomunikace1").checked);
    const std::string text = TempFolder::read(trace);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 + 17) << "a header, then the backup's transactions";
    EXPECT_EQ(text.rfind("# W_KX4860 ", 0), 0u) << text;
    EXPECT_NE(text.find("USB-4860/1"), std::string::npos) << "the connection in the header";
}

} // namespace
