#include "ScanCommands.h"

#include "Discovery.h"
#include "Interrupt.h"
#include "Outcome.h"
#include "Printable.h"

#include <bit>
#include <set>

namespace cli {

namespace {

// A scan under way: each find printed as it answers, each failure said
// once, the progress line; its outcome at the end. The module link calls
// it one item at a time.
class ScanRun {
public:
    // How an item is named before its identification or its failure's
    // reason, and the endpoint it was asked at.
    using Place = std::function<std::string(const kx::ScanEvent &, bool found)>;
    using At = std::function<Endpoint(const kx::ScanEvent &)>;

    ScanRun(Console &console, const Plan &plan, size_t count, std::string what)
        : console_(console)
        , printer_(console, plan.json)
        , count_(count)
        , what_(std::move(what))
    {
        console_.progress(0, what_ + ": 0 found");
    }

    // `where` is a find's JSON before its identification.
    kx::ScanControl control(const Plan &plan, size_t count, Place place, At at,
                            std::function<kx::Json(const kx::ScanEvent &)> where)
    {
        kx::ScanControl control;
        control.workers = effectiveJobs(plan, count);
        control.pause = pauseOf(plan.pauseMs);
        control.cancelled = [] { return interrupt::requested() != 0; };
        control.found = [this, place, where](const kx::ScanEvent &event) {
            kx::Json item = where(event);
            item.update(foundJson(event.probe.id));
            found(place(event, true) + identificationText(event.probe.id), item);
        };
        control.failed = [this, place, at](const kx::ScanEvent &event) {
            const Endpoint endpoint = at(event);
            const std::string error =
                (event.probe.step == kx::Instance::Step::None ? ""
                                                              : failedStepText(endpoint, event.probe.step) + ": ") +
                codeText(endpoint.type, event.probe.code);
            // A worker whose instance did not open fails each of its items alike.
            if (reported_.insert(error).second)
                console_.error(place(event, false) + error);
        };
        // The count is the scan's own: the printer's lock is never taken
        // under the console's, which the printer takes under its own.
        control.progress = [this](size_t, size_t) { step(); };
        return control;
    }

    // A find that is not a scan's event (discover's).
    void found(std::string_view line, const kx::Json &item)
    {
        printer_.found(line, item);
        ++found_;
    }
    // One more item asked.
    void step()
    {
        console_.step(count_, [&] { return what_ + ": " + std::to_string(found_) + " found"; });
    }

    // The exit code: 0 when a module answered and everything was tried.
    int finish(const kx::ScanSummary &summary, const std::string &nothing)
    {
        console_.endProgress();
        printer_.finish();
        if (interrupt::requested() || (stopsOnOutput_ && interrupt::stopping())) {
            console_.error("stopped by " + interrupt::stopName() + " after " + std::to_string(summary.tried) + " of " +
                           std::to_string(count_));
            // A failed standard output makes the run's end a file error.
            return interrupt::requested() ? interrupt::exitCode(interrupt::requested()) : kExitFile;
        }
        if (summary.found == 0)
            console_.error(nothing);
        if (summary.failed > 0)
            console_.error(std::to_string(summary.failed) + " of " + std::to_string(count_) + " could not be tried");
        return summary.found == 0 || summary.failed > 0 ? kExitFailed : kExitOk;
    }

    // A standard output that fails stops the run too, as it stops the
    // commands on one module; the scans go on and fail at the end.
    void stopOnOutput() { stopsOnOutput_ = true; }

private:
    bool stopsOnOutput_ = false;
    Console &console_;
    ScanPrinter printer_;
    size_t count_;
    std::string what_;
    size_t found_ = 0;
    std::set<std::string> reported_;
};

// "addresses 0-31", or "address 7" for one.
std::string addressesText(const AddressRange &range)
{
    return range.first == range.last ? "address " + std::to_string(range.first)
                                     : "addresses " + std::to_string(range.first) + "-" + std::to_string(range.last);
}

// "10.1.0.0/24": the interface's network as scan-hosts takes it, at most
// its 65536 addresses around the PC's own.
std::string networkOf(const kx::NetInterface &interface)
{
    const int prefix = std::max(16, std::popcount(interface.mask));
    const uint32_t mask = ~uint32_t(0) << (32 - prefix);
    return dottedAddress(interface.address & mask) + "/" + std::to_string(prefix);
}

// "eth0 10.1.0.1, eth1 10.2.0.1"
std::string interfacesText(const std::vector<kx::NetInterface> &interfaces)
{
    std::string text;
    for (const kx::NetInterface &interface : interfaces)
        text += (text.empty() ? "" : ", ") + kx::printable(interface.name) + " " + dottedAddress(interface.address);
    return text;
}

// A discover that could not start: nothing was sent.
int refuseDiscovery(const Plan &plan, Console &console, int exitCode, const std::string &message, const char *kind)
{
    Report report;
    fail(report, exitCode, message, kx::Json::object());
    report.json["error"]["kind"] = kind;
    emit(console, report, plan.json);
    return exitCode;
}

} // namespace

int scanAddresses(const Plan &plan, Console &console)
{
    const AddressRange range = plan.addresses;
    const size_t count = size_t(range.last - range.first + 1);
    const std::string rangeText = addressesText(range);
    ScanRun scan(console, plan, count, "scanning " + rangeText);
    const kx::ScanControl control = scan.control(
        plan, count, [](const kx::ScanEvent &event, bool) { return "address " + std::to_string(event.address) + ": "; },
        [&](const kx::ScanEvent &) { return plan.connection; },
        [](const kx::ScanEvent &event) {
            kx::Json where = kx::Json::object();
            where["address"] = event.address;
            return where;
        });
    // One instance a worker, asking address after address.
    const kx::ScanSummary summary =
        kx::scanAddresses([&](std::optional<uint32_t>) { return openInstance(plan.connection); }, uint8_t(range.first),
                          uint8_t(range.last), control);
    const std::string label = endpointLabel(plan.connection);
    return scan.finish(summary, "no module answered at " + rangeText + " of " + label.substr(0, label.rfind('/')));
}

int scanHosts(const Plan &plan, Console &console)
{
    const HostRange range = plan.hosts;
    const size_t count = size_t(range.count());
    const std::string rangeText = dottedAddress(range.first) + "-" + dottedAddress(range.last);
    ScanRun scan(console, plan, count, "scanning " + rangeText);
    const auto at = [&](std::optional<uint32_t> host) {
        Endpoint endpoint = plan.connection;
        endpoint.host = dottedAddress(*host);
        return endpoint;
    };
    const kx::ScanControl control = scan.control(
        plan, count,
        // A found module's line is a targets file line.
        [&](const kx::ScanEvent &event, bool found) { return endpointLabel(at(event.host)) + (found ? "  # " : ": "); },
        [&](const kx::ScanEvent &event) { return at(event.host); },
        [&](const kx::ScanEvent &event) {
            kx::Json where = kx::Json::object();
            where["host"] = dottedAddress(*event.host);
            where["port"] = plan.connection.port;
            where["address"] = plan.connection.address;
            return where;
        });
    // The host is part of the instance: one for each.
    const kx::ScanSummary summary = kx::scanHosts([&](std::optional<uint32_t> host) { return openInstance(at(host)); },
                                                  range, plan.connection.address, control);
    return scan.finish(summary, "no module answered at address " + std::to_string(plan.connection.address) + " in " +
                                    rangeText + ", port " + std::to_string(plan.connection.port));
}

int discover(const Plan &plan, Console &console)
{
    std::string error;
    const std::vector<kx::NetInterface> interfaces = kx::broadcastInterfaces(&error);
    if (interfaces.empty())
        return refuseDiscovery(plan, console, kExitFailed,
                               "no interface of this PC can broadcast (none is up with an IPv4 address, loopback "
                               "aside)" +
                                   (error.empty() ? "" : ": " + kx::printable(error)) + "; nothing was sent",
                               "network");
    if (plan.via && !kx::interfaceWithAddress(interfaces, *plan.via))
        return refuseDiscovery(plan, console, kExitUsage,
                               "--via " + dottedAddress(*plan.via) +
                                   ": no interface of this PC that can broadcast holds that address (they hold " +
                                   interfacesText(interfaces) + "); nothing was sent",
                               "usage");

    const AddressRange range = plan.addresses;
    const size_t count = size_t(range.last - range.first + 1);
    const std::string rangeText = addressesText(range);
    ScanRun scan(console, plan, count, "discovering " + rangeText);
    // Nobody reads the finds any more: no further address is asked.
    scan.stopOnOutput();
    kx::DiscoveryPlan discovery;
    discovery.first = uint8_t(range.first);
    discovery.last = uint8_t(range.last);
    discovery.port = uint16_t(plan.connection.port);
    discovery.timeoutMs = plan.connection.timeout;
    discovery.via = plan.via;
    size_t asked = 0;
    kx::DiscoveryControl control;
    control.cancelled = [] { return interrupt::stopping(); };
    control.progress = [&](size_t sent, size_t) {
        asked = sent;
        scan.step();
    };
    control.found = [&](const kx::Find &find) {
        Endpoint at = plan.connection;
        at.host = dottedAddress(find.ip);
        at.port = find.port;
        at.address = find.address;
        kx::Identification id;
        id.typeName = find.typeName;
        id.version = find.version;
        kx::Json item = kx::Json::object();
        item["host"] = at.host;
        item["port"] = find.port;
        item["address"] = find.address;
        item.update(foundJson(id));
        item["reachable"] = find.reachable;
        item["interface"] = find.via.name;
        item["via"] = dottedAddress(find.via.address);
        // A found module's line is a targets file line.
        scan.found(endpointLabel(at) + "  # " + identificationText(id), item);
        if (!find.reachable)
            console.error(at.host + " lies in none of this PC's networks: a unicast request to it will not be routed "
                                    "until this PC has an address in its network or a route to it");
    };
    const kx::DiscoverySummary summary = kx::discover(discovery, control);
    if (summary.problem != kx::DiscoverySummary::Problem::None) {
        console.endProgress();
        return refuseDiscovery(plan, console, kExitFailed,
                               "the broadcast could not be sent: " + kx::printable(summary.detail), "network");
    }
    kx::ScanSummary counts;
    counts.tried = asked;
    counts.found = summary.found;
    const std::string port = std::to_string(plan.connection.port);
    return scan.finish(counts, "no module answered the broadcast at " + rangeText + ", port " + port + " (" +
                                   interfacesText(summary.interfaces) +
                                   "); a module's firmware may not answer broadcasts: search a host range, as "
                                   "kx4860 --interface lan --port " +
                                   port + " -a " + std::to_string(range.first) + " scan-hosts " +
                                   networkOf(summary.interfaces.front()));
}

} // namespace cli
