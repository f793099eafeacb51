/*
 * Tries a range of bus addresses or hosts, one identification per item, as jobs spread over the
 * workers. Each job first asks for a cancel, then fills a ScanEvent through probe and hands it to
 * a Tally that the workers share. The Tally's mutex guards the counts and lets one found, failed
 * or progress callback run at a time. The address scan keeps one instance per worker, while the
 * host scan opens one per item.
 */
#include "Scan.h"

#include "Jobs.h"
#include "kx4860/ResultCodes.h"

#include <mutex>

namespace kx {

namespace {

// The summary and the callbacks, one item at a time.
class Tally {
public:
    Tally(const ScanControl &control, size_t total)
        : control_(control)
    {
        summary_.total = total;
    }

    // The caller's callback runs before the mutex is taken, so a slow answer does not hold up
    // another worker's done(). A job that gets true gives up its item, so the flag means that at
    // least one item was left untried.
    bool cancelled()
    {
        if (!control_.cancelled || !control_.cancelled())
            return false;
        std::lock_guard lock(mutex_);
        summary_.cancelled = true;
        return true;
    }

    // An absent item raises tried alone, so the number absent is tried less found and failed.
    void done(const ScanEvent &event)
    {
        std::lock_guard lock(mutex_);
        ++summary_.tried;
        if (event.probe.kind == Probe::Kind::Found) {
            ++summary_.found;
            if (control_.found)
                control_.found(event);
        } else if (event.probe.kind == Probe::Kind::Failed) {
            ++summary_.failed;
            if (control_.failed)
                control_.failed(event);
        }
        if (control_.progress)
            control_.progress(summary_.tried, summary_.total);
    }

    ScanSummary summary()
    {
        std::lock_guard lock(mutex_);
        return summary_;
    }

private:
    const ScanControl &control_;
    std::mutex mutex_;
    ScanSummary summary_;
};

} // namespace

bool isSilence(int32_t code)
{
    return code == kx4860::kNoReply || code == kx4860::kNoConnection;
}

Probe probe(const Instance &instance, uint8_t address)
{
    Probe result;
    if (instance.code() != kx4860::kOk) {
        result.kind = Probe::Kind::Failed;
        result.step = instance.failedStep();
        result.code = instance.code();
        return result;
    }
    result.id = identify(instance.connection(address));
    result.code = result.id.status;
    // On silence kind keeps its default Absent, while code still holds the time-out status.
    if (result.id.ok())
        result.kind = Probe::Kind::Found;
    else if (!isSilence(result.id.status))
        result.kind = Probe::Kind::Failed;
    return result;
}

ScanSummary scanAddresses(const OpenInstance &open, uint8_t first, uint8_t last, const ScanControl &control)
{
    // Addresses 0 to 255 make 256 items, more than a uint8_t could count; a first above last makes
    // none.
    const size_t count = first <= last ? size_t(last - first + 1) : 0;
    Tally tally(control, count);
    runJobs(count, control.workers, [&] {
        // One instance a worker, asking address after address.
        auto instance = std::shared_ptr<Instance>(open(std::nullopt));
        auto firstItem = std::make_shared<bool>(true);
        return Job([&, instance, firstItem](size_t i) {
            if (tally.cancelled())
                return;
            // A worker's first item needs no pause, as its instance has identified nothing yet.
            // The cancel is not asked again after the pause, so this item still goes ahead.
            if (!*firstItem && control.pause)
                control.pause();
            *firstItem = false;
            ScanEvent event;
            event.index = i;
            event.address = uint8_t(first + i);
            event.probe = probe(*instance, event.address);
            tally.done(event);
        });
    });
    return tally.summary();
}

ScanSummary scanHosts(const OpenInstance &open, const HostRange &hosts, uint8_t address, const ScanControl &control)
{
    const size_t count = size_t(hosts.count());
    Tally tally(control, count);
    runJobs(count, control.workers, [&] {
        return Job([&](size_t i) {
            if (tally.cancelled())
                return;
            ScanEvent event;
            event.index = i;
            event.address = address;
            event.host = hosts.first + uint32_t(i);
            // The host is part of the instance: one for each.
            const std::unique_ptr<Instance> instance = open(event.host);
            event.probe = probe(*instance, address);
            tally.done(event);
        });
    });
    return tally.summary();
}

} // namespace kx
