// Looking for modules: every bus address of a range on one interface, or
// one address at every host of a range on the LAN, on a few workers each
// with its own driver instance. Progress, a cancel between two
// identifications, and each module as it answers.
#pragma once

#include "DriverInstance.h"
#include "HostRange.h"
#include "Sequences.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

// A failure code is "nothing answered": the time-out codes of the driver
// contract (kNoReply, and kNoConnection as QLAN and the LAN converter give
// it).
bool isSilence(int32_t code);

// What one address or host came to.
struct Probe {
    enum class Kind { Absent, Found, Failed } kind = Kind::Absent;
    Identification id; // Found: type and version
    // Failed: the instance's failed step (Open, Line) with its code, or
    // Step::None and the identification's status.
    Instance::Step step = Instance::Step::None;
    int32_t code = 0;
};

// Identifies the module at `address` on an instance: Found, Absent when
// nothing answered (isSilence), Failed for any other failure.
Probe probe(const Instance &instance, uint8_t address);

// One address or host tried.
struct ScanEvent {
    size_t index = 0;             // in the range, from 0
    uint8_t address = 0;          // the bus address asked
    std::optional<uint32_t> host; // a host scan's host
    Probe probe;
};

// Each may be empty. The callbacks come from the workers' threads, one at
// a time (under the scan's lock), the progress after the item's find or
// failure.
struct ScanControl {
    int workers = 1;
    // Between two identifications on one instance.
    std::function<void()> pause;
    std::function<void(size_t done, size_t total)> progress;
    // Asked before each address or host; true: those left are not tried.
    std::function<bool()> cancelled;
    std::function<void(const ScanEvent &)> found;
    std::function<void(const ScanEvent &)> failed;
};

struct ScanSummary {
    size_t total = 0;
    size_t tried = 0;
    size_t found = 0;
    size_t failed = 0;
    bool cancelled = false; // some were left untried
};

// Opens an instance: for a host scan at that host, else (none) at the
// connection's own; never null.
using OpenInstance = std::function<std::unique_ptr<Instance>(std::optional<uint32_t> host)>;

// Bus addresses first to last; each worker opens one instance and asks
// address after address on it.
ScanSummary scanAddresses(const OpenInstance &open, uint8_t first, uint8_t last, const ScanControl &control);

// `address` at every host of the range; an instance for each host.
ScanSummary scanHosts(const OpenInstance &open, const HostRange &hosts, uint8_t address, const ScanControl &control);

} // namespace kx
