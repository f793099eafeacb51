// The main window's menu Nástroje: the windows it opens, the backup it
// runs itself, and its commands disabled while a sequence runs anywhere.
#include "../support/FileSizeLimit.h"
#include "../support/SettingsFile.h"
#include "BackupFile.h"
#include "FormFixture.h"
#include "Hlavni.h"
#include "NastavAdr.h"
#include "RecordingDialogs.h"
#include "ScriptedAsk.h"
#include "SitoveParam.h"
#include "Texts.h"
#include "Trace.h"

#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using forms::Dialog;
using forms::TForm1;
using Strings = std::vector<std::string>;

size_t entries(const fs::path &folder)
{
    return size_t(std::distance(fs::directory_iterator(folder), {}));
}

class ToolsMenu : public ::testing::Test {
protected:
    // The window is already built as a member, so only its collaborators are attached here. The
    // preset file means that a test which doesn't set ask.file accepts the save dialog with this
    // path.
    void SetUp() override
    {
        form.attachDialogs(&dialogs);
        form.attachAsk(&ask);
        ask.file = folder.file("záloha konfigurace.json");
    }
    // A test may have closed the window, after which data() is null, so the pointer is checked
    // before the flag. Clearing connected after DriverDone keeps the record from claiming a handle
    // that is already released.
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
        // DriverInit fills the record's own handle, and connected is set only after it succeeded.
        // A failing ASSERT_EQ leaves just this helper, so the flag stays false, TearDown skips
        // DriverDone and the calling test goes on.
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
    // True needs every item of kToolsItems enabled; one disabled item is enough for false. A false
    // during a sequence therefore shows that at least one is disabled, not that all are.
    bool toolsEnabled() const
    {
        for (const std::string_view item : forms::kToolsItems) {
            if (!form.menuState(item).enabled)
                return false;
        }
        return true;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: view holds a reference to form and must go before it, while the dialogs and answers
    // attached to form must outlive it. The folder is removed only after the window is gone.
    SettingsFile settings;
    TempFolder folder;
    ScriptedAsk ask;
    RecordingDialogs dialogs;
    TForm1 form;
    RecordingView view{form};
};

TEST_F(ToolsMenu, TheMenuAfterTheOthersAndTheWindowsItOpens)
{
    // A negative parent marks an entry of the menu bar; other items hold the index of their parent
    // in the same list. The comparison covers the order too, so Nás&troje has to come last.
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
    // A second window on the same record, as when a dialog is open over the main one. What its
    // sequence marks in the record is what the main window has to notice.
    forms::TForm12 address(&data);
    RecordingView addressView(address);
    std::vector<bool> enabledDuring;
    // Runs at each pause of the address window's read. Besides looking at the menu it chooses two
    // items outright, because a disabled item alone doesn't prove that the handler behind it
    // refuses.
    addressView.onPause = [&] {
        enabledDuring.push_back(toolsEnabled());
        form.chosen("HledatModuly1");
        form.chosen("ZalohovatKonfiguraci1");
    };
    address.opened();
    address.pressed("Button2"); // Přečíst
    // Without a pause the count below would be 0 as well and the test would pass without having
    // looked at anything.
    ASSERT_FALSE(enabledDuring.empty());
    EXPECT_EQ(std::count(enabledDuring.begin(), enabledDuring.end(), true), 0);
    EXPECT_TRUE(toolsEnabled()) << "enabled again afterwards";
    // Neither the dialog nor the backup's file question may appear, although both items were
    // chosen at each pause.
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
    // Calls closing() for real, in the middle of the sequence. If it ever agreed, the record would
    // be gone while the sequence still uses it; the two menu states are read after it in the same
    // list, which is evaluated from left to right.
    const auto look = [&] {
        during.push_back({form.closing(), form.menuState("Pipojen1").enabled, form.menuState("Nastaven1").enabled});
    };
    // The pause comes from whichever window runs the sequence, so both get the same callback: the
    // main window for its own backup, the address window for its read.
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
        // The expected list takes its length from what was seen, so the number of pauses is free
        // but each one must show all three as refused.
        EXPECT_EQ(during, std::vector<Seen>(during.size(), Seen{false, false, false}));
        EXPECT_NE(form.data(), nullptr) << "the record stays";
        EXPECT_TRUE(form.menuState("Pipojen1").enabled);
        EXPECT_TRUE(form.menuState("Nastaven1").enabled);
    }
    // Has to come last, since a close that succeeds releases the record and data() is null from
    // then on.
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
    // Exactly two entries: the save dialog and the closing message. A further question or warning
    // in between would fail here, before the texts are compared.
    ASSERT_EQ(ask.asked.size(), 2u);
    EXPECT_EQ(ask.asked[0], "save Uložit zálohu konfigurace *.json zaloha-konfigurace.json");
    // One of the two blanks before v.2.01 belongs to the type name, which is \"KX-4860 \" with its
    // trailing blank, as the backup read below confirms.
    EXPECT_EQ(ask.asked[1], "i " + forms::text::backupSaved("KX-4860  v.2.01", *ask.file));
    kx::Backup backup;
    ASSERT_EQ(kx::parseBackup(TempFolder::read(*ask.file), backup), "");
    EXPECT_EQ(backup.typeName, "KX-4860 ");
    EXPECT_EQ(backup.version, "2.01");
    // RTLD_NOLOAD gives a handle only if the library is loaded already, so this reaches the same
    // module the driver talked to and not a fresh copy with default registers.
    void *library = dlopen(fakePath("QUSB4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const sim::Module &module = *reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))();
    // Drops only the reference taken by dlopen above. The open connection still holds the library,
    // so the module reference stays valid until TearDown.
    dlclose(library);
    EXPECT_EQ(backup.fields.has, kx::allFields().has) << "every field";
    for (const uint8_t r : kx::readOrder(kx::allFields()))
        EXPECT_EQ(kx::registerByte(backup.fields.values, r), module.registerValue(r)) << "register " << int(r);
    // The 17 agrees with one request for each register byte of the fields: 12 for the three IP
    // addresses, 2 for the port and one each for address, rate and time-out. A repeated or extra
    // request would change the total.
    EXPECT_EQ(sent(), 3 + 17);
    ASSERT_FALSE(enabledDuring.empty());
    EXPECT_EQ(std::count(enabledDuring.begin(), enabledDuring.end(), true), 0);
    EXPECT_TRUE(toolsEnabled());
    EXPECT_EQ(form.state("Panel3").text, "");
}

// A module holding a UDP time-out and port of 0 backs up as it is, and the
// network dialog opened next starts from what the backup read.
TEST_F(ToolsMenu, ABackupIsWhatTheNextDialogStartsFrom)
{
    connect();
    void *library = dlopen(fakePath("QUSB4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    sim::Module &module = *reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))();
    dlclose(library);
    // The first byte of the IP address is set along with the zeros, so that the dialog has a
    // recognisable value to show: 10 must turn up in Edit1.
    const std::array<std::pair<uint8_t, uint8_t>, 4> held = {
        {{kx4860::reg::kTimeout, 0}, {kx4860::reg::kPortLow, 0}, {kx4860::reg::kPortHigh, 0}, {kx4860::reg::kIp, 10}}};
    // The module lives in the loaded library and not in this test, so the old register values are
    // kept here and put back at the end; otherwise a later test could find the zeros.
    std::vector<uint8_t> before;
    for (const auto &[r, value] : held) {
        before.push_back(module.registerValue(r));
        module.setRegister(r, value);
    }
    form.chosen("ZalohovatKonfiguraci1");
    // rfind with position 0 tests for a prefix. ScriptedAsk puts \"i \" before information and \"!
    // \" before a warning, so this says the backup succeeded despite the zeros.
    ASSERT_EQ(ask.asked.back().rfind("i ", 0), 0u) << ask.asked.back();
    kx::Backup backup;
    EXPECT_EQ(kx::parseBackup(TempFolder::read(*ask.file), backup), "");
    EXPECT_EQ(backup.fields.values.udpTimeout, 0);
    EXPECT_EQ(backup.fields.values.udpPort, 0);
    EXPECT_EQ(form.data()->module, backup.fields.values) << "the record holds what was read";

    // Built on the same record after the backup, with no read of its own asked for here, so the
    // fields it shows on opening can be compared with what the backup stored.
    forms::TForm5 network(form.data());
    RecordingView networkView(network);
    network.opened();
    EXPECT_EQ(network.state("Edit1").text, "10");
    EXPECT_EQ(network.state("Edit13").text, "0");
    EXPECT_EQ(network.state("Edit14").text, "0");
    for (size_t i = 0; i < held.size(); ++i)
        module.setRegister(held[i].first, before[i]);
}

TEST_F(ToolsMenu, WhatEndsABackupEarly)
{
    TempFolder::write(folder.file("soubor.txt"), "a file, not a folder\n");
    TempFolder::write(folder.file("jen ke čtení.json"), "keep me\n");
    fs::permissions(folder.file("jen ke čtení.json"), fs::perms::owner_read | fs::perms::group_read);
    // A place that cannot take the backup is known before the module is asked.
    const struct {
        const char *name;
        bool connected;
        bool chosen; // a file in the dialog
        std::string file;
        std::string message; // the last thing said, empty for nothing
        // Requests sent during this case alone. It is 0 throughout, since each of these reasons
        // must be found before the first request.
        int sent;
    } cases[] = {
        {"no connection", false, true, "záloha.json", "! Připojení k modulu není inicializováno.", 0},
        {"the dialog cancelled", true, false, "", "", 0},
        {"a folder that is not there", true, true, "none/záloha.json", "! Soubor %s nelze uložit.", 0},
        {"a path inside a file", true, true, "soubor.txt/záloha.json", "! Soubor %s nelze uložit.", 0},
        {"a read-only file", true, true, "jen ke čtení.json", "! Soubor %s nelze uložit.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Connects once, at the first case that needs it, and later cases reuse the connection.
        // The case without one comes first, so clearing the flag there leaves no open handle
        // behind.
        if (c.connected && !form.data()->connected)
            connect();
        if (!c.connected)
            form.data()->connected = false;
        ask.asked.clear();
        const int before = sent();
        // The names are relative to the test's folder; nullopt makes ScriptedAsk answer as a
        // cancelled dialog, which differs from an empty path.
        ask.file = c.chosen ? std::optional(folder.file(c.file)) : std::nullopt;
        form.chosen("ZalohovatKonfiguraci1");
        std::string expected = c.message;
        // The message table can't know the folder's random name, so %s stands for the full path.
        // It is replaced only where present: the missing connection's message has none.
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, *ask.file);
        // When the last entry is the save dialog itself, nothing was said after it, and that
        // counts as empty, just like no entry at all. Otherwise the last entry is the message to
        // compare.
        EXPECT_EQ(ask.asked.empty() ? "" : ask.asked.back().rfind("save", 0) == 0 ? "" : ask.asked.back(), expected);
        EXPECT_EQ(sent() - before, c.sent);
    }
    EXPECT_EQ(TempFolder::read(folder.file("jen ke čtení.json")), "keep me\n");
    EXPECT_EQ(TempFolder::read(folder.file("soubor.txt")), "a file, not a folder\n");
    // The two are the files written at the top. The count would show a missing folder created on
    // the way or a temporary file left by a refused backup.
    EXPECT_EQ(entries(folder.path), 2u) << "nothing made, nothing left behind";
}

// The file goes where the tool's backup goes: a link's target replaced and
// the link kept, a named pipe written into.
TEST_F(ToolsMenu, ABackupThroughALinkOrIntoAPipe)
{
    connect();
    TempFolder::write(folder.file("skutečná.json"), "older\n");
    // The target is a bare name, so it is resolved from the link's own folder and not from the
    // working directory.
    fs::create_symlink("skutečná.json", folder.path / "odkaz.json");
    ask.file = folder.file("odkaz.json");
    form.chosen("ZalohovatKonfiguraci1");
    EXPECT_EQ(ask.asked.back(), "i " + forms::text::backupSaved("KX-4860  v.2.01", *ask.file));
    EXPECT_TRUE(fs::is_symlink(folder.path / "odkaz.json"));
    kx::Backup backup;
    EXPECT_EQ(kx::parseBackup(TempFolder::read(folder.file("skutečná.json")), backup), "");

    // The reader there first, its end open without waiting for a writer;
    // the backup fits in the pipe's buffer.
    const fs::path pipe = folder.path / "roura";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Reader and writer share one thread. A blocking open of a pipe for reading would wait for a
    // writer that can only come later, and the test would hang; O_NONBLOCK returns at once.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ask.file = pipe.string();
    form.chosen("ZalohovatKonfiguraci1");
    std::string received;
    char buffer[4096];
    // Ends at 0, when the pipe is empty and the writer has closed, and at -1, when it is empty
    // with a writer still there. Neither case can block.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, size_t(n));
    ::close(reader);
    EXPECT_EQ(kx::parseBackup(received, backup), "") << received;
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    // The real file, the link and the pipe.
    EXPECT_EQ(entries(folder.path), 3u) << "no temporary file left";
}

// A disk that takes only part of the backup (a file size limit here, a full
// disk alike): it is said, and the old backup stays whole.
TEST_F(ToolsMenu, ABackupCutShortLeavesTheOldFileWhole)
{
    connect();
    // A complete backup first, only to learn its size. The sizes below follow from it: for 240
    // bytes the old file would be 60 and the limit 120, so the old content fits under the limit
    // while a new backup can't.
    form.chosen("ZalohovatKonfiguraci1");
    const size_t whole = TempFolder::read(*ask.file).size();
    ASSERT_GT(whole, 100u);
    const std::string old(whole / 4, 'o');
    TempFolder::write(*ask.file, old);
    const std::string failed = "! " + forms::text::backupWriteFailed(*ask.file);
    // The result comes back as a code, 0 only if the run asked for a file and then reported the
    // failure, with nothing else said. The file itself is checked afterwards, without the limit.
    const LimitedRun run = runWithFileSizeLimit(whole / 2, [&] {
        ask.asked.clear();
        form.chosen("ZalohovatKonfiguraci1");
        return ask.asked.size() == 2 && ask.asked.back() == failed ? 0 : 1;
    });
    EXPECT_EQ(run.code, 0) << "the window says the backup cannot be saved";
    EXPECT_EQ(TempFolder::read(*ask.file), old);
    EXPECT_EQ(entries(folder.path), 1u) << "no temporary file left";
}

TEST_F(ToolsMenu, TheTraceIsSwitchedOnIntoTheFileChosenAndOffAgain)
{
    connect();
    const std::string trace = folder.file("záznam.txt");
    TempFolder::write(folder.file("jen ke čtení.txt"), "keep me\n");
    fs::permissions(folder.file("jen ke čtení.txt"), fs::perms::owner_read | fs::perms::group_read);
    // The order matters: the cases that leave the trace off come first, and the one that switches
    // it on is last, so tracing is still running for the backup after the loop.
    const struct {
        const char *name;
        std::optional<std::string> file;
        bool on;
        std::string said; // the last thing said, empty for nothing
    } cases[] = {
        {"the dialog cancelled", std::nullopt, false, ""},
        {"a folder that is not there", folder.file("none/x.txt"), false,
         "! " + forms::text::traceFailed(folder.file("none/x.txt"))},
        {"a read-only file", folder.file("jen ke čtení.txt"), false,
         "! " + forms::text::traceFailed(folder.file("jen ke čtení.txt"))},
        {"on", trace, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ask.asked.clear();
        ask.file = c.file;
        form.chosen("ZaznamKomunikace1");
        EXPECT_EQ(kx::tracing(), c.on);
        EXPECT_EQ(form.menuState("ZaznamKomunikace1").checked, c.on);
        // Each case asks for a file first, so the list is never empty here. If the dialog is still
        // the last entry, no message followed it.
        EXPECT_EQ(ask.asked.back().rfind("save", 0) == 0 ? "" : ask.asked.back(), c.said);
    }
    // The backup gets a file of its own, so it doesn't overwrite the trace that is recording it.
    ask.file = folder.file("záloha.json");
    form.chosen("ZalohovatKonfiguraci1");
    form.chosen("ZaznamKomunikace1");
    EXPECT_FALSE(kx::tracing()) << "the second choice ends it";
    EXPECT_FALSE(form.menuState("ZaznamKomunikace1").checked);
    // Read only after the trace has been switched off, when its file is complete.
    const std::string text = TempFolder::read(trace);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 + 17) << "a header, then the backup's transactions";
    EXPECT_EQ(text.rfind("# W_KX4860 ", 0), 0u) << text;
    // The 1 after the slash is the module address that connect() put into the record.
    EXPECT_NE(text.find("USB-4860/1"), std::string::npos) << "the connection in the header";
    EXPECT_EQ(TempFolder::read(folder.file("jen ke čtení.txt")), "keep me\n");
}

// The header names the connection open; with none, the interface alone:
// the record's host may never be reached.
TEST_F(ToolsMenu, TheTraceHeaderNamesOnlyAnOpenConnection)
{
    kx::TData &data = *form.data();
    data.converter.ip = "127.0.0.9";
    data.converter.port = 5001;
    data.moduleAddress = 1;
    // The case without a connection has to come first, because nothing in the loop closes the
    // connection or clears the flag once the second case has set it.
    const struct {
        bool connected;
        std::string named;
    } cases[] = {{false, "KX-4860"}, {true, "KX-4860 127.0.0.9:5001/1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        data.interfaceType = kx::kLanConverter;
        if (c.connected) {
            ASSERT_EQ(kx::DriverInit(data.interfaceType, data.driverHandle, kx::InitBlock{}), 0);
            data.connected = true;
        }
        // Both cases trace into the same path. The first line must carry the second case's name
        // the second time, so a new trace has to replace the old content and not add to it.
        ask.file = folder.file("záznam.txt");
        form.chosen("ZaznamKomunikace1");
        ASSERT_TRUE(kx::tracing());
        form.chosen("ZaznamKomunikace1");
        const std::string text = TempFolder::read(*ask.file);
        const std::string header = text.substr(0, text.find('\n'));
        // regex_match must cover the whole header. With no connection, the date has to follow
        // straight after KX-4860 and its comma, so a host or address slipping in would fail.
        EXPECT_TRUE(std::regex_match(
            header, std::regex("# W_KX4860 [^,]+, " + c.named + R"(, \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
            << header;
    }
}

} // namespace
