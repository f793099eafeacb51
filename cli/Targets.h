// Where modules are: a host as the tool takes it, the --targets file, host
// ranges for scan-hosts and address ranges for scan-addresses. Pure: text
// in, values or the reason out.
#pragma once

#include "Fields.h"
#include "HostRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An IPv4 address in dotted form or a host name (letters, digits, '-' and
// dots, at most 253 characters); an empty text when it is one, else why not.
std::string checkHost(std::string_view host);

// One line of a targets file: HOST[:PORT][/ADDRESS] [FIELD=VALUE ...]. A
// part left out comes from the connection.
struct Target {
    std::string host; // empty: the connection's
    std::optional<int> port;
    std::optional<int> address;
    kx::FieldValues fields;
    int line = 0;
};

struct TargetList {
    std::vector<Target> targets;
    std::string error; // "line N: why", empty when every line is sound
};

// Blank lines and '#' comments (also after a target) are skipped. The host
// may be left out ("/5", ":5001/5") where the connection names it.
TargetList parseTargets(std::string_view text);

// Ranges of IPv4 addresses (host byte order) as the module link parses
// them, and bus addresses.
using kx::dottedAddress;
using kx::HostRange;
inline constexpr uint64_t kMaxHosts = 65536;

// A.B.C.D-E.F.G.H, A.B.C.D/N (the hosts of the network: without its own
// address and broadcast address for N up to 30) or one address; at most
// kMaxHosts addresses. None, with the reason in `error`, for anything else.
std::optional<HostRange> parseHostRange(std::string_view text, std::string &error);

struct AddressRange {
    int first = 0;
    int last = 255;
};
// FROM-TO or one address, 0-255, FROM not above TO.
std::optional<AddressRange> parseAddressRange(std::string_view text, std::string &error);

} // namespace cli
