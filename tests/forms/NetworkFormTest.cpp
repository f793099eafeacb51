// The network parameters dialog's logic against the LAN converter's
// stand-in, whose software module keeps the registers and records every
// request.
#include "FormFixture.h"
#include "SitoveParam.h"

namespace {

using forms::TForm5;
using Strings = std::vector<std::string>;

// In box order Edit1 to Edit14: four numbers each for the IP address, the mask and the gateway,
// then the port at index 12 and the time-out at index 13.
const Strings kDefaults = {"192", "168", "0", "99", "255", "255", "255", "0", "192", "168", "0", "123", "5000", "10"};
// Fifteen registers make sixteen steps, each the whole part of 100 * done / 15: five done give 33,
// fourteen give 93.
const std::vector<int> kPercents = {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100};

// Fixture for the dialog over a fresh record. It is set up without a connection, so a test that
// wants one calls connect() itself, and one that does not is testing the unconnected dialog.
class NetworkForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        form.opened();
        // Drops whatever opening painted, so that the lists of expected texts start at the first
        // button pressed.
        view.painted.clear();
    }
    const std::string &status() const { return form.state("StatusPanel").text; }
    Strings boxes() const
    {
        Strings texts;
        for (int i = 1; i <= 14; ++i)
            texts.push_back(form.state("Edit" + std::to_string(i)).text);
        return texts;
    }
    // Types into the boxes in order from Edit1. A list shorter than fourteen leaves the remaining
    // boxes as they were.
    void fill(const Strings &texts)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            form.edited("Edit" + std::to_string(i + 1), texts[i]);
    }
    // The start has to end with its opening bracket, since only the number and " %)" are added:
    // "... (" and 33 give "... (33 %)".
    static Strings progress(const std::string &start)
    {
        Strings texts;
        for (const int p : kPercents)
            texts.push_back(start + std::to_string(p) + " %)");
        return texts;
    }

    // The form works on the fixture's own record, so a test can look in data for what the dialog
    // stored. The view is declared after the form it watches and is therefore destroyed before it.
    TForm5 form{&data};
    RecordingView view{form};
};

TEST_F(NetworkForm, OpeningShowsTheRecordsConfiguration)
{
    EXPECT_EQ(boxes(), kDefaults);
    EXPECT_EQ(status(), " ");
}

// The boxes are typed in the order listed, over the defaults. Boxes not listed keep valid values,
// so only a listed one can fail.
struct CheckCase {
    const char *name;
    std::vector<std::pair<int, const char *>> boxes; // box number, text
    const char *message;                             // null: passes
};

class NetworkChecks : public NetworkForm, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(NetworkChecks, TheFirstFailingBoxSpeaksAndNothingIsSent)
{
    connect(kx::kLanConverter);
    // One above the highest box number, so the first box typed always lowers it. With 13 typed
    // before 2 it ends at 2, the box whose message is expected.
    int first = 15;
    for (const auto &[box, text] : GetParam().boxes) {
        form.edited("Edit" + std::to_string(box), text);
        first = std::min(first, box);
    }
    // The focus starts on the button so that both outcomes can be told apart: a failed check moves
    // it to the box, a successful write has to bring it back.
    view.focusOn("Button2"); // Enter on Zapsat
    form.pressed("Button2");
    if (GetParam().message) {
        EXPECT_EQ(status(), " " + std::string(GetParam().message));
        EXPECT_EQ(state()->sendCalls, 0) << "nothing sent";
        EXPECT_EQ(view.focusedName(), "Edit" + std::to_string(first)) << "the box the message names";
    } else {
        EXPECT_EQ(status(), " Konfigurace zapsána.");
        EXPECT_EQ(view.focusedName(), "Button2") << "back where it was: Enter writes again";
    }
}

// The two cases with two bad boxes type the later box first, which shows that the order of
// checking decides the message and not the order of typing. The cases with a null message fix the
// accepted limits: port 0 and 65535, time-out 1 and 255, and hexadecimal in either spelling, $FF
// being 255 and 0x1388 being 5000.
INSTANTIATE_TEST_SUITE_P(
    Boxes, NetworkChecks,
    ::testing::Values(CheckCase{"ip256", {{1, "256"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipNegative", {{4, "-1"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipEmpty", {{2, ""}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipLetters", {{3, "ab"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"mask", {{8, "300"}}, "Hodnoty masky musí být v rozsahu 0-255."},
                      CheckCase{"gateway", {{9, "x"}}, "Hodnoty brany musí být v rozsahu 0-255."},
                      CheckCase{"port65536", {{13, "65536"}}, "Hodnota portu musí být v rozsahu 0-65535."},
                      CheckCase{"portNegative", {{13, "-1"}}, "Hodnota portu musí být v rozsahu 0-65535."},
                      CheckCase{"timeout0", {{14, "0"}}, "Hodnota timeoutu musí být v rozsahu 1-255."},
                      CheckCase{"timeout256", {{14, "256"}}, "Hodnota timeoutu musí být v rozsahu 1-255."},
                      CheckCase{"ipBeforePort", {{13, "x"}, {2, "x"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"maskBeforeTimeout", {{14, "0"}, {6, "-3"}}, "Hodnoty masky musí být v rozsahu 0-255."},
                      CheckCase{"edges", {{13, "65535"}, {14, "255"}, {1, "0"}}, nullptr},
                      CheckCase{"hexadecimal", {{1, "$FF"}, {13, "0x1388"}}, nullptr},
                      CheckCase{"timeout1", {{14, "1"}, {13, "0"}}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkForm, AFullReadShowsEveryStepAndFillsTheBoxes)
{
    connect(kx::kLanConverter);
    // Only the port's high byte changes. The low byte stays 0x88 from the default 5000 (0x1388),
    // so the port read is 0x1788, or 6024.
    module().setRegister(33, 0x17);
    module().setRegister(48, 30);
    form.pressed("Button1");
    Strings expected = progress(" Probíhá čtení konfigurace z modulu (");
    expected.push_back(" Konfigurace přečtena.");
    EXPECT_EQ(view.painted, expected);
    Strings values = kDefaults;
    values[12] = std::to_string(0x1788);
    values[13] = "30";
    EXPECT_EQ(boxes(), values);
    // One request for each register; a read needs no second pass.
    EXPECT_EQ(state()->sendCalls, 15);
    // Twelve pauses: after registers 0 to 11, none after 32, 33 and 48.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "pause"), 12);
    // What was read stays in the dialog's working copy. The record takes it only on Ok.
    EXPECT_EQ(data.module, kx::TKonfigurace{}) << "the record is not changed";
}

TEST_F(NetworkForm, AReadFailingAtThePortsHighByte)
{
    connect(kx::kLanConverter);
    // Registers 0 to 11 and 32 still answer, so the read stops between the two halves of the port.
    module().faults.failFrom = 33;
    module().setRegister(0, 10);
    form.edited("Edit13", "1");
    form.edited("Edit14", "99");
    form.pressed("Button1");
    EXPECT_EQ(status(), " Chyba spojení s modulem KX-4860");
    // The boxes are filled again even though the read failed. Register 0 arrived and shows 10. The
    // port shows 136, the 0x88 of 5000 = 0x1388, instead of the "1" typed before the read.
    Strings expected = kDefaults;
    expected[0] = "10";
    expected[12] = "136"; // the low byte alone
    expected[13] = "10";  // the working copy's, not the typed text
    EXPECT_EQ(boxes(), expected);
}

TEST_F(NetworkForm, AFullWriteMakesThirtyTransactionsEachReadBackWithItsValue)
{
    connect(kx::kLanConverter);
    fill({"10", "1", "2", "3", "255", "255", "0", "0", "10", "1", "2", "254", "5001", "20"});
    form.pressed("Button2");
    // A write blanks the status before its first step, while a read goes straight to the progress
    // texts.
    Strings expected = {" "};
    const Strings steps = progress(" Probíhá zápis konfigurace do modulu (");
    expected.insert(expected.end(), steps.begin(), steps.end());
    expected.push_back(" Konfigurace zapsána.");
    EXPECT_EQ(view.painted, expected);
    const FakeState &sent = *state();
    // Fatal on purpose: the loop below indexes thirty log entries and means nothing if fewer were
    // sent.
    ASSERT_EQ(sent.sendCalls, 30);
    const std::array<int32_t, 15> registers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48};
    // The port travels as two bytes, low one first: 5001 is 19 * 256 + 137, so register 32 gets
    // 137 and register 33 gets 19.
    const std::array<int32_t, 15> written = {10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 2, 254, 5001 & 0xFF, 5001 >> 8, 20};
    // Each register takes two neighbouring log entries, the write (103) at 2 * s and its read-back
    // (102) at 2 * s + 1, with the register and the value each carried twice.
    for (size_t s = 0; s < 15; ++s) {
        const int32_t r = registers[s], v = written[s];
        EXPECT_EQ(std::vector<int32_t>(sent.log[2 * s], sent.log[2 * s] + 8),
                  (std::vector<int32_t>{1, 103, 0, 0, r, r, v, v}));
        EXPECT_EQ(std::vector<int32_t>(sent.log[2 * s + 1], sent.log[2 * s + 1] + 8),
                  (std::vector<int32_t>{1, 102, 0, 0, r, r, v, v}))
            << "the read-back carries the value too";
    }
    // Thirteen pauses: before registers 0 to 11 and 33.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "pause"), 13);
}

TEST_F(NetworkForm, AWriteWhoseReadBackDiffersAtRegisterFive)
{
    connect(kx::kLanConverter);
    module().faults.ignoreWritesTo = 5;
    // Box n gets 9 + n, so register r of the first twelve should receive 10 + r, which the loop
    // below relies on.
    fill({"10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"});
    form.pressed("Button2");
    ASSERT_GE(view.painted.size(), 2u);
    // 33 % is the step with five registers done, so the failure is reported while the sixth,
    // register 5, is being handled.
    EXPECT_EQ(view.painted[view.painted.size() - 2], " Probíhá zápis konfigurace do modulu (33 %)");
    EXPECT_EQ(view.painted.back(), " Chyba zápisu dat.");
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(module().registerValue(r), 10 + r);
    EXPECT_EQ(module().registerValue(6), 255) << "not reached";
    // Six registers were tried, 0 to 5, with a write and a read-back for each.
    EXPECT_EQ(state()->sendCalls, 12);
}

TEST_F(NetworkForm, RestartExaminesNoStatus)
{
    connect(kx::kLanConverter);
    // The fault stays on for the whole restart, yet the dialog still reports success and leaves
    // the record connected.
    module().faults.drop = true;
    form.pressed("Button5");
    EXPECT_EQ(view.painted, (Strings{" Probíhá restart modulu", " Modul restartován."}));
    const auto &request = state()->request;
    EXPECT_EQ(std::vector<int32_t>(request, request + 8), (std::vector<int32_t>{1, 101, 251, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(data.connected) << "the record is not changed";
}

TEST_F(NetworkForm, WithoutAConnection)
{
    for (const char *button : {"Button1", "Button2"}) {
        form.pressed(button);
        EXPECT_EQ(status(), " Připojení k modulu není inicializováno.") << button;
    }
    // The two refusals above were painted, so they have to go before the silence of the third
    // button can be checked.
    view.painted.clear();
    form.pressed("Button5");
    EXPECT_TRUE(view.painted.empty()) << "restart does nothing and says nothing";
}

TEST_F(NetworkForm, OkKeepsTheAddressFieldsAndCancelKeepsNothing)
{
    // These two have no box in this dialog. They are set before opening so that the working copy
    // carries them, and Ok must hand them back unchanged.
    data.module.address = 77;
    data.module.baudIndex = 6;
    form.opened();
    fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
    form.pressed("Button4");
    EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{192, 168, 0, 99}));

    // Opening again reloads the boxes from the record, so the values typed before Cancel are gone
    // and have to be typed anew.
    form.opened();
    fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
    form.pressed("Button3");
    EXPECT_EQ(view.closes, 2);
    EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(data.module.gateway, (std::array<uint8_t, 4>{9, 10, 11, 12}));
    EXPECT_EQ(data.module.udpPort, 13);
    EXPECT_EQ(data.module.udpTimeout, 14);
    EXPECT_EQ(data.module.address, 77);
    EXPECT_EQ(data.module.baudIndex, 6);

    form.opened();
    // Ok with a time-out out of range still closes the window, but the record keeps the 14 stored
    // before.
    form.edited("Edit14", "0");
    form.pressed("Button3");
    EXPECT_EQ(view.closes, 3);
    EXPECT_EQ(data.module.udpTimeout, 14);
}

TEST_F(NetworkForm, DuringAReadNothingIsEnabledAndNothingStarts)
{
    connect(kx::kLanConverter);
    // The hook runs inside the read, at each of its pauses, and presses every button there. A
    // press that got through would show as a close, as more than fifteen requests or as another
    // final status.
    view.onPause = [&] {
        for (const char *button : {"Button1", "Button2", "Button3", "Button4", "Button5"})
            form.pressed(button);
        EXPECT_FALSE(form.closing());
    };
    form.pressed("Button1");
    // One list of enabled controls for each of the twelve pauses, all of them empty.
    EXPECT_EQ(view.enabledAtPauses, std::vector<Strings>(12));
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(status(), " Konfigurace přečtena.");
    EXPECT_EQ(state()->sendCalls, 15);
    EXPECT_TRUE(form.state("Button5").enabled);
}

TEST(TextNaSlovo, BoundsAreInclusiveAndAFailureLeavesTheValue)
{
    uint16_t value = 42;
    EXPECT_TRUE(forms::TextNaSlovo("65535", 0, 65535, value));
    EXPECT_EQ(value, 65535);
    // The value is 65535 by now, from the success above. None of the four failures may change it,
    // not even 65536, which would become 0 if it were cut to sixteen bits.
    for (const char *text : {"65536", "-1", "", "abc"})
        EXPECT_FALSE(forms::TextNaSlovo(text, 0, 65535, value)) << text;
    EXPECT_EQ(value, 65535);
}

} // namespace
