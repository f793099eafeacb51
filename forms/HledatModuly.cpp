#include "HledatModuly.h"

#include "Discovery.h"
#include "FieldRules.h"
#include "InitBlock.h"
#include "NastavAdr.h"
#include "Qxxx860.h"
#include "Scan.h"
#include "Texts.h"
#include "kx4860/Cp1250.h"

#include <array>

namespace forms {

namespace {

constexpr int kCaptionWidth = 184 - 24 - 4; // up to the fields

// A broadcast find in none of the PC's networks is marked in the last
// column; its interface would need a column the table has no room for.
constexpr std::array<Column, 6> kColumns = {{
    {"Adresa", 60},
    {"IP adresa", 110},
    {"UDP port", 70},
    {"Typ", 100},
    {"Verze", 60},
    {text::kReachColumn, 80},
}};

constexpr std::array<Control, 18> kControls = {{
    {Kind::Label, "Label1", 24, 20, kCaptionWidth, 0, "Komunikační rozhraní"},
    {Kind::Label, "Label2", 184, 20, 352, 0, ""},
    {Kind::Label, "Label3", 24, 44, kCaptionWidth, 0, "Hledat"},
    {Kind::List, "ComboBox1", 184, 36, 169, 21, "", 0},
    {Kind::Label, "Label4", 24, 68, kCaptionWidth, 0, "Label4"},
    {Kind::Edit, "Edit1", 184, 60, 49, 21, "", 1},
    {Kind::Label, "Label5", 241, 68, 16, 0, "do"},
    {Kind::Edit, "Edit2", 264, 60, 49, 21, "", 2},
    {Kind::Label, "Label6", 24, 92, kCaptionWidth, 0, "Rozsah IP adres"},
    {Kind::Edit, "Edit3", 184, 84, 241, 21, "", 3},
    {Kind::Button, "Button1", 24, 120, 75, 25, "&Hledat", 4, false, {}, true},
    {Kind::Button, "Button2", 104, 120, 75, 25, "&Zastavit", 5, true},
    {Kind::Progress, "ProgressBar1", 192, 124, 344, 17},
    {Kind::Label, "Label7", 24, 156, 512, 0, ""},
    {Kind::Table, "ListView1", 24, 172, 512, 168, "", 6, false, kColumns},
    {Kind::Button, "Button3", 24, 352, 129, 25, "&Převzít do připojení", 7},
    {Kind::Button, "Button4", 461, 352, 75, 25, "Za&vřít", 8},
    {Kind::Panel, "StatusPanel", 0, 0, 250, kStatusBarHeight},
}};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

} // namespace

const Description kFindModulesDialog = {"HledatModuly", "Hledat moduly", 560, 412, true, kControls};

THledatModuly::THledatModuly(kx::TData *data)
    : Form(kFindModulesDialog)
    , data_(data)
{
    setText(id("StatusPanel"), std::string(text::kNoMessage));
    setEnabled(id("Button3"), false);
}

bool THledatModuly::searchingHosts() const
{
    return lan_ && index(id("ComboBox1")) == 1;
}

bool THledatModuly::searchingBroadcast() const
{
    return lan_ && index(id("ComboBox1")) == 2;
}

void THledatModuly::status(std::string_view text)
{
    showNow(id("StatusPanel"), std::string(text));
}

void THledatModuly::onOpened()
{
    if (!data_)
        return;
    const kx::InterfaceType *row = kx::interfaceType(data_->interfaceType);
    lan_ = row && row->fields == kx::InterfaceFields::Udp;
    setText(id("Label2"), row ? std::string(row->caption) : "");
    std::vector<std::string> searches{std::string(text::kSearchAddresses)};
    if (lan_) {
        searches.emplace_back(text::kSearchHosts);
        searches.emplace_back(text::kSearchBroadcast);
    }
    setItems(id("ComboBox1"), searches, 0);
    setText(id("Edit1"), "0");
    setText(id("Edit2"), "255");
    setText(id("Edit3"), lan_ ? kx::udpParameters(*data_, data_->interfaceType).ip : "");
    showMode();
}

void THledatModuly::onSelected(ControlId list)
{
    if (list == id("ComboBox1"))
        showMode();
    else if (list == id("ListView1"))
        setEnabled(id("Button3"), index(id("ListView1")) >= 0);
}

// Hosts are asked at one address, the connection's at first; a broadcast
// asks a range of addresses, the connection's alone at first.
void THledatModuly::showMode()
{
    const bool hosts = searchingHosts();
    const bool broadcast = searchingBroadcast();
    setText(id("Label4"), std::string(hosts ? text::kAddressAt : text::kAddressesFrom));
    setText(id("Edit1"), hosts || broadcast ? std::to_string(data_->moduleAddress) : "0");
    if (broadcast)
        setText(id("Edit2"), std::to_string(data_->moduleAddress));
    for (const ControlId control : {id("Label5"), id("Edit2")})
        setVisible(control, !hosts);
    for (const ControlId control : {id("Label6"), id("Edit3")})
        setVisible(control, hosts);
}

void THledatModuly::onPressed(ControlId button)
{
    if (!data_)
        return;
    if (button == id("Button1"))
        search();
    else if (button == id("Button3"))
        takeSelected();
    else if (button == id("Button4"))
        close();
}

bool THledatModuly::takeRanges(Ranges &ranges)
{
    const kx::FieldRule &address = kx::ruleOf(kx::Field::Address);
    const std::string outside = " " + std::string(address.message);
    if (!TextNaBajt(text(id("Edit1")), uint8_t(address.low), uint8_t(address.high), ranges.first)) {
        status(outside);
        focusOn(id("Edit1"));
        return false;
    }
    if (!searchingHosts()) {
        if (!TextNaBajt(text(id("Edit2")), uint8_t(address.low), uint8_t(address.high), ranges.last)) {
            status(outside);
            focusOn(id("Edit2"));
            return false;
        }
        if (ranges.first > ranges.last) {
            status(text::kFromAboveTo);
            focusOn(id("Edit1"));
            return false;
        }
        return true;
    }
    const kx::HostRangeParse parsed = kx::parseHostRange(text(id("Edit3")), kMaxSearchHosts);
    if (parsed.problem != kx::HostRangeProblem::None || !parsed.range) {
        switch (parsed.problem) {
        case kx::HostRangeProblem::Reversed:
            status(text::kHostsReversed);
            break;
        case kx::HostRangeProblem::TooMany:
            status(text::kTooManyHosts);
            break;
        default:
            status(text::kInvalidHostRange);
            break;
        }
        focusOn(id("Edit3"));
        return false;
    }
    ranges.hosts = *parsed.range;
    return true;
}

void THledatModuly::search()
{
    // Nothing to take until a new find is chosen, also when the ranges are
    // refused: the list and its count are the last search's no more.
    // Before the sequence, which gives each button back the state it had.
    found_.clear();
    setRows(id("ListView1"), {}, -1);
    setText(id("Label7"), "");
    showProgress(id("ProgressBar1"), 0, 1);
    setEnabled(id("Button3"), false);
    Ranges ranges;
    if (!takeRanges(ranges))
        return;
    const Sequence sequence(*this);
    status(text::kSearching);
    if (searchingBroadcast())
        return searchBroadcast(ranges);

    const bool hosts = searchingHosts();
    const uint8_t type = data_->interfaceType;
    // The instances are the bound library's: an open connection's, else
    // the library of the record's interface, bound here.
    if (!data_->connected || data_->driverHandle == 0) {
        if (const int32_t bound = kx::driverBind(type); bound != kx4860::kOk)
            return status(text::failureStatus(kx::errorText(type, bound)));
    }
    // Each instance points at its own host's text.
    std::string connectionHostText;
    const kx::InitBlock init = kx::initBlockOf(*data_, connectionHostText);
    const uint8_t baudIndex = uint8_t(kx::BaudToIndex(int32_t(data_->baudRate)));
    const int32_t port = lan_ ? kx::udpParameters(*data_, type).port : 0;
    const std::string connectionHost = lan_ ? kx::udpParameters(*data_, type).ip : "";
    const size_t total = hosts ? size_t(ranges.hosts.count()) : size_t(ranges.last - ranges.first + 1);
    int foundCount = 0;
    showProgress(id("ProgressBar1"), 0, int(total));
    setText(id("Label7"), text::searchCount(0, int(total), 0));

    const kx::OpenInstance open = [&](std::optional<uint32_t> host) {
        const std::string place = host ? kx::dottedAddress(*host) : connectionHost;
        return std::make_unique<kx::Instance>(type, init, baudIndex, kx4860::cp1250::fromUtf8(place));
    };
    kx::ScanControl control;
    control.workers = 1; // the window's own thread: it paints every find
    control.pause = [this] { pause(); };
    control.progress = [&](size_t done, size_t all) {
        showProgress(id("ProgressBar1"), int(done), int(all));
        setText(id("Label7"), text::searchCount(int(done), int(all), foundCount));
    };
    control.cancelled = [this, hosts] {
        // Each host is an instance of its own, with no pause between two.
        if (hosts)
            pause();
        return stopRequested();
    };
    control.found = [&](const kx::ScanEvent &event) {
        const std::string host = event.host ? kx::dottedAddress(*event.host) : connectionHost;
        found_.push_back({lan_ ? host : "", port, event.address,
                          kx::identificationText(event.probe.id.typeName, event.probe.id.version)});
        ++foundCount;
        addRow(id("ListView1"),
               {std::to_string(event.address), lan_ ? host : "", lan_ ? std::to_string(port) : "",
                kx4860::cp1250::toUtf8(event.probe.id.typeName), kx4860::cp1250::toUtf8(event.probe.id.version), ""});
    };
    std::string failure; // the first, for a search that found nothing
    control.failed = [&](const kx::ScanEvent &event) {
        if (failure.empty())
            failure = text::failureStatus(kx::errorText(type, event.probe.code));
    };
    const kx::ScanSummary summary = hosts ? kx::scanHosts(open, ranges.hosts, ranges.first, control)
                                          : kx::scanAddresses(open, ranges.first, ranges.last, control);
    setText(id("Label7"), text::searchCount(int(summary.tried), int(summary.total), foundCount));
    if (foundCount == 0 && !failure.empty())
        return status(failure);
    status(summary.cancelled ? text::searchStopped(foundCount) : text::searchDone(foundCount));
}

// Every interface of the PC that can broadcast, at the record's port, with
// its time-out after the last request (the tool's too); the window stays
// alive through the core's idle calls.
void THledatModuly::searchBroadcast(const Ranges &ranges)
{
    const kx::UdpParameters &udp = kx::udpParameters(*data_, data_->interfaceType);
    kx::DiscoveryPlan plan;
    plan.first = ranges.first;
    plan.last = ranges.last;
    plan.port = uint16_t(udp.port);
    plan.timeoutMs = udp.timeout;
    const int total = ranges.last - ranges.first + 1;
    int foundCount = 0;
    showProgress(id("ProgressBar1"), 0, total);
    setText(id("Label7"), text::searchCount(0, total, 0));

    kx::DiscoveryControl control;
    control.idle = [this] { pause(); };
    control.cancelled = [this] { return stopRequested(); };
    control.progress = [&](size_t sent, size_t all) {
        showProgress(id("ProgressBar1"), int(sent), int(all));
        setText(id("Label7"), text::searchCount(int(sent), int(all), foundCount));
    };
    control.found = [&](const kx::Find &find) {
        const std::string host = kx::dottedAddress(find.ip);
        found_.push_back({host, find.port, find.address, kx::identificationText(find.typeName, find.version)});
        ++foundCount;
        addRow(id("ListView1"),
               {std::to_string(find.address), host, std::to_string(find.port), kx4860::cp1250::toUtf8(find.typeName),
                kx4860::cp1250::toUtf8(find.version), find.reachable ? "" : std::string(text::kUnreachable)});
    };
    const kx::DiscoverySummary summary = kx::discover(plan, control);
    switch (summary.problem) {
    case kx::DiscoverySummary::Problem::NoInterface:
        return status(text::kNoBroadcastInterface);
    case kx::DiscoverySummary::Problem::SocketFailed:
        return status(text::kBroadcastFailed);
    case kx::DiscoverySummary::Problem::None:
        break;
    }
    if (summary.cancelled)
        return status(text::searchStopped(foundCount));
    setText(id("Label7"), text::searchCount(total, total, foundCount));
    status(foundCount == 0 ? std::string(text::kNoBroadcastAnswer) : text::searchDone(foundCount));
}

// As if typed in the connection dialog and initialised there: the address,
// and a LAN module's host and port, go into the record. A connection to
// another host ends; one that goes on talks to the module taken, whose
// identification the main window shows. The settings file takes them when
// the program closes.
void THledatModuly::takeSelected()
{
    const int row = index(id("ListView1"));
    if (row < 0 || size_t(row) >= found_.size())
        return;
    const Found &module = found_[size_t(row)];
    if (!module.host.empty()) {
        kx::UdpParameters &udp = kx::udpParameters(*data_, data_->interfaceType);
        if (udp.ip != module.host || udp.port != module.port)
            kx::closeConnection(*data_);
        udp.ip = module.host;
        udp.port = module.port;
    }
    data_->moduleAddress = module.address;
    if (data_->connected)
        data_->identification = module.identification;
    status(text::kTaken);
}

} // namespace forms
