// "Obnovit konfiguraci": a backup file in a folder of the test's own, the
// USB converter's stand-in module read and written, the user's answers
// scripted.
#include "BackupFile.h"
#include "FormFixture.h"
#include "ObnovitKonfiguraci.h"
#include "ScriptedAsk.h"
#include "SitoveParam.h"
#include "Texts.h"

#include <cstdlib>
#include <ctime>

namespace {

using forms::TObnovitKonfiguraci;
using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;
namespace reg = kx4860::reg;

// Each test starts with the module connected and a valid backup on disk that differs from held()
// in two fields. A test usually sets the module with moduleHolds(), adjusts values and calls
// writeBackup() again, then presses Button1 to open and compare and Button2 to write.
class RestoreForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        connect(kx::kUsbConverter);
        // Taken before the test changes any register, because TearDown puts exactly this back.
        before = moduleValues();
        // The path the scripted file dialog will answer with. Without a value it stands for a
        // cancelled dialog.
        ask.file = folder.file("záloha.json");
        // The backup: the module's defaults but for the address, the
        // gateway's last number and the UDP port.
        values = kx::TKonfigurace{};
        values.address = 1;
        values.gateway[3] = 200;
        // From 5000 (0x1388) to 6000 (0x1770) both bytes change. With the gateway's last number
        // that makes three registers in two fields, the counts the tests below expect.
        values.udpPort = 6000;
        writeBackup(std::string(sim::kTypeName));
    }
    // The stand-in's module serves the other tests too.
    void TearDown() override
    {
        moduleHolds(before);
        ConnectedRecord::TearDown();
    }
    // Saves values as they are at the moment of the call, to the path in ask.file, which must be
    // set. A test that changes values afterwards has to call this again. The time is 0, so the
    // backup is dated at the start of 1970.
    void writeBackup(const std::string &type)
    {
        kx::Identification id;
        id.typeName = type;
        id.version = "2.01";
        TempFolder::write(*ask.file, kx::backupFileText(kx::makeBackup(id, values, 0)));
    }
    void moduleHolds(const kx::TKonfigurace &held)
    {
        for (const uint8_t r : kx::readOrder(kx::allFields()))
            module().setRegister(r, kx::registerByte(held, r));
    }
    // The reverse of moduleHolds(), again without requests, so it can be called between two
    // readings of sent().
    kx::TKonfigurace moduleValues() const
    {
        kx::TKonfigurace held;
        for (const uint8_t r : kx::readOrder(kx::allFields()))
            kx::setRegisterByte(held, r, module().registerValue(r));
        return held;
    }
    // The module's defaults, at the address it answers to.
    static kx::TKonfigurace held()
    {
        kx::TKonfigurace values{};
        values.address = 1;
        return values;
    }
    const std::string &status() const { return form.state("StatusPanel").text; }
    int sent() const { return state() ? state()->sendCalls : 0; }
    Rows rows() const { return form.state("ListView1").rows; }

    TempFolder folder;
    ScriptedAsk ask;
    kx::TKonfigurace before;
    kx::TKonfigurace values;
    // Declared after the folder, the answers and the values it is tested with, so it is destroyed
    // before them; the view that watches it goes first of all.
    TObnovitKonfiguraci form{&data, &ask};
    RecordingView view{form};
};

// The 2 counts fields, not registers: the port's two bytes are one item to the user.
const std::string kWrite = "Zapsat do modulu rozdílné položky (2)?";
const std::string kOther = "Záloha je z modulu KX-9999, připojen je modul KX-4860. Přesto zapsat?";
const std::string kAgain(forms::text::kOtherTypeAgain);

// The columns are the field, what the module holds and what the backup holds.
const Rows kTwoDiffer = {{"Brána", "192.168.0.123", "192.168.0.200"}, {"UDP port", "5000", "6000"}};

TEST_F(RestoreForm, OpeningABackupShowsWhatDiffersAndWritesNothing)
{
    moduleHolds(held());
    form.pressed("Button1");
    EXPECT_EQ(ask.asked, Strings{"open Otevřít zálohu konfigurace *.json"});
    EXPECT_EQ(rows(), kTwoDiffer);
    EXPECT_EQ(status(), " Rozdílné položky: 2");
    // The expected time goes through the same conversion to local time, so the test passes in
    // whatever zone it runs. The conversion itself is checked in TheBackupsTimeIsLocal.
    EXPECT_EQ(form.state("Label2").text, "KX-4860 v.2.01, " + kx::localBackupTime("1970-01-01T00:00:00Z"));
    EXPECT_TRUE(form.state("Button2").enabled);
    EXPECT_EQ(sent(), 3 + 17) << "the identification, then each register once";
    EXPECT_EQ(moduleValues(), held());
}

// A backup saved again by a Windows editor as "Unicode" (UTF-16 with its
// mark, either byte order) or as UTF-8 with a mark opens as the tool reads it.
TEST_F(RestoreForm, ABackupSavedInAnotherEncodingOpens)
{
    const std::string json = TempFolder::read(*ask.file);
    // For ASCII text UTF-16 only adds a zero byte to each character: "A" becomes 41 00 in
    // little-endian order and 00 41 in big-endian, after the mark that tells the two apart.
    const auto utf16 = [&](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : json) // the backup is ASCII
            bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    // The cut file keeps eleven bytes: two of the mark, eight for four characters and one half of
    // a fifth. It comes last, when the table still shows the two rows of the case before, so the
    // empty table expected for it proves that a failed opening clears old rows.
    const struct {
        const char *name;
        std::string bytes;
        std::string status;
    } cases[] = {
        {"UTF-16LE", utf16(false), " Rozdílné položky: 2"},
        {"UTF-16BE", utf16(true), " Rozdílné položky: 2"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + json, " Rozdílné položky: 2"},
        {"UTF-16 cut inside a character", utf16(false).substr(0, 11), std::string(forms::text::kCannotOpen)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        moduleHolds(held());
        TempFolder::write(*ask.file, c.bytes);
        form.pressed("Button1");
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(rows(), c.status == std::string(forms::text::kCannotOpen) ? Rows{} : kTwoDiffer);
    }
}

// Up to three questions are asked in turn: whether to write a backup of another type, the same
// once more, and whether to write the differing items. A "no" ends the sequence without sending
// anything.
TEST_F(RestoreForm, WritesOnlyWhatDiffersOnceTheUserAgrees)
{
    // A refusal at either type question leaves the other-type message, while a refusal at the last
    // one brings back the count of differing items. The type is stored with a trailing space, yet
    // the question shows it without one.
    const struct {
        const char *name;
        std::string type;
        std::deque<bool> answers;
        size_t questions;
        std::string last; // question
        bool written;
        std::string message;
    } cases[] = {
        {"no", std::string(sim::kTypeName), {false}, 1, kWrite, false, " Rozdílné položky: 2"},
        {"yes", std::string(sim::kTypeName), {true}, 1, kWrite, true, " Zapsáno: Brána, UDP port."},
        {"other type, no", "KX-9999 ", {false}, 1, kOther, false, std::string(forms::text::kOtherType)},
        {"other type, yes then no", "KX-9999 ", {true, false}, 2, kAgain, false, std::string(forms::text::kOtherType)},
        {"other type, yes, yes, no", "KX-9999 ", {true, true, false}, 3, kWrite, false, " Rozdílné položky: 2"},
        {"other type, yes, yes, yes", "KX-9999 ", {true, true, true}, 3, kWrite, true, " Zapsáno: Brána, UDP port."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case answered with "yes" leaves the backup's values in the module, so each case has to
        // start by putting the old ones back.
        moduleHolds(held());
        writeBackup(c.type);
        form.pressed("Button1");
        ASSERT_EQ(rows(), kTwoDiffer);
        // Opening the file was recorded here as well. Without this the number of questions would
        // be one too high.
        ask.asked.clear();
        ask.answers = c.answers;
        // Taken after the opening, whose reads would otherwise be counted with the write. It hides
        // the fixture's member of the same name.
        const int before = sent();
        form.pressed("Button2");
        EXPECT_EQ(ask.asked.size(), c.questions);
        EXPECT_EQ(ask.asked.back(), "? " + c.last);
        EXPECT_EQ(status(), c.message);
        if (c.written) {
            // The whole configuration is compared, so a register changed by mistake outside the
            // two fields would show too.
            EXPECT_EQ(moduleValues(), values);
            EXPECT_EQ(sent() - before, 2 * 3) << "the three differing registers written and read back, no other";
            EXPECT_EQ(rows(), Rows{}) << "nothing left to write";
            EXPECT_FALSE(form.state("Button2").enabled);
        } else {
            EXPECT_EQ(moduleValues(), held());
            EXPECT_EQ(sent(), before);
            EXPECT_EQ(rows(), kTwoDiffer);
        }
    }
}

// The test does not assume which registers are written by a given pause. It looks at what the
// module holds afterwards and works out from that what the status and the table must say.
TEST_F(RestoreForm, ZastavitDuringTheWriteLeavesEachWrittenRegisterReadBack)
{
    for (const int stopAt : {1, 2}) {
        SCOPED_TRACE(stopAt);
        moduleHolds(held());
        form.pressed("Button1");
        ask.answers = {true};
        int pauses = 0;
        // The stop is pressed from inside the write, at its first pause and then at its second.
        view.onPause = [&] {
            if (++pauses == stopAt)
                form.pressed("Button3");
        };
        form.pressed("Button2");
        // The hook refers to variables of this pass of the loop, so it must not stay for the next
        // one, where opening the file or writing would call it again.
        view.onPause = nullptr;
        const std::string &said = status();
        ASSERT_EQ(said.rfind(" Zápis zastaven. Zapsáno: ", 0), 0u) << said;
        const kx::TKonfigurace now = moduleValues();
        const bool gateway = now.gateway[3] == 200;
        EXPECT_EQ(said.find("Brána") != std::string::npos, gateway) << said;
        const bool portWhole = now.udpPort == 6000;
        // Neither the old port nor the new one means that a single byte was written: 0x1770 over
        // 0x1388 gives 4976 with only the low byte and 6024 with only the high one. The status
        // then marks the port as a part.
        const bool portPart = !portWhole && now.udpPort != 5000;
        EXPECT_EQ(said.find("UDP port (část)") != std::string::npos, portPart) << said;
        EXPECT_EQ(said.find("UDP port.") != std::string::npos, portWhole) << said;
        // The last request a read-back of the last write, if there was one.
        const FakeState &fake = *state();
        // A new gateway number proves that at least one write took place, so the last two requests
        // can be looked at as a pair. The log is indexed round 512 entries: after 513 requests the
        // last is at index 0.
        if (gateway) {
            const auto &last = fake.log[(fake.sendCalls - 1) % 512];
            const auto &write = fake.log[(fake.sendCalls - 2) % 512];
            EXPECT_EQ(write[1], kx4860::cmd::kWriteRegister);
            EXPECT_EQ(last[1], kx4860::cmd::kReadRegister);
            EXPECT_EQ(last[3], write[3]) << "the same register";
        }
        // A port written by half still counts as one row, since it still differs from the backup.
        EXPECT_EQ(rows().size(), size_t(!gateway) + size_t(!portWhole)) << "what is left to write";
    }
}

// The backup's time in the zone the program runs in.
TEST_F(RestoreForm, TheBackupsTimeIsLocal)
{
    const char *zone = std::getenv("TZ");
    // Copied, because the pointer from getenv need not stay valid once setenv changes the
    // variable.
    const std::string before = zone ? zone : "";
    // The backup's time is 0, midnight UTC on 1 January 1970. In TZ the sign is the reverse of the
    // usual one: CET-1 is an hour ahead of UTC and gives 01:00, as January has no summer time, and
    // EST5 is five hours behind and falls in the year before.
    const struct {
        const char *zone;
        std::string caption;
    } cases[] = {
        {"UTC0", "KX-4860 v.2.01, 01.01.1970 00:00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "KX-4860 v.2.01, 01.01.1970 01:00:00"},
        {"EST5", "KX-4860 v.2.01, 31.12.1969 19:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // The caption is made when a backup is opened, so the file has to be opened again for each
        // zone.
        form.pressed("Button1");
        EXPECT_EQ(form.state("Label2").text, c.caption);
    }
    // The zone belongs to the whole process and would reach later tests. A variable that was not
    // set is removed again, which is not the same as leaving it empty.
    if (zone)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// The other side of the record: the network dialog opened after a restore
// shows what the module holds, and a change of one box writes back nothing
// stale.
TEST_F(RestoreForm, TheNetworkDialogStartsFromWhatTheRestoreLeft)
{
    moduleHolds(held());
    // A second window on the same record, as in the program: the two dialogs learn of each other's
    // changes only through data.
    forms::TForm5 network(&data);
    RecordingView networkView(network);
    network.opened();
    network.edited("Edit14", "20");
    network.pressed("Button2"); // Zapsat
    // The module and, after Ok, the record must both hold 20, or the restore below would have no
    // time-out to put back and the test would prove nothing.
    ASSERT_EQ(module().registerValue(reg::kTimeout), 20);
    network.pressed("Button3"); // Ok
    ASSERT_EQ(data.module.udpTimeout, 20);

    values.udpTimeout = 10;
    writeBackup(std::string(sim::kTypeName));
    form.pressed("Button1");
    ask.answers = {true};
    form.pressed("Button2");
    // Three items now: the gateway and the port of the usual backup, and the time-out, where the
    // module's 20 differs from the backup's 10.
    ASSERT_EQ(status(), " Zapsáno: Brána, UDP port, UDP timeout.");
    EXPECT_EQ(data.module, values) << "the record holds what the module holds";

    forms::TForm5 again(&data);
    RecordingView againView(again);
    again.opened();
    EXPECT_EQ(again.state("Edit12").text, "200");
    EXPECT_EQ(again.state("Edit13").text, "6000");
    EXPECT_EQ(again.state("Edit14").text, "10");
    // This dialog writes all its registers and not just the changed box. Had the record kept the
    // values from before the restore, this write would put back the time-out 20 and the gateway
    // number 123.
    again.edited("Edit13", "6001");
    again.pressed("Button2");
    EXPECT_EQ(again.state("StatusPanel").text, " Konfigurace zapsána.");
    kx::TKonfigurace expected = values;
    expected.udpPort = 6001;
    EXPECT_EQ(moduleValues(), expected) << "the time-out stays 10, the gateway 200";
}

// A write that fails half-way: the table and the record show what the
// module holds now, and the status names the register.
TEST_F(RestoreForm, AFailedWriteShowsWhatTheModuleNowHolds)
{
    const struct {
        const char *name;
        std::function<void(sim::Faults &)> fault;
        std::string message;
        std::string ipNow;
        uint8_t recordSecond; // the record's second IP number afterwards
    } cases[] = {
        {"read back differs", [](sim::Faults &f) { f.ignoreWritesTo = reg::kIp + 1; },
         " Registr 1: Chyba zápisu dat, přečteno 168 místo 0. Zapsáno: IP adresa (část).", "10.168.0.99", 168},
        {"no reply", [](sim::Faults &f) { f.failAt = reg::kIp + 1; }, "", "10.168.0.99", 168},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        moduleHolds(held());
        values = held();
        values.ip = {10, 0, 7, 99};
        writeBackup(std::string(sim::kTypeName));
        // The case before left its partly written address in the record. With the defaults back,
        // the 10 found there below can only come from this case's write.
        data.module = kx::TKonfigurace{};
        form.pressed("Button1");
        ASSERT_EQ(rows(), (Rows{{"IP adresa", "192.168.0.99", "10.0.7.99"}}));
        // Set only after the opening has read every register, because a fault in place earlier
        // could stop that read and there would be nothing to write.
        c.fault(module().faults);
        ask.answers = {true};
        form.pressed("Button2");
        // Cleared at once, as the module serves the next case too, which starts with a complete
        // read.
        module().faults = {};
        if (!c.message.empty())
            EXPECT_EQ(status(), c.message);
        else
            EXPECT_EQ(status().rfind(" Registr 1: ", 0), 0u) << status();
        EXPECT_NE(status().find(" Zapsáno: IP adresa (část)."), std::string::npos) << status();
        EXPECT_EQ(rows(), (Rows{{"IP adresa", c.ipNow, "10.0.7.99"}}));
        EXPECT_EQ(kx::valueText(kx::Field::Ip, moduleValues()), "10.168.0.99");
        // The record follows what the module really holds: the 10 that was written, the old second
        // number, and the third still 0.
        EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{10, c.recordSecond, 0, 99}));
        EXPECT_TRUE(form.state("Button2").enabled) << "the rest can be written again";
    }
}

// A backup records what the module held; a restore writes only what set
// takes, and names the value it will not write.
TEST_F(RestoreForm, ValuesABackupMayHoldButARestoreDoesNotWrite)
{
    // A zero is a value that a backup can record, and the message repeats it. For a value the
    // field cannot hold, or one of the wrong kind, only the range is given. The port starts at 1
    // here, although the network dialog accepts 0.
    const struct {
        const char *name;
        std::string key;
        std::string value;
        std::string message;
    } cases[] = {
        {"time-out 0", "udp-timeout", "0", " Zálohu nelze obnovit: UDP timeout 0 mimo rozsah 1-255."},
        {"port 0", "udp-port", "0", " Zálohu nelze obnovit: UDP port 0 mimo rozsah 1-65535."},
        {"time-out 256", "udp-timeout", "256", " Zálohu nelze obnovit: UDP timeout mimo rozsah 1-255."},
        {"port as text", "udp-port", "\"6000\"", " Zálohu nelze obnovit: UDP port mimo rozsah 1-65535."},
        {"address 300", "address", "300", " Zálohu nelze obnovit: Adresa modulu mimo rozsah 0-255."},
        {"baud 9601", "baud", "9601", " Zálohu nelze obnovit: Komunikační rychlost mimo rozsah 600Bd-115200Bd."},
        {"ip", "ip", "\"10.0.0.256\"", " Zálohu nelze obnovit: IP adresa mimo rozsah 0-255."},
    };
    moduleHolds(held());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A whole new file for each case, so that only one value in it is wrong.
        writeBackup(std::string(sim::kTypeName));
        std::string text = TempFolder::read(*ask.file);
        // Swaps one value in the finished text, from behind the key to the next comma or line end:
        // "udp-port": 6000 becomes "udp-port": 0. The key must be spelled and spaced just as the
        // backup writer does it.
        const std::string key = "\"" + c.key + "\": ";
        const size_t at = text.find(key) + key.size();
        text.replace(at, text.find_first_of(",\n", at) - at, c.value);
        TempFolder::write(*ask.file, text);
        const int before = sent();
        form.pressed("Button1");
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(sent(), before) << "nothing asked of the module";
        EXPECT_EQ(rows(), Rows{});
        EXPECT_FALSE(form.state("Button2").enabled);
        EXPECT_EQ(moduleValues(), held());
    }
}

TEST_F(RestoreForm, WhatCannotBeRestored)
{
    // The order matters. From the second case on the path is none.json, which does not exist at
    // first and is created by the cases that follow. The last file is 2 MiB of spaces (2 << 20
    // bytes) and is refused as one that cannot be opened, not as an unreadable backup.
    const struct {
        const char *name;
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {"no connection", [this] { data.connected = false; }, std::string(forms::text::kNotConnected)},
        {"no file", [this] { ask.file = folder.file("none.json"); }, std::string(forms::text::kCannotOpen)},
        {"not a backup", [this] { TempFolder::write(*ask.file, "{\"format\": 2}"); },
         std::string(forms::text::kUnreadableBackup)},
        {"not JSON", [this] { TempFolder::write(*ask.file, "KX-4860"); }, std::string(forms::text::kUnreadableBackup)},
        {"too large", [this] { TempFolder::write(*ask.file, std::string(2 << 20, ' ')); },
         std::string(forms::text::kCannotOpen)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        form.pressed("Button1");
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(rows(), Rows{});
        EXPECT_FALSE(form.state("Button2").enabled);
        EXPECT_EQ(sent(), 0);
        // Undoes the first case, so that the later ones fail because of their file and not for
        // want of a connection.
        data.connected = true;
    }
    // The dialog cancelled: nothing happens at all.
    ask.file.reset();
    ask.asked.clear();
    // The refusals above left their own events here. After a cancelled dialog the list must stay
    // empty, so not even the status is painted again.
    view.events.clear();
    form.pressed("Button1");
    EXPECT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(view.events, Strings{});
}

// A module may hold a baud-rate index the table does not name: the table
// shows the index in the window's words, and the write puts the backup's
// rate in its place.
TEST_F(RestoreForm, ARateTheTableDoesNotNameShowsItsIndex)
{
    for (const uint8_t index : {uint8_t(9), uint8_t(255)}) {
        // As an int, because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(index));
        kx::TKonfigurace odd = held();
        odd.baudIndex = index;
        moduleHolds(odd);
        // Everything but the rate is equal to what the module holds, so the table has exactly one
        // row and the write only one thing to change.
        values = held();
        writeBackup(std::string(sim::kTypeName));
        form.pressed("Button1");
        ASSERT_EQ(rows(), (Rows{{"Komunikační rychlost", "neznámá (index " + std::to_string(index) + ")", "9600"}}));
        ask.answers = {true};
        form.pressed("Button2");
        // The table is empty because the rate now has the backup's index, which the full
        // comparison below confirms.
        EXPECT_EQ(rows(), Rows{});
        EXPECT_EQ(moduleValues(), held());
    }
}

} // namespace
