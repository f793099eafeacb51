#include "ScanCommands.h"

#include "Interrupt.h"
#include "Outcome.h"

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
            printer_.found(place(event, true) + identificationText(event.probe.id), item);
            ++found_;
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
        control.progress = [this](size_t, size_t) {
            console_.step(count_, [&] { return what_ + ": " + std::to_string(found_) + " found"; });
        };
        return control;
    }

    // The exit code: 0 when a module answered and everything was tried.
    int finish(const kx::ScanSummary &summary, const std::string &nothing)
    {
        console_.endProgress();
        printer_.finish();
        if (const int signal = interrupt::requested()) {
            console_.error("stopped by " + interrupt::requestName() + " after " + std::to_string(summary.tried) +
                           " of " + std::to_string(count_));
            return interrupt::exitCode(signal);
        }
        if (summary.found == 0)
            console_.error(nothing);
        if (summary.failed > 0)
            console_.error(std::to_string(summary.failed) + " of " + std::to_string(count_) + " could not be tried");
        return summary.found == 0 || summary.failed > 0 ? kExitFailed : kExitOk;
    }

private:
    Console &console_;
    ScanPrinter printer_;
    size_t count_;
    std::string what_;
    size_t found_ = 0;
    std::set<std::string> reported_;
};

} // namespace

int scanAddresses(const Plan &plan, Console &console)
{
    const AddressRange range = plan.addresses;
    const size_t count = size_t(range.last - range.first + 1);
    // "addresses 0-31", or "address 7" for one.
    const std::string rangeText = range.first == range.last
                                      ? "address " + std::to_string(range.first)
                                      : "addresses " + std::to_string(range.first) + "-" + std::to_string(range.last);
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

} // namespace cli
