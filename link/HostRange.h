// Ranges of IPv4 addresses for a host scan: A.B.C.D-E.F.G.H, A.B.C.D/N or
// one address. Pure: text in, the range or what is wrong with it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Inclusive, host byte order.
struct HostRange {
    uint32_t first = 0;
    uint32_t last = 0;
    uint64_t count() const { return uint64_t(last) - first + 1; }
    bool operator==(const HostRange &) const = default;
};

// The most hosts the windows' scan takes; the tool has a limit of its own.
inline constexpr uint64_t kMaxScanHosts = 4096;

enum class HostRangeProblem {
    None,
    NotARange, // none of the three forms
    BadPrefix, // A.B.C.D/N with a wrong address or N not 0-32
    Reversed,  // E.F.G.H before A.B.C.D
    TooMany,   // more than the limit: `count` says how many
};

struct HostRangeParse {
    std::optional<HostRange> range; // none when there is a problem
    HostRangeProblem problem = HostRangeProblem::None;
    uint64_t count = 0; // the addresses of a range refused as too many
};

// A.B.C.D-E.F.G.H, A.B.C.D/N (the hosts of the network: without its own
// address and broadcast address for N up to 30) or one address, at most
// `maxHosts` addresses. Each number as decimalIn takes it (no sign, no
// leading zero).
HostRangeParse parseHostRange(std::string_view text, uint64_t maxHosts = kMaxScanHosts);

// A.B.C.D, each number 0-255 without a leading zero.
std::optional<uint32_t> parseDottedAddress(std::string_view text);
// A module host text of digits and dots only (the empty one too) is such an
// address or invalid, never a name to look up.
bool digitsAndDotsOnly(std::string_view text);
std::string dottedAddress(uint32_t address);

} // namespace kx
