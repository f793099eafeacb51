// The connection dialog's logic against the stand-in libraries of the five
// outside interfaces, whose software module answers at address 1.
#include "FormFixture.h"
#include "Pripojeni.h"
#include "kx4860/ResultCodes.h"

namespace {

using forms::TForm2;
using Strings = std::vector<std::string>;

// Put before the driver's text when _Init or _SetConfig fails. A failed identification shows the
// driver's text without it.
const std::string kFailed = "Chyba inicializace připojení - ";
const std::string kSuccess = "Připojení úspěšně inicializováno. Připojen modul   KX-4860  v.2.01";

class ConnectionForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        data.moduleAddress = 1;
        form.opened();
        // Opening paints too; tests that compare painted texts want the ones from their own steps.
        view.painted.clear();
    }
    const std::string &panel() const { return form.state("Panel1").text; }
    void choose(int type) { form.selected("ComboBox2", type); }
    void initialise() { form.pressed("Button1"); }
    bool shown(const char *name) const { return form.state(name).visible; }

    TForm2 form{&data};
    RecordingView view{form};
};

TEST_F(ConnectionForm, OpeningShowsTheRecord)
{
    data.interfaceType = 4;
    data.converter.ip = "10.0.0.9";
    data.baudRate = 19200;
    data.moduleAddress = 7;
    form.opened();
    EXPECT_EQ(form.state("Edit1").text, "7");
    EXPECT_EQ(form.state("ComboBox1").index, 5);
    EXPECT_EQ(form.state("ComboBox2").index, 4);
    EXPECT_EQ(form.state("ComboBox2").items.at(4), "LAN konvertor KX-4860");
    EXPECT_EQ(form.state("Edit2").text, "10.0.0.9");
    EXPECT_EQ(panel(), "Připojení modulu dosud neinicializováno");
}

TEST_F(ConnectionForm, TheParameterFieldsFollowTheInterfaceFromTheRecord)
{
    data.comPort = 3;
    // Shown as three hexadecimal digits and an h: 0x2A becomes 02Ah.
    data.isaBase = 0x2A;
    data.converter = {"10.0.0.9", 5004, 80};
    data.lan = {"127.0.0.1", 5000, 100};
    const struct {
        int type;
        Strings labels; // Label3, Label6, Label7; empty: hidden
        // An interface uses one field, three or none, so the length of these lists also says how
        // many fields are visible.
        Strings values; // Edit2, Edit3, Edit4
    } cases[] = {
        {1, {"Bázová adresa PCI-860"}, {"02Ah"}}, // the record's type is 0: another one first
        {0, {"Číslo portu COMx"}, {"3"}},
        {2, {}, {}},
        {3, {}, {}},
        {4, {"IP adresa", "UDP port", "UDP timeout"}, {"10.0.0.9", "5004", "80"}},
        {5, {"IP adresa", "UDP port", "UDP timeout"}, {"127.0.0.1", "5000", "100"}},
        {-1, {}, {}},
    };
    const char *labels[] = {"Label3", "Label6", "Label7"};
    const char *edits[] = {"Edit2", "Edit3", "Edit4"};
    for (const auto &c : cases) {
        // Typed text must be lost on the change of interface, because the fields are filled from
        // the record again. If it stayed, the value comparison below would find it.
        form.edited("Edit2", "typed and not used");
        choose(c.type);
        for (size_t i = 0; i < 3; ++i) {
            const bool expected = i < c.labels.size();
            EXPECT_EQ(shown(labels[i]), expected) << c.type << " " << labels[i];
            EXPECT_EQ(shown(edits[i]), expected) << c.type << " " << edits[i];
            if (expected) {
                EXPECT_EQ(form.state(labels[i]).text, c.labels[i]);
                EXPECT_EQ(form.state(edits[i]).text, c.values[i]);
            }
        }
    }
    // The type goes into the record when the connection is initialised, not when it is picked.
    EXPECT_EQ(data.interfaceType, 0) << "choosing stores nothing";
}

TEST_F(ConnectionForm, TheAddressIsItsTextsLowByte)
{
    // Numbers are cut to a byte: 300 - 256 = 44, and -1 becomes 255. Text that is no number counts
    // as 0. No module answers at these addresses, so each attempt ends in a connection error.
    for (const auto &[text, shownAs] : std::vector<std::pair<const char *, const char *>>{
             {"300", "44"}, {"-1", "255"}, {"abc", "0"}, {"$1F", "31"}}) {
        choose(3);
        form.edited("Edit1", text);
        initialise();
        EXPECT_EQ(form.state("Edit1").text, shownAs);
        // Gives "1" when state() is null, that is, when the library has been unloaded after the
        // failed identification.
        EXPECT_EQ(std::to_string(state() ? 0 : 1), "1") << "no module there: closed again";
        EXPECT_EQ(panel(), "Chyba spojení s modulem KX-4860");
        EXPECT_FALSE(data.connected);
    }
    // 257 - 256 = 1, the module's own address, so the same cut now leads to a success.
    form.edited("Edit1", "257"); // address 1
    initialise();
    EXPECT_EQ(panel(), kSuccess);
    EXPECT_EQ(data.moduleAddress, 1);
}

TEST_F(ConnectionForm, TheIsaBaseIsThreeHexadecimalDigitsOfFour)
{
    const struct {
        const char *text, *shown;
        int32_t base;
    } cases[] = {{"3A0h", "3A0h", 0x3A0}, {"300", "300h", 0x300}, {"0x300", "300h", 0x300},
                 {"ZZZh", "300h", 0x300}, {"02ax", "02Ah", 0x2A}, {"-10h", "300h", 0x300}};
    for (const auto &c : cases) {
        choose(1);
        form.edited("Edit2", c.text);
        initialise();
        EXPECT_EQ(panel(), kSuccess) << c.text;
        EXPECT_EQ(form.state("Edit2").text, c.shown);
        EXPECT_EQ(data.isaBase, c.base);
        // The driver must receive the same base that was stored and shown.
        EXPECT_EQ(state()->initValue, c.base);
    }
}

TEST_F(ConnectionForm, TheComPortIsANumberInItsRangeOrRefused)
{
    const std::string outside = "Číslo portu COMx musí být v rozsahu 1-255.";
    const struct {
        const char *text, *shown;
        int32_t port; // 0: refused, the record keeps 9
    } cases[] = {{"abc", "1", 1}, {"3", "3", 3},         {"0x10", "16", 16}, {"255", "255", 255},
                 {"1", "1", 1},   {"70000", "70000", 0}, {"256", "256", 0},  {"0", "0", 0},
                 {"-1", "-1", 0}, {"65537", "65537", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Set again for each case, so that a refused port that was stored anyway would show.
        data.comPort = 9;
        choose(0);
        form.edited("Edit2", c.text);
        initialise();
        EXPECT_EQ(form.state("Edit2").text, c.shown);
        if (c.port == 0) {
            EXPECT_EQ(panel(), outside);
            EXPECT_EQ(data.comPort, 9) << "not cut to a byte";
            // The case of 70000 follows a successful one, so this also shows that the open
            // connection was closed before the port was checked.
            EXPECT_EQ(state(), nullptr) << "nothing loaded";
            EXPECT_FALSE(data.connected);
            continue;
        }
        EXPECT_EQ(panel(), kSuccess);
        EXPECT_EQ(data.comPort, c.port);
        EXPECT_EQ(state()->initValue, c.port) << "the record's port, the one the search window takes";
    }
}

TEST_F(ConnectionForm, TheUdpFieldsAreCheckedAndWhatPassedStaysStored)
{
    const struct {
        const char *ip, *port, *timeout;
        const char *message; // null: accepted
    } cases[] = {{"10.0.0.1", "65535", "0", nullptr},
                 {"not an address", "0", "65535", nullptr},
                 {"10.0.0.1", "65536", "100", "Neplatný UDP port"},
                 {"10.0.0.1", "-1", "100", "Neplatný UDP port"},
                 {"10.0.0.1", "x", "100", "Neplatný UDP port"},
                 {"10.0.0.1", "5000", "65536", "Neplatný UDP timeout"},
                 {"10.0.0.1", "5000", "", "Neplatný UDP timeout"},
                 {"", "5000", "100", "Neplatná IP adresa"},
                 // Digits and dots: an address or invalid, never a name.
                 {"127.0.0.2", "5000", "100", nullptr},
                 {"127.0.0.999", "5000", "100", "Neplatná IP adresa"},
                 {"127.1", "5000", "100", "Neplatná IP adresa"},
                 {"127.0.0.01", "5000", "100", "Neplatná IP adresa"},
                 {"2130706433", "5000", "100", "Neplatná IP adresa"},
                 {"127.0.0.1.", "5000", "100", "Neplatná IP adresa"},
                 {"module-7.local", "5000", "100", nullptr}};
    for (const auto &c : cases) {
        choose(4);
        form.edited("Edit2", c.ip);
        form.edited("Edit3", c.port);
        form.edited("Edit4", c.timeout);
        initialise();
        if (c.message) {
            EXPECT_EQ(panel(), c.message) << c.ip << " " << c.port << " " << c.timeout;
            EXPECT_EQ(state(), nullptr) << "nothing loaded";
        } else {
            EXPECT_EQ(panel(), kSuccess);
            EXPECT_STREQ(state()->initText, c.ip);
            // In the block, element 0 points at the address text, element 1 is the port and
            // element 2 the timeout.
            EXPECT_EQ(state()->initBlock[1], std::stoi(c.port));
            EXPECT_EQ(state()->initBlock[2], std::stoi(c.timeout));
        }
    }
    choose(5);
    form.edited("Edit2", "10.9.9.9");
    form.edited("Edit3", "6000");
    // Address and port are valid and the timeout is not. The fields are stored one after another
    // as they pass, so the first two reach the record and the timeout keeps its 100.
    form.edited("Edit4", "-5");
    initialise();
    EXPECT_EQ(panel(), "Neplatný UDP timeout");
    EXPECT_EQ(data.lan.ip, "10.9.9.9");
    EXPECT_EQ(data.lan.port, 6000);
    EXPECT_EQ(data.lan.timeout, 100);
    EXPECT_EQ(data.interfaceType, 5);
}

TEST_F(ConnectionForm, PressingAgainClosesTheOpenConnectionFirstWhateverFollows)
{
    choose(3);
    initialise();
    ASSERT_EQ(panel(), kSuccess);
    // Makes sure that there is a loaded library to lose, or the checks at the end would prove
    // nothing.
    ASSERT_TRUE(isLoaded("QUSB4860"));
    choose(5);
    // The port is refused before anything new is loaded. The earlier connection must be gone even
    // so: flag, handle and library.
    form.edited("Edit3", "port");
    initialise();
    EXPECT_EQ(panel(), "Neplatný UDP port");
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.driverHandle, 0u);
    EXPECT_FALSE(isLoaded("QUSB4860"));
}

TEST_F(ConnectionForm, EachFailingStepShowsItsTextAndLeavesTheConnectionClosed)
{
    {
        // Keeps the library loaded around the form's own loading and unloading. That way the
        // result can be scripted before the form connects, and the counters can still be read
        // after it has closed.
        HeldFake held("QKX4860");
        held.state()->initResult = kx4860::kWrongInitParameters;
        choose(4);
        initialise();
        EXPECT_EQ(panel(), kFailed + "Chyba inicializačních parametrů");
        EXPECT_FALSE(data.connected);
        // A failed _Init delivered no handle, so there is nothing to pass to _Done.
        EXPECT_EQ(held.state()->doneCalls, 0) << "a failed _Init is not closed";
    }
    {
        HeldFake held("QPCI4860");
        held.state()->setConfigResult = kx4860::kWrongBaudRate;
        choose(2);
        initialise();
        EXPECT_EQ(panel(), kFailed + "Chybná komunikační rychlost");
        // Here _Init succeeded, so the failure in _SetConfig must be followed by exactly one
        // _Done.
        EXPECT_EQ(held.state()->doneCalls, 1);
        EXPECT_EQ(data.driverHandle, 0u);
    }
    {
        HeldFake held("QPCI4860");
        sim::Faults silent;
        silent.drop = true;
        data.interfaceType = 2;
        choose(2);
        // The module of the stand-in answers nothing.
        void *library = dlopen(fakePath("QPCI4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
        reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))()->faults = silent;
        dlclose(library);
        initialise();
        EXPECT_EQ(panel(), "Chyba spojení s modulem KX-4860") << "the driver's text alone";
        EXPECT_EQ(held.state()->doneCalls, 1);
        // The first unanswered request ends the identification, with no retry.
        EXPECT_EQ(held.state()->sendCalls, 1) << "stops at the first identification";
    }
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.statusText, "Připojení modulu dosud neinicializováno");
    EXPECT_TRUE(data.identification.empty());
}

TEST_F(ConnectionForm, ASuccessIsPaintedAtOnceAndStoredInTheRecord)
{
    choose(3);
    // Index 5 is 19200 Bd, checked below both in the record and in what the driver received.
    form.selected("ComboBox1", 5);
    initialise();
    // The whole list is compared, so an extra text in between would fail as well.
    EXPECT_EQ(view.painted, (Strings{"Probíhá inicializace připojení", kSuccess}));
    EXPECT_TRUE(data.connected);
    EXPECT_EQ(data.identification, "KX-4860  v.2.01");
    EXPECT_EQ(data.baudRate, 19200u);
    EXPECT_EQ(data.statusText, "V pořádku");
    EXPECT_EQ(state()->baud, 19200u);
}

TEST_F(ConnectionForm, ASecondPressWhileItRunsStartsNothing)
{
    choose(3);
    initialise();
    ASSERT_TRUE(data.connected);
    // The next press closes that connection first: pressed again from
    // there, while the sequence runs, as a message handled meanwhile would.
    FakeState *first = state();
    int pressesDuring = 0;
    Strings enabledDuring;
    // The hook is a plain function pointer and cannot capture, so the real work travels through
    // the context as a pointer to a std::function.
    first->onDone = [](void *context) { (*static_cast<std::function<void()> *>(context))(); };
    // Runs inside _Done of the first connection, when the second press has begun but not yet
    // loaded anything. The inputs must be disabled by then, and a further press, a new selection
    // or closing the window must have no effect.
    std::function<void()> during = [&] {
        for (const char *input : {"ComboBox2", "Edit1", "ComboBox1", "Button1", "Button2"})
            if (form.state(input).enabled)
                enabledDuring.emplace_back(input);
        form.pressed("Button1");
        form.selected("ComboBox2", 0);
        EXPECT_FALSE(form.closing());
        ++pressesDuring;
    };
    // Points at a local, which has to stay alive until initialise() returns.
    first->onDoneContext = &during;
    initialise();
    // The record was part of the library that has just been unloaded, so the pointer must not be
    // used again.
    first = nullptr;
    EXPECT_EQ(pressesDuring, 1);
    EXPECT_TRUE(enabledDuring.empty());
    EXPECT_EQ(panel(), kSuccess);
    // Loading again gave a record that starts at zero. If the nested press had been carried out,
    // _Init would have run more than once.
    EXPECT_EQ(state()->initCalls, 1) << "one _Init since the library was loaded again";
    // The nested selection of type 0 was ignored.
    EXPECT_EQ(data.interfaceType, 3);
    EXPECT_TRUE(form.state("Button1").enabled);
}

TEST_F(ConnectionForm, CancelClosesAndChangesNothing)
{
    // The whole configuration is copied and compared, so a change to any field it compares would
    // be noticed.
    const kx::TKonfigurace before = data.module;
    form.pressed("Button2");
    EXPECT_EQ(view.closes, 1);
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.module, before);
}

} // namespace
