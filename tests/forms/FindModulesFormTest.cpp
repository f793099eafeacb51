// "Hledat moduly": the checks before a search, the search's progress, its
// finds and its stop, and the module taken into the connection settings;
// against the stand-in libraries, whose software module answers at
// address 1 whatever host is asked.
#include "FormFixture.h"
#include "HledatModuly.h"
#include "Pripojeni.h"
#include "ScriptedAsk.h"
#include "Texts.h"
#include "Trace.h"
#include "kx4860/ResultCodes.h"

#include <sstream>

namespace {

using forms::THledatModuly;
using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

class FindModulesForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        data.moduleAddress = 1;
    }
    void open(uint8_t type)
    {
        data.interfaceType = type;
        form.opened();
    }
    // The converter's hosts in `range`, on its port 5001, not yet searched.
    void openHostSearch(const char *range)
    {
        data.converter.ip = "127.0.0.1";
        data.converter.port = 5001;
        open(kx::kLanConverter);
        form.selected("ComboBox1", 1);
        form.edited("Edit3", range);
    }
    const std::string &status() const { return form.state("StatusPanel").text; }
    int sent() const { return state() ? state()->sendCalls : 0; }
    Rows rows() const { return form.state("ListView1").rows; }

    THledatModuly form{&data};
    RecordingView view{form};
};

TEST_F(FindModulesForm, WhatTheFieldsOfferByInterface)
{
    open(kx::kComPort);
    EXPECT_EQ(form.state("Label2").text, "Standardní COMx");
    EXPECT_EQ(form.state("ComboBox1").items, Strings{"Adresy modulů"}) << "hosts only on a LAN";
    EXPECT_EQ(form.state("Edit1").text, "0");
    EXPECT_EQ(form.state("Edit2").text, "255");
    EXPECT_FALSE(form.state("Edit3").visible);
    EXPECT_FALSE(form.state("Button3").enabled) << "nothing to take yet";

    data.converter.ip = "127.0.0.9";
    data.moduleAddress = 7;
    open(kx::kLanConverter);
    EXPECT_EQ(form.state("ComboBox1").items, (Strings{"Adresy modulů", "IP adresy v síti"}));
    form.selected("ComboBox1", 1);
    EXPECT_TRUE(form.searchingHosts());
    EXPECT_EQ(form.state("Label4").text, "Adresa modulu");
    EXPECT_EQ(form.state("Edit1").text, "7") << "the hosts are asked at the connection's address";
    EXPECT_EQ(form.state("Edit3").text, "127.0.0.9");
    EXPECT_TRUE(form.state("Edit3").visible);
    EXPECT_FALSE(form.state("Edit2").visible);
}

TEST_F(FindModulesForm, TheFieldsAreCheckedBeforeAnythingIsSent)
{
    const std::string address = " Adresa modulu musí být v rozsahu 0-255.";
    const struct {
        int search; // 0 addresses, 1 hosts
        const char *from;
        const char *to;
        const char *hosts;
        std::string message;
        const char *focus; // the field the message names
    } cases[] = {
        {0, "256", "255", "", address, "Edit1"},
        {0, "0", "x", "", address, "Edit2"},
        {0, "", "3", "", address, "Edit1"},
        {0, "5", "3", "", std::string(forms::text::kFromAboveTo), "Edit1"},
        {1, "-1", "", "127.0.0.1", address, "Edit1"},
        {1, "1", "", "127.0.0.0/19", std::string(forms::text::kTooManyHosts), "Edit3"},
        {1, "1", "", "127.0.0.0-127.0.16.0", std::string(forms::text::kTooManyHosts), "Edit3"},
        {1, "1", "", "127.0.0", std::string(forms::text::kInvalidHostRange), "Edit3"},
        {1, "1", "", "127.0.0.9-127.0.0.1", std::string(forms::text::kHostsReversed), "Edit3"},
        {1, "1", "", "127.0.0.2-127.0.0.1", " Počáteční IP adresa nesmí být větší než koncová.", "Edit3"},
        {1, "1", "", "127.0.0.1/33", std::string(forms::text::kInvalidHostRange), "Edit3"},
        {1, "1", "", "", std::string(forms::text::kInvalidHostRange), "Edit3"},
    };
    open(kx::kLanConverter);
    for (const auto &c : cases) {
        form.selected("ComboBox1", c.search);
        form.edited("Edit1", c.from);
        form.edited("Edit2", c.to);
        form.edited("Edit3", c.hosts);
        view.focusOn("Button1");
        form.pressed("Button1");
        EXPECT_EQ(status(), c.message) << c.from << " " << c.to << " " << c.hosts;
        EXPECT_EQ(view.focusedName(), c.focus) << c.from << " " << c.to << " " << c.hosts;
    }
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "pause"), 0) << "no sequence ran: nothing paused";
    EXPECT_EQ(long(view.events.size()), std::count(view.events.begin(), view.events.end(), "paint StatusPanel") +
                                            std::count(view.events.begin(), view.events.end(), "paint ProgressBar1"))
        << "the message, and the last search's progress put back";
}

TEST_F(FindModulesForm, ARefusedRangeClearsTheLastSearchsFinds)
{
    const struct {
        int search; // 0 addresses, 1 hosts
        const char *from, *to, *hosts;
    } refusals[] = {{0, "5", "3", ""}, {0, "0", "256", ""}, {1, "1", "", "127.0.0.3-127.0.0.1"}, {1, "1", "", "x"}};
    data.converter.ip = "127.0.0.1";
    open(kx::kLanConverter);
    for (const auto &r : refusals) {
        SCOPED_TRACE(std::string(r.from) + " " + r.to + " " + r.hosts);
        form.selected("ComboBox1", 0);
        form.edited("Edit1", "0");
        form.edited("Edit2", "3");
        form.pressed("Button1");
        ASSERT_EQ(rows().size(), 1u);
        form.selected("ListView1", 0);
        ASSERT_TRUE(form.state("Button3").enabled);

        form.selected("ComboBox1", r.search);
        form.edited("Edit1", r.from);
        form.edited("Edit2", r.to);
        form.edited("Edit3", r.hosts);
        const int sentBefore = sent();
        form.pressed("Button1");
        EXPECT_NE(status(), forms::text::searchDone(1)) << "refused";
        EXPECT_EQ(sent(), sentBefore);
        EXPECT_EQ(rows(), Rows{});
        EXPECT_EQ(form.state("Label7").text, "") << "no count of a search that did not run";
        EXPECT_EQ(form.state("ProgressBar1").value, 0);
        EXPECT_FALSE(form.state("Button3").enabled) << "nothing to take";
        const std::string host = data.converter.ip;
        form.pressed("Button3");
        EXPECT_EQ(data.converter.ip, host);
    }
}

// What a driver's _Init was handed: the value, or the block with its host.
struct InitSeen {
    int32_t value;
    std::vector<intptr_t> block;
    std::string host;
    bool operator==(const InitSeen &) const = default;
};

InitSeen initSeen(const FakeState &state)
{
    InitSeen seen{state.initValue, {state.initBlock + 1, state.initBlock + KX_INIT_BLOCK_SIZE}, {}};
    if (state.initBlockAt)
        seen.host = state.initText;
    return seen;
}

TEST_F(FindModulesForm, TheSearchOpensTheModuleAsTheConnectionDialogDid)
{
    const struct {
        int type;
        const char *parameter; // Edit2 of the connection dialog
    } cases[] = {
        {kx::kComPort, "200"}, {kx::kIsaCard, "2A0h"}, {kx::kUsbConverter, ""}, {kx::kLanConverter, "127.0.0.7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        forms::TForm2 connection(&data);
        connection.opened();
        connection.selected("ComboBox2", c.type);
        connection.edited("Edit2", c.parameter);
        connection.edited("Edit1", "1");
        connection.pressed("Button1");
        ASSERT_TRUE(data.connected) << connection.state("Panel1").text;
        ASSERT_NE(state(), nullptr);
        const InitSeen byDialog = initSeen(*state());
        form.opened();
        form.edited("Edit1", "1");
        form.edited("Edit2", "1");
        form.pressed("Button1");
        ASSERT_EQ(rows().size(), 1u);
        EXPECT_EQ(initSeen(*state()), byDialog);
    }
}

TEST_F(FindModulesForm, ADriverFailureIsSaidFromACapitalLetter)
{
    const struct {
        int32_t code;
        std::string status;
    } cases[] = {
        {kx4860::kLibraryNotLoaded + kx::kComPort, " Chyba inicializace knihovny QCOM860.DLL"},
        {kx4860::kLibraryIncomplete + kx::kComPort, " Chybná knihovna QCOM860.DLL"},
        {kx4860::kWrongInitParameters, " Chyba inicializačních parametrů"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        HeldFake held("QCOM860");
        held.state()->initResult = c.code;
        open(kx::kComPort);
        form.edited("Edit2", "1");
        form.pressed("Button1");
        EXPECT_EQ(status(), c.status);
    }
}

TEST_F(FindModulesForm, AnAddressSearchShowsItsProgressAndEachFind)
{
    open(kx::kComPort);
    form.edited("Edit2", "3");
    std::vector<std::pair<int, int>> progress;
    Strings enabled;
    view.onPause = [&] {
        progress.emplace_back(form.state("ProgressBar1").value, form.state("ProgressBar1").maximum);
        enabled = view.enabledAtPauses.back();
    };
    form.pressed("Button1");
    EXPECT_EQ(rows(), (Rows{{"1", "", "", "KX-4860 ", "2.01"}}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}})) << "a pause between two";
    EXPECT_EQ(form.state("ProgressBar1").value, 4);
    EXPECT_EQ(enabled, Strings{"Button2"}) << "only Zastavit during the search";
    EXPECT_EQ(form.state("Label7").text, "Prohledáno 4 z 4, nalezeno 1");
    EXPECT_EQ(status(), " Hledání skončeno. Nalezeno modulů: 1");
    EXPECT_FALSE(form.state("Button2").enabled);
    EXPECT_EQ(form.state("Button1").enabled, true);
}

TEST_F(FindModulesForm, ZastavitStopsBeforeTheNextAddress)
{
    open(kx::kComPort);
    for (const int after : {1, 2}) {
        SCOPED_TRACE(after);
        int pauses = 0;
        view.onPause = [&] {
            if (++pauses == after)
                form.pressed("Button2");
        };
        form.pressed("Button1");
        const int tried = after + 1; // the one asked before the pause, then the stop
        EXPECT_EQ(form.state("Label7").text, forms::text::searchCount(tried, 256, 1));
        EXPECT_EQ(status(), forms::text::searchStopped(1));
        EXPECT_EQ(rows().size(), 1u) << "address 1 answered before the stop";
    }
}

// The keyboard alone: Enter on Hledat, the focus on Zastavit while the
// search runs (Esc stops it there), back on Hledat afterwards, where Esc
// closes again.
TEST_F(FindModulesForm, TheFocusDuringASearchAndEscStopsIt)
{
    open(kx::kComPort);
    const struct {
        const char *name;
        int escAt; // the pause at which Esc comes; 0 for none
        std::string status;
    } cases[] = {
        {"to the end", 0, forms::text::searchDone(1)},
        {"Esc", 2, forms::text::searchStopped(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form.edited("Edit2", "7");
        view.focusOn("Button1");
        Strings during;
        std::vector<bool> escClosed;
        int pauses = 0;
        view.onPause = [&] {
            during.push_back(view.focusedName());
            if (++pauses == c.escAt)
                escClosed.push_back(form.escape());
        };
        form.pressed("Button1");
        EXPECT_EQ(status(), c.status);
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during.front(), "Button2") << "Zastavit from the start";
        if (c.escAt) {
            EXPECT_EQ(escClosed, std::vector<bool>{false}) << "Esc stops, the window stays";
            EXPECT_EQ(during.size(), size_t(c.escAt)) << "no pause after the stop";
        }
        EXPECT_EQ(view.focusedName(), "Button1");
        EXPECT_TRUE(form.escape()) << "Esc closes again afterwards";
    }
}

// A stop from outside (a signal) stops a search as Zastavit does.
TEST_F(FindModulesForm, AStopOfEverySequenceEndsTheSearchAtTheNextAddress)
{
    open(kx::kComPort);
    int pauses = 0;
    view.onPause = [&] {
        if (++pauses == 1)
            forms::Form::stopEverySequence();
    };
    form.pressed("Button1");
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(form.state("Label7").text, forms::text::searchCount(2, 256, 1));
    EXPECT_EQ(status(), forms::text::searchStopped(1));
    pauses = 0;
    view.onPause = nullptr;
    form.edited("Edit2", "3");
    form.pressed("Button1");
    EXPECT_EQ(status(), forms::text::searchDone(1)) << "the next search runs whole";
}

TEST_F(FindModulesForm, AHostSearchAndTheModuleTakenIntoTheConnection)
{
    openHostSearch("127.0.0.1-127.0.0.3");
    form.pressed("Button1");
    EXPECT_EQ(rows(), (Rows{{"1", "127.0.0.1", "5001", "KX-4860 ", "2.01"},
                            {"1", "127.0.0.2", "5001", "KX-4860 ", "2.01"},
                            {"1", "127.0.0.3", "5001", "KX-4860 ", "2.01"}}));
    EXPECT_EQ(status(), forms::text::searchDone(3));

    form.pressed("Button3");
    EXPECT_EQ(data.converter.ip, "127.0.0.1") << "nothing chosen, nothing taken";
    form.selected("ListView1", 2);
    EXPECT_TRUE(form.state("Button3").enabled);
    data.moduleAddress = 9;
    form.pressed("Button3");
    EXPECT_EQ(data.converter.ip, "127.0.0.3");
    EXPECT_EQ(data.converter.port, 5001);
    EXPECT_EQ(data.moduleAddress, 1);
    EXPECT_EQ(data.interfaceType, kx::kLanConverter);
    EXPECT_EQ(status(), forms::text::kTaken);
}

TEST_F(FindModulesForm, EachTracedLineOfAHostSearchNamesTheHostAndPortAsked)
{
    openHostSearch("127.0.0.2-127.0.0.4");
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(kx::startTrace(folder.path / "trace.txt", "test", "KX-4860", error)) << error;
    form.pressed("Button1");
    kx::stopTrace();
    ASSERT_EQ(rows().size(), 3u);
    std::istringstream trace(TempFolder::read(folder.file("trace.txt")));
    std::string line;
    std::getline(trace, line); // the header
    Strings places;
    while (std::getline(trace, line)) {
        const size_t from = line.find("  KX-4860 ");
        const size_t to = line.find("  address ");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << line;
        places.push_back(line.substr(from + 10, to - from - 10));
    }
    // Three identification requests each, in the search's order.
    Strings expected;
    for (const char *host : {"127.0.0.2:5001", "127.0.0.3:5001", "127.0.0.4:5001"})
        expected.insert(expected.end(), 3, host);
    EXPECT_EQ(places, expected);
}

TEST_F(FindModulesForm, TakingAModuleOfAnotherHostEndsTheOpenConnection)
{
    connect(kx::kLanConverter);
    data.converter.ip = "127.0.0.1";
    open(kx::kLanConverter);
    form.selected("ComboBox1", 1);
    form.edited("Edit3", "127.0.0.2");
    form.pressed("Button1");
    form.selected("ListView1", 0);
    form.pressed("Button3");
    EXPECT_FALSE(data.connected) << "its handle belongs to the old host";
    EXPECT_EQ(data.converter.ip, "127.0.0.2");
}

} // namespace
