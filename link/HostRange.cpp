/*
 * Parses the text of a host scan into an inclusive pair of 32-bit addresses, and converts single
 * addresses to and from dotted text. The separator picks the form, and all forms meet at the limit
 * check, so a range is set only when no problem was found.
 */
#include "HostRange.h"

#include "FieldValues.h"

#include <algorithm>

namespace kx {

std::optional<uint32_t> parseDottedAddress(std::string_view text)
{
    TKonfigurace values;
    // Borrows the ip field's parser, so an address here and an ip setting obey the same rules.
    if (!parseValue(Field::Ip, text, values).empty())
        return std::nullopt;
    return uint32_t(values.ip[0]) << 24 | uint32_t(values.ip[1]) << 16 | uint32_t(values.ip[2]) << 8 | values.ip[3];
}

bool digitsAndDotsOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string dottedAddress(uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

HostRangeParse parseHostRange(std::string_view text, uint64_t maxHosts)
{
    HostRangeParse parse;
    const auto refuse = [&](HostRangeProblem problem) {
        parse.problem = problem;
        return parse;
    };
    HostRange range;
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        const auto first = parseDottedAddress(text.substr(0, dash));
        const auto last = parseDottedAddress(text.substr(dash + 1));
        if (!first || !last)
            return refuse(HostRangeProblem::NotARange);
        if (*first > *last)
            return refuse(HostRangeProblem::Reversed);
        range = {*first, *last};
    } else if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        const auto address = parseDottedAddress(text.substr(0, slash));
        const auto prefix = decimalIn(text.substr(slash + 1), 0, 32);
        if (!address || !prefix)
            return refuse(HostRangeProblem::BadPrefix);
        // Shifting a 32-bit number by 32 is undefined, so /0 gets its mask separately. /24 shifts
        // by 8 and gives 0xFFFFFF00.
        const uint32_t mask = *prefix == 0 ? 0 : ~uint32_t(0) << (32 - *prefix);
        range = {*address & mask, (*address & mask) | ~mask};
        // A /24 loses its ends 0 and 255 and keeps 254 hosts; /31 keeps both addresses and /32 its
        // single one.
        if (*prefix <= 30) {
            ++range.first;
            --range.last;
        }
    } else {
        const auto address = parseDottedAddress(text);
        if (!address)
            return refuse(HostRangeProblem::NotARange);
        range = {*address, *address};
    }
    if (range.count() > maxHosts) {
        // Must be set before refuse(), which returns a copy of the parse as it stands.
        parse.count = range.count();
        return refuse(HostRangeProblem::TooMany);
    }
    parse.range = range;
    return parse;
}

} // namespace kx
