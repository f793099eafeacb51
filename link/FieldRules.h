// The module's settings as fields, in one table for the windows and the
// command-line tool: each field's name, the registers that hold it, the
// form of its text, the range of its numbers and what a window says of a
// number outside.
#pragma once

#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

// In the order the tool prints them.
enum class Field { Address, Baud, Ip, Mask, Gateway, UdpPort, UdpTimeout };

enum class TextForm {
    Number, // one whole number
    Rate,   // one of the nine baud rates (a window: the list's item index)
    Quad,   // four numbers, A.B.C.D
};

struct FieldRule {
    Field field;
    std::string_view name; // as the tool names it
    TextForm form;
    // Each number's range, both ends included; for a rate the index's.
    int low;
    int high;
    // The least the tool takes: a UDP port of 0 reaches no module.
    int toolLow;
    // A window's message, after one blank, for a number outside the range.
    std::string_view message;
    std::array<uint8_t, 4> registers; // low to high
    size_t registerCount;

    std::span<const uint8_t> registersOf() const { return {registers.data(), registerCount}; }
};

namespace reg = kx4860::reg;

inline constexpr std::array<FieldRule, 7> kFieldRules = {{
    {Field::Address,
     "address",
     TextForm::Number,
     0,
     255,
     0,
     "Adresa modulu musí být v rozsahu 0-255.",
     {reg::kAddress},
     1},
    {Field::Baud,
     "baud",
     TextForm::Rate,
     0,
     int(kx4860::kBaudRates.size()) - 1,
     0,
     "Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.",
     {reg::kBaudIndex},
     1},
    {Field::Ip,
     "ip",
     TextForm::Quad,
     0,
     255,
     0,
     "Hodnoty IP adresy musí být v rozsahu 0-255.",
     {reg::kIp, reg::kIp + 1, reg::kIp + 2, reg::kIp + 3},
     4},
    {Field::Mask,
     "mask",
     TextForm::Quad,
     0,
     255,
     0,
     "Hodnoty masky musí být v rozsahu 0-255.",
     {reg::kMask, reg::kMask + 1, reg::kMask + 2, reg::kMask + 3},
     4},
    {Field::Gateway,
     "gateway",
     TextForm::Quad,
     0,
     255,
     0,
     "Hodnoty brany musí být v rozsahu 0-255.",
     {reg::kGateway, reg::kGateway + 1, reg::kGateway + 2, reg::kGateway + 3},
     4},
    {Field::UdpPort,
     "udp-port",
     TextForm::Number,
     0,
     65535,
     1,
     "Hodnota portu musí být v rozsahu 0-65535.",
     {reg::kPortLow, reg::kPortHigh},
     2},
    {Field::UdpTimeout,
     "udp-timeout",
     TextForm::Number,
     1,
     255,
     1,
     "Hodnota timeoutu musí být v rozsahu 1-255.",
     {reg::kTimeout},
     1},
}};

constexpr const FieldRule &ruleOf(Field field)
{
    return kFieldRules[size_t(field)];
}

} // namespace kx
