// "Hledat moduly": the checks before a search, the search's progress, its
// finds and its stop, and the module taken into the connection settings;
// against the stand-in libraries, whose software module answers at
// address 1 whatever host is asked. The broadcast search runs against the
// namespace plant only (tests/support/netns-plant.sh), never elsewhere.
#include "FormFixture.h"
#include "HledatModuly.h"
#include "Pripojeni.h"
#include "ScriptedAsk.h"
#include "Texts.h"
#include "Trace.h"
#include "kx4860/ResultCodes.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

using forms::THledatModuly;
using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

// The record sits in the base class, so it is there before the form that keeps working on it and
// outlives it. The view is declared after the form because its destructor detaches itself from the
// form; the other way round it would touch a form already gone.
class FindModulesForm : public ConnectedRecord {
protected:
    void SetUp() override
    {
        ConnectedRecord::SetUp();
        data.moduleAddress = 1;
    }
    void open(uint8_t type)
    {
        // The type has to be in the record before opened(), which builds the list of searches from
        // it. Tests call this repeatedly on one form, so each opening must replace what the last
        // one offered.
        data.interfaceType = type;
        form.opened();
    }
    // The converter's hosts in `range`, on its port 5001, not yet searched.
    void openHostSearch(const char *range)
    {
        data.converter.ip = "127.0.0.1";
        data.converter.port = 5001;
        open(kx::kLanConverter);
        // The kind of search is chosen first and the range typed last, so that the text given here
        // replaces the connection's own host, which the form offers in Edit3.
        form.selected("ComboBox1", 1);
        form.edited("Edit3", range);
    }
    const std::string &status() const { return form.state("StatusPanel").text; }
    // state() belongs to the library of the record's present interface type, and the count runs on
    // from one search to the next. Tests that search more than once therefore compare it before
    // and after; no state counts as nothing sent.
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
    EXPECT_EQ(form.state("ComboBox1").items, (Strings{"Adresy modulů", "IP adresy v síti", "Celá síť (všesměrově)"}));
    form.selected("ComboBox1", 1);
    EXPECT_TRUE(form.searchingHosts());
    EXPECT_EQ(form.state("Label4").text, "Adresa modulu");
    EXPECT_EQ(form.state("Edit1").text, "7") << "the hosts are asked at the connection's address";
    EXPECT_EQ(form.state("Edit3").text, "127.0.0.9");
    EXPECT_TRUE(form.state("Edit3").visible);
    EXPECT_FALSE(form.state("Edit2").visible);
}

// A broadcast reaches modules over UDP only: offered for the LAN types.
TEST_F(FindModulesForm, TheBroadcastIsOfferedForTheLanInterfaceTypesOnly)
{
    const Strings bus{"Adresy modulů"};
    const Strings lan{"Adresy modulů", "IP adresy v síti", "Celá síť (všesměrově)"};
    const struct {
        uint8_t type;
        Strings searches;
    } cases[] = {{kx::kComPort, bus},      {kx::kIsaCard, bus},      {kx::kPciCard, bus},
                 {kx::kUsbConverter, bus}, {kx::kLanConverter, lan}, {kx::kPcLan, lan}};
    data.moduleAddress = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        open(c.type);
        EXPECT_EQ(form.state("ComboBox1").items, c.searches);
        // The bus types end here: their list has a single entry, so there is no index 2 to choose.
        if (c.searches.size() < 3)
            continue;
        form.selected("ComboBox1", 2);
        EXPECT_TRUE(form.searchingBroadcast());
        EXPECT_FALSE(form.searchingHosts());
        EXPECT_EQ(form.state("Label4").text, "Adresy modulů od");
        EXPECT_EQ(form.state("Edit1").text, "7") << "the connection's address alone at first";
        EXPECT_EQ(form.state("Edit2").text, "7");
        EXPECT_TRUE(form.state("Edit2").visible);
        EXPECT_FALSE(form.state("Edit3").visible) << "no host range: every network of the PC";
        // Back to the plain address search, the start must return from 7 to 0; left at the
        // broadcast's single address, the search would pass over the addresses below it.
        form.selected("ComboBox1", 0);
        EXPECT_FALSE(form.searchingBroadcast());
        EXPECT_EQ(form.state("Edit1").text, "0");
    }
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
        // Chosen before the fields are filled, since a choice of search may put its own values
        // into them.
        form.selected("ComboBox1", c.search);
        form.edited("Edit1", c.from);
        form.edited("Edit2", c.to);
        form.edited("Edit3", c.hosts);
        // The focus starts on the button, so finding it on a field afterwards proves that the
        // refusal moved it there. focusOn sets the view's focus directly and adds nothing to the
        // events counted below.
        view.focusOn("Button1");
        form.pressed("Button1");
        EXPECT_EQ(status(), c.message) << c.from << " " << c.to << " " << c.hosts;
        EXPECT_EQ(view.focusedName(), c.focus) << c.from << " " << c.to << " " << c.hosts;
    }
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "pause"), 0) << "no sequence ran: nothing paused";
    // The two counts add up to all the events, so nothing else was painted, no menu item changed
    // and the window did not close.
    EXPECT_EQ(long(view.events.size()), std::count(view.events.begin(), view.events.end(), "paint StatusPanel") +
                                            std::count(view.events.begin(), view.events.end(), "paint ProgressBar1"))
        << "the message, and the last search's progress put back";
}

TEST_F(FindModulesForm, ARefusedRangeClearsTheLastSearchsFinds)
{
    // Each refusal follows a search that did find something. Addresses 0 to 3 include the module
    // at 1, which gives one row; that row is chosen so that Button3 is enabled and its going grey
    // can be seen.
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
        // The good search before has already sent requests, so the refused one is measured against
        // the count as it stands now, not against 0.
        const int sentBefore = sent();
        form.pressed("Button1");
        // searchDone(1) is what the good search left in the status; still seeing it would mean the
        // refusal was not reported.
        EXPECT_NE(status(), forms::text::searchDone(1)) << "refused";
        EXPECT_EQ(sent(), sentBefore);
        EXPECT_EQ(rows(), Rows{});
        EXPECT_EQ(form.state("Label7").text, "") << "no count of a search that did not run";
        EXPECT_EQ(form.state("ProgressBar1").value, 0);
        EXPECT_FALSE(form.state("Button3").enabled) << "nothing to take";
        const std::string host = data.converter.ip;
        // Pressed although disabled: a row remembered from the cleared list must not find its way
        // into the record.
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
    // Copies, not references: the search initialises the same library again and overwrites its
    // state, while the dialog's values must last until the comparison. Element 0 of the block is
    // left out, and the host is read only where a block was handed over; with a plain value it
    // stays empty.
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
        // The dialog and the search share one record. What the dialog leaves there on connecting
        // is what the search has to open the module with.
        forms::TForm2 connection(&data);
        connection.opened();
        connection.selected("ComboBox2", c.type);
        connection.edited("Edit2", c.parameter);
        connection.edited("Edit1", "1");
        connection.pressed("Button1");
        ASSERT_TRUE(data.connected) << connection.state("Panel1").text;
        ASSERT_NE(state(), nullptr);
        // Taken before the search runs, as the search writes to the same state.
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
    // The first two codes carry the interface type added to a base, and their texts name that
    // type's library; the third stands alone and names none. The whole status is compared, its
    // leading space included.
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
        // Held from before the search, so that the failure can be put into the library's state
        // first and is met when the search initialises it. Being local to the loop, it is set up
        // anew for each code.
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
    // The view notes the enabled inputs before it calls this hook, so the last entry belongs to
    // the present pause. `enabled` is overwritten each time and ends up holding the last pause of
    // the search.
    view.onPause = [&] {
        progress.emplace_back(form.state("ProgressBar1").value, form.state("ProgressBar1").maximum);
        enabled = view.enabledAtPauses.back();
    };
    form.pressed("Button1");
    // The columns are address, host, port, type, version and a remark; a module on a COM port has
    // neither host nor port.
    EXPECT_EQ(rows(), (Rows{{"1", "", "", "KX-4860 ", "2.01", ""}}));
    // Four addresses, 0 to 3, have three pauses between them, and the bar shows how many are done:
    // 1, 2, 3. It reaches 4 only after the last pause.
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
    // The range is the default 0 to 255. A stop at the first pause, when address 0 is done, still
    // counts 2 of 256: address 1 is finished and its module listed. At the second pause the count
    // is 3. The second round also shows that neither the earlier stop nor the earlier row is
    // carried over.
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
        // Eight addresses, 0 to 7, so that the second pause, where Esc comes, is well before the
        // end.
        form.edited("Edit2", "7");
        view.focusOn("Button1");
        Strings during;
        // A list rather than a flag: an Esc that was never pressed leaves it empty and cannot pass
        // for one that answered false.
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
        // The view drops the focus of a control that gets disabled, as Zastavit does at the end.
        // Unless the form gave the focus back itself, the name would be empty here.
        EXPECT_EQ(view.focusedName(), "Button1");
        EXPECT_TRUE(form.escape()) << "Esc closes again afterwards";
    }
}

// A stop from outside (a signal) stops a search as Zastavit does.
TEST_F(FindModulesForm, AStopOfEverySequenceEndsTheSearchAtTheNextAddress)
{
    open(kx::kComPort);
    int pauses = 0;
    // The stop is asked of no particular form, yet the running search must take notice. As with
    // Zastavit at the first pause, the address after it is still counted, hence 2 of 256.
    view.onPause = [&] {
        if (++pauses == 1)
            forms::Form::stopEverySequence();
    };
    form.pressed("Button1");
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(form.state("Label7").text, forms::text::searchCount(2, 256, 1));
    EXPECT_EQ(status(), forms::text::searchStopped(1));
    pauses = 0;
    // With the count back at 0 the hook would stop the next search as well. Without it, a search
    // cut short could only mean that the old request to stop was still in force.
    view.onPause = nullptr;
    form.edited("Edit2", "3");
    form.pressed("Button1");
    EXPECT_EQ(status(), forms::text::searchDone(1)) << "the next search runs whole";
}

TEST_F(FindModulesForm, AHostSearchAndTheModuleTakenIntoTheConnection)
{
    openHostSearch("127.0.0.1-127.0.0.3");
    form.pressed("Button1");
    EXPECT_EQ(rows(), (Rows{{"1", "127.0.0.1", "5001", "KX-4860 ", "2.01", ""},
                            {"1", "127.0.0.2", "5001", "KX-4860 ", "2.01", ""},
                            {"1", "127.0.0.3", "5001", "KX-4860 ", "2.01", ""}}));
    EXPECT_EQ(status(), forms::text::searchDone(3));

    form.pressed("Button3");
    EXPECT_EQ(data.converter.ip, "127.0.0.1") << "nothing chosen, nothing taken";
    // Row 2 is the third host. The first one already stands in the record, so taking it would
    // prove nothing.
    form.selected("ListView1", 2);
    EXPECT_TRUE(form.state("Button3").enabled);
    // Moved away from 1, or the check that the find's address is taken over would pass without
    // anything being written.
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
    // Stopped before the file is read, so that the lines are complete and nothing later is added
    // to them.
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
    // Nine lines in all, three for each host. An extra request, a missing one or a host out of
    // turn fails the comparison.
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

// The broadcast search inside the plant: 10.1.0.10 and 10.3.0.30 (in no
// network of the PC) at address 1, 10.2.0.20 at address 7; a wrong checksum
// at 10.1.0.40, a silent module at 10.1.0.50 and one 400 ms late at
// 10.1.0.60 (address 9, port 5002). Outside it, skipped.
class FindModulesBroadcast : public FindModulesForm {
protected:
    void SetUp() override
    {
        // Checked before anything else: a skip in SetUp keeps the test's body from running, so no
        // test of this class gets as far as sending.
        if (!std::getenv("KX_PLANT"))
            GTEST_SKIP() << "only inside tests/support/netns-plant.sh: a broadcast never leaves the plant";
        FindModulesForm::SetUp();
        // The time-out generous: the finds are asserted, not the time.
        for (kx::UdpParameters *udp : {&data.lan, &data.converter}) {
            udp->ip = "127.0.0.1";
            // The port decides who is asked. At 5000 the late module on port 5002 stays out of the
            // finds, so a search of all addresses has three rows; the time-out test sets 5002 to
            // reach it.
            udp->port = 5000;
            udp->timeout = 1000;
        }
    }
    void search(const char *from, const char *to, uint8_t type = kx::kPcLan)
    {
        open(type);
        // Choosing the broadcast puts the connection's address into both fields, so the range has
        // to be typed after it.
        form.selected("ComboBox1", 2);
        form.edited("Edit1", from);
        form.edited("Edit2", to);
        form.pressed("Button1");
    }
    Rows sortedRows() const
    {
        Rows sorted = rows();
        // Replies come in whatever order the network brings them, so the rows are sorted by host
        // before they are compared. Comparing as text is enough here, as the expected hosts
        // already differ in their second number.
        std::sort(sorted.begin(), sorted.end(), [](const Strings &a, const Strings &b) { return a[1] < b[1]; });
        return sorted;
    }
};

TEST_F(FindModulesBroadcast, EveryModuleOnceAndTheForeignOneMarked)
{
    std::vector<std::pair<int, int>> progress;
    std::vector<Strings> enabled;
    view.onPause = [&] {
        progress.emplace_back(form.state("ProgressBar1").value, form.state("ProgressBar1").maximum);
        enabled.push_back(view.enabledAtPauses.back());
    };
    search("0", "255");
    EXPECT_EQ(sortedRows(), (Rows{{"1", "10.1.0.10", "5000", "KX-4860 ", "2.01", ""},
                                  {"7", "10.2.0.20", "5000", "KX-4860 ", "2.01", ""},
                                  {"1", "10.3.0.30", "5000", "KX-4860 ", "2.01", "mimo síť"}}))
        << "no wrong checksum, none twice";
    EXPECT_EQ(status(), forms::text::searchDone(3));
    EXPECT_EQ(form.state("Label7").text, "Prohledáno 256 z 256, nalezeno 3");
    EXPECT_EQ(form.state("ProgressBar1").value, 256);
    ASSERT_FALSE(progress.empty()) << "the window kept alive while it waits";
    // The pairs compare by the bar's value first, so sorted means that the bar never moved back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back().second, 256);
    for (const Strings &inputs : enabled)
        ASSERT_EQ(inputs, Strings{"Button2"}) << "only Zastavit during the search";
    EXPECT_TRUE(form.state("Button1").enabled);
    EXPECT_FALSE(form.state("Button2").enabled);
    EXPECT_EQ(sent(), 0) << "no driver asked";
}

TEST_F(FindModulesBroadcast, NothingAnsweredSuggestsTheHostSearch)
{
    search("200", "201");
    EXPECT_EQ(rows(), Rows{});
    // A whole search without a find has a text of its own in place of the usual count of 0, and
    // points to the search that asks each host by itself.
    EXPECT_EQ(status(), " Na všesměrový dotaz neodpověděl žádný modul. Zkuste hledat IP adresy v síti.");
    EXPECT_EQ(form.state("Label7").text, "Prohledáno 2 z 2, nalezeno 0");
    EXPECT_FALSE(form.state("Button3").enabled);
}

// The replies are awaited for the connection's UDP time-out after the last
// request, as the tool's --timeout: a slow module is found within it only.
TEST_F(FindModulesBroadcast, TheRepliesAreAwaitedForTheConnectionsTimeOut)
{
    // The module answers 400 ms late: 1500 ms is enough for it, 100 ms is not. The second case
    // also needs the first one's row to be cleared.
    const struct {
        int32_t timeout;
        Rows rows;
        std::string status;
    } cases[] = {
        {1500, {{"9", "10.1.0.60", "5002", "KX-4860 ", "2.01", ""}}, forms::text::searchDone(1)},
        {100, {}, std::string(forms::text::kNoBroadcastAnswer)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timeout);
        // Set in `lan` because search() runs as the PC's LAN here; the converter's values would
        // have no part in it.
        data.lan.port = 5002;
        data.lan.timeout = c.timeout;
        search("9", "9");
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(status(), c.status);
    }
}

// Zastavit at the first pause, while the requests still go out; and Esc
// later, while the replies are gathered: the search ends there.
TEST_F(FindModulesBroadcast, ZastavitEndsTheSearchAtOnce)
{
    const struct {
        const char *name;
        // Read for Zastavit only. Esc waits until the bar is full, so its 0 is not compared with
        // anything.
        int at; // the pause at which the stop comes
        bool esc;
    } cases[] = {{"Zastavit while sending", 1, false}, {"Esc while gathering", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int pauses = 0;
        int after = -1; // the pauses after the stop
        view.onPause = [&] {
            ++pauses;
            // Comes before the check for the stop, so the pause in which the stop is given is not
            // counted itself: `after` goes from -1 to 0 there and grows from the next pause on.
            if (after >= 0)
                ++after;
            // Gathering: every request sent.
            const bool gathering = form.state("ProgressBar1").value == form.state("ProgressBar1").maximum;
            if (after < 0 && (c.esc ? gathering : pauses == c.at)) {
                after = 0;
                if (c.esc) {
                    EXPECT_FALSE(form.escape()) << "Esc stops, the window stays";
                } else {
                    form.pressed("Button2");
                }
            }
        };
        search("0", "255");
        // Still -1 if the awaited moment never came, in which case the checks below would say
        // nothing about a stop.
        ASSERT_GE(after, 0) << "stopped";
        EXPECT_LE(after, 1) << "at most one idle call after the stop";
        // How many modules answered before the stop depends on timing, so the number is not fixed;
        // the status only has to agree with the rows shown.
        const int foundCount = int(rows().size());
        EXPECT_EQ(status(), forms::text::searchStopped(foundCount));
        // Esc is given once the bar is full, so only the stop while sending can leave it short of
        // 256.
        if (!c.esc) {
            EXPECT_LT(form.state("ProgressBar1").value, 256) << "not every address asked";
        }
        EXPECT_TRUE(form.state("Button1").enabled);
    }
    // The hook refers to the loop's local variables, which are gone by now; it has to be dropped
    // before a search pauses again.
    view.onPause = nullptr;
    search("0", "255");
    EXPECT_EQ(status(), forms::text::searchDone(3)) << "the next search runs whole";
    EXPECT_EQ(rows().size(), 3u) << "the stopped search's rows gone, none twice";
}

// The find taken ends a connection to another host, and the connection
// dialog then starts from it and opens the library on it (the converter's
// stand-in, which has a module to answer).
TEST_F(FindModulesBroadcast, TheFindTakenIsWhereTheConnectionDialogStarts)
{
    HeldFake held("QKX4860"); // its module lives on when the connection ends
    connect(kx::kLanConverter);
    data.moduleAddress = 1;
    // Address 7 alone, searched as the converter, so the find is taken into `converter` and `lan`
    // can be checked as unchanged.
    search("7", "7", kx::kLanConverter);
    ASSERT_EQ(rows(), (Rows{{"7", "10.2.0.20", "5000", "KX-4860 ", "2.01", ""}}));
    ASSERT_TRUE(data.connected) << "the search leaves the connection alone";
    form.selected("ListView1", 0);
    form.pressed("Button3");
    EXPECT_EQ(status(), forms::text::kTaken);
    EXPECT_FALSE(data.connected) << "its handle belongs to 127.0.0.1";
    EXPECT_EQ(data.converter.ip, "10.2.0.20");
    EXPECT_EQ(data.converter.port, 5000);
    EXPECT_EQ(data.lan.ip, "127.0.0.1") << "the other LAN type's untouched";
    EXPECT_EQ(data.moduleAddress, 7);
    EXPECT_EQ(data.interfaceType, kx::kLanConverter);

    module().setAddress(7); // the stand-in's module, as the one found
    forms::TForm2 connection(&data);
    connection.opened();
    EXPECT_EQ(connection.state("Edit2").text, "10.2.0.20");
    EXPECT_EQ(connection.state("Edit3").text, "5000");
    EXPECT_EQ(connection.state("Edit1").text, "7");
    connection.pressed("Button1");
    ASSERT_TRUE(data.connected) << connection.state("Panel1").text;
    // The dialog's fields alone would not show this: the host that reached the library's _Init is
    // the one found.
    EXPECT_EQ(initSeen(*state()).host, "10.2.0.20");
}

// In a network namespace of its own with no interface but loopback (down):
// no interface to send from, nothing sent. Skipped anywhere else.
TEST_F(FindModulesForm, WithNoInterfaceToBroadcastFromNothingIsSent)
{
    // The test belongs to the plain fixture, since the broadcast one would skip it for want of the
    // plant.
    if (!std::getenv("KX_BARE_NETNS"))
        GTEST_SKIP() << "only inside a bare network namespace";
    open(kx::kPcLan);
    form.selected("ComboBox1", 2);
    form.pressed("Button1");
    EXPECT_EQ(status(), " Žádné síťové rozhraní PC nemůže vysílat všesměrově.");
    EXPECT_EQ(rows(), Rows{});
    // A search that could not begin must still leave the window ready for another try.
    EXPECT_TRUE(form.state("Button1").enabled);
}

} // namespace
