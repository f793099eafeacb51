// The address and baud rate dialog's logic against the USB converter's
// stand-in, whose software module keeps the registers.
#include "FormFixture.h"
#include "NastavAdr.h"

namespace {

using forms::TForm12;
using Strings = std::vector<std::string>;

// Opens the dialog on the fixture's record before each test but connects nothing; tests that need
// the module call connect() themselves. The form edits a working copy of data.module, and the view
// records what it paints, pauses and closes.
class AddressForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        form.opened();
    }
    const std::string &status() const { return form.state("StatusPanel").text; }
    int sent() const { return state() ? state()->sendCalls : 0; }

    // Declared before the view, which is built on a reference to it.
    TForm12 form{&data};
    RecordingView view{form};
};

TEST_F(AddressForm, OpeningShowsTheRecordsConfigurationNotTheConnections)
{
    // These two belong to the open connection. The dialog must show data.module instead, whose
    // address is 1 and whose rate index is 4.
    data.moduleAddress = 7;
    data.baudRate = 57600;
    form.opened();
    EXPECT_EQ(form.state("Edit1").text, "1");
    EXPECT_EQ(form.state("ComboBox1").index, 4);
    EXPECT_EQ(form.state("ComboBox1").items.at(4), "9600 Bd");
    EXPECT_EQ(status(), " ");
}

TEST_F(AddressForm, TheWindowsValuesAreCheckedBeforeAnythingIsSent)
{
    connect(kx::kUsbConverter);
    const std::string address = " Adresa modulu musí být v rozsahu 0-255.";
    const std::string baud = " Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.";
    // Rate indexes run from 0 to 8, so -1 and 9 fall just outside. In the last case both inputs
    // are wrong, and the address message shows which check comes first.
    const struct {
        const char *text;
        int rate;
        std::string message;
    } cases[] = {
        {"256", 4, address}, {"-1", 4, address}, {"abc", 4, address}, {"", 4, address},   {"1.5", 4, address},
        {" 1", 4, address},  {"1", -1, baud},    {"1", 9, baud},      {"x", -1, address}, // the address first
    };
    for (const auto &c : cases) {
        form.edited("Edit1", c.text);
        form.selected("ComboBox1", c.rate);
        form.pressed("Button1");
        EXPECT_EQ(status(), c.message) << c.text << " " << c.rate;
    }
    EXPECT_EQ(sent(), 0);
    // The windows read numbers as kx::strToInt does: a sign, hexadecimal.
    for (const char *text : {"$1F", "0x1F", "+31"}) {
        kx::TKonfigurace configuration;
        form.edited("Edit1", text);
        form.selected("ComboBox1", 0);
        // Called directly, without a button, so the reading of the window is tested apart from the
        // sending. $1F and 0x1F are both 1 * 16 + 15 = 31. Success also replaces the last error
        // text with a single blank.
        EXPECT_TRUE(form.PrectiOkno(configuration)) << text;
        EXPECT_EQ(configuration.address, 31);
        EXPECT_EQ(status(), " ");
    }
}

TEST_F(AddressForm, ReadAndWriteShowEachStepAtOnce)
{
    connect(kx::kUsbConverter);
    // Register 63 holds the module's address and 62 its baud rate index, so the read must bring 9
    // into Edit1 and 7 into ComboBox1.
    module().setRegister(63, 9);
    module().setRegister(62, 7);
    // Drops what was painted earlier, since the next comparison is against the complete list.
    view.painted.clear();
    form.pressed("Button2");
    EXPECT_EQ(view.painted,
              (Strings{" Probíhá čtení konfigurace z modulu (0 %)", " Probíhá čtení konfigurace z modulu (50 %)",
                       " Probíhá čtení konfigurace z modulu (100 %)", " Konfigurace přečtena."}));
    EXPECT_EQ(form.state("Edit1").text, "9");
    EXPECT_EQ(form.state("ComboBox1").index, 7);

    view.painted.clear();
    form.edited("Edit1", "12");
    form.selected("ComboBox1", 2);
    form.pressed("Button1");
    // The leading blank comes from the window check passing, before the first progress text.
    EXPECT_EQ(view.painted,
              (Strings{" ", " Probíhá zápis konfigurace do modulu (0 %)", " Probíhá zápis konfigurace do modulu (50 %)",
                       " Probíhá zápis konfigurace do modulu (100 %)", " Konfigurace zapsána."}));
    EXPECT_EQ(module().registerValue(63), 12);
    EXPECT_EQ(module().registerValue(62), 2);
    // Two transactions for the read and four for the write, which takes two for each of its two
    // registers.
    EXPECT_EQ(sent(), 6);
    EXPECT_EQ(data.moduleAddress, 1) << "the connection keeps its address";
}

TEST_F(AddressForm, DuringASequenceNothingIsEnabledAndNothingStarts)
{
    connect(kx::kUsbConverter);
    int pressesDuring = 0;
    // Called from within the form's own pause, so these presses arrive nested inside the running
    // read.
    view.onPause = [&] {
        // A user's attempts while the window waits: every button, another rate.
        for (const char *button : {"Button1", "Button2", "Button3", "Button4"})
            form.pressed(button);
        form.selected("ComboBox1", 0);
        EXPECT_FALSE(form.closing());
        ++pressesDuring;
    };
    form.pressed("Button2");
    EXPECT_EQ(pressesDuring, 1) << "one pause between the two reads";
    // One pause was recorded, and its list of enabled inputs is empty. An empty outer vector would
    // mean that there was no pause.
    EXPECT_EQ(view.enabledAtPauses, std::vector<Strings>{Strings{}});
    // A nested press that got through would raise this count.
    EXPECT_EQ(sent(), 2) << "only the read's two transactions";
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(status(), " Konfigurace přečtena.");
    for (const char *input : {"Edit1", "ComboBox1", "Button1", "Button2", "Button3", "Button4"})
        EXPECT_TRUE(form.state(input).enabled) << input << " given back";
    // Closing was refused during the pause and must be allowed again, or the window could not be
    // left.
    EXPECT_TRUE(form.closing());
}

TEST_F(AddressForm, FailuresEndTheSequenceWithTheirText)
{
    connect(kx::kUsbConverter);
    // The address register is written first, so a write ignored there must stop the sequence
    // before register 62, which keeps its 4.
    module().faults.ignoreWritesTo = 63;
    form.edited("Edit1", "5");
    form.selected("ComboBox1", 8);
    form.pressed("Button1");
    EXPECT_EQ(status(), " Chyba zápisu dat.");
    EXPECT_EQ(module().registerValue(62), 4) << "the baud rate not written";
    // Both transactions belong to register 63; a complete write would take four.
    EXPECT_EQ(sent(), 2);

    module().faults = {};
    module().setRegister(63, 33);
    // Now the second read fails after the first succeeded, so the address 33 is already shown when
    // the error comes.
    module().faults.failAt = 62;
    form.pressed("Button2");
    EXPECT_EQ(status(), " Chyba spojení s modulem KX-4860");
    EXPECT_EQ(form.state("Edit1").text, "33") << "the first read stays";
    // The rate chosen for the failed write had already gone into the working copy, and the failed
    // read does not undo it.
    EXPECT_EQ(form.state("ComboBox1").index, 8) << "the working copy's rate";

    module().faults = {};
    // 9 is one past the last rate. The read itself succeeds, but the box then selects nothing, so
    // the next write is refused by the window check and sends nothing.
    module().setRegister(62, 9);
    form.pressed("Button2");
    EXPECT_EQ(form.state("ComboBox1").index, -1) << "an index above 8 selects nothing";
    const int before = sent();
    form.pressed("Button1");
    EXPECT_EQ(status(), " Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.");
    EXPECT_EQ(sent(), before);
}

TEST_F(AddressForm, WithoutAConnectionTheButtonsSayIt)
{
    for (const char *button : {"Button1", "Button2"}) {
        form.pressed(button);
        EXPECT_EQ(status(), " Připojení k modulu není inicializováno.") << button;
    }
    // The flag alone is not enough: a connection counts as open when there is a driver handle too.
    data.connected = true; // but no handle
    form.pressed("Button2");
    EXPECT_EQ(status(), " Připojení k modulu není inicializováno.");
}

TEST_F(AddressForm, OkKeepsTheWholeCopyCancelKeepsNothing)
{
    form.edited("Edit1", "200");
    form.selected("ComboBox1", 0);
    // Button4 is cancel: the window closes and the typed 200 is dropped. Reopening then shows the
    // record's 1 again.
    form.pressed("Button4");
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(data.module.address, 1);

    form.opened();
    EXPECT_EQ(form.state("Edit1").text, "1");
    form.edited("Edit1", "200");
    form.selected("ComboBox1", 0);
    // Changed behind the open dialog. OK writes back the whole copy, so this address is replaced
    // by the one held at the opening, although the dialog has no field for it.
    data.module.ip = {10, 0, 0, 1};
    form.pressed("Button3");
    EXPECT_EQ(view.closes, 2);
    EXPECT_EQ(data.module.address, 200);
    EXPECT_EQ(data.module.baudIndex, 0);
    EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{192, 168, 0, 99})) << "the copy taken at the opening";

    form.opened();
    form.edited("Edit1", "x");
    // OK does not report a bad address: the window closes and the record keeps the 200 stored
    // before.
    form.pressed("Button3");
    EXPECT_EQ(view.closes, 3) << "closes all the same";
    EXPECT_EQ(data.module.address, 200);
}

TEST_F(AddressForm, WithoutARecordNothingHappens)
{
    TForm12 alone(nullptr);
    RecordingView quiet(alone);
    alone.opened();
    for (const char *button : {"Button1", "Button2", "Button3"})
        alone.pressed(button);
    // With no record, the first three buttons must not even paint a message or close the window.
    // Cancel still closes it.
    EXPECT_TRUE(quiet.events.empty());
    alone.pressed("Button4");
    EXPECT_EQ(quiet.events, Strings{"close"});
}

TEST(TextNaBajt, BoundsAreInclusiveAndAFailureLeavesTheValue)
{
    uint8_t value = 42;
    EXPECT_TRUE(forms::TextNaBajt("0", 0, 255, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(forms::TextNaBajt("$FF", 0, 255, value));
    EXPECT_EQ(value, 255);
    for (const char *text : {"256", "-1", "", " 1", "0.5"})
        EXPECT_FALSE(forms::TextNaBajt(text, 0, 255, value)) << text;
    // 0 passed above with a lower bound of 0 and fails here with 1. The value is still the 255
    // from the last success, so none of the failures wrote to it.
    EXPECT_FALSE(forms::TextNaBajt("0", 1, 255, value));
    EXPECT_EQ(value, 255);
}

} // namespace
