// The module's settings as values of fields (FieldRules.h): which fields a
// caller has values for, their text, the registers that hold them and the
// order they are read and written in.
#pragma once

#include "Dekl.h"
#include "FieldRules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// In the order they are read, printed and compared.
inline constexpr std::array<Field, 7> kFields = {Field::Address, Field::Baud,    Field::Ip,        Field::Mask,
                                                 Field::Gateway, Field::UdpPort, Field::UdpTimeout};

std::string_view fieldName(Field field);
std::optional<Field> fieldNamed(std::string_view name);
// "address, baud, ip, mask, gateway, udp-port, udp-timeout"
std::string fieldNames();

// Values for some of the fields.
struct FieldValues {
    TKonfigurace values;
    std::array<bool, kFields.size()> has{};

    bool contains(Field field) const { return has[size_t(field)]; }
    bool empty() const;
    // Takes the field's value from `from`.
    void take(Field field, const TKonfigurace &from);
    // Every field that `other` has, with its value.
    void merge(const FieldValues &other);
    bool operator==(const FieldValues &) const = default;
};

// Every field, with the values of a default configuration.
FieldValues allFields();

inline constexpr int kMaxUdpPort = 65535;

// A number as the tool and a backup take it: decimal digits alone, without
// sign or leading zero, within low-high.
std::optional<int> decimalIn(std::string_view text, int low, int high);

// The text of a field's value checked against its range: address 0-255, one
// of the nine baud rates, four numbers 0-255 for ip, mask and gateway,
// udp-port 1-65535 (a module on port 0 cannot be reached), udp-timeout
// 1-255; decimal, as decimalIn. An empty text when it is valid (and then
// stored in `into`), else why not.
std::string parseValue(Field field, std::string_view text, TKonfigurace &into);
// A whole number for a number or rate field, checked as parseValue checks
// it; `shown` is how the message quotes it. With `fromBackup` any number
// its registers hold is taken (udp-port and udp-timeout from 0): a backup
// records what the module held.
std::string takeNumber(Field field, int64_t value, const std::string &shown, TKonfigurace &into, bool fromBackup);

// A value that set refuses: its field, and what set says of it.
struct Refusal {
    Field field;
    std::string text; // "udp-timeout: \"0\" is not a number 1-255"
};
// The first of the fields, in their order, whose value set would refuse:
// what a restore may not write although a backup may hold it.
std::optional<Refusal> firstUnwritable(const FieldValues &fields);

// The value as people read it; a baud-rate index outside the table shows as
// "unknown (index N)".
std::string valueText(Field field, const TKonfigurace &values);
// The baud rate of the values, none for an index outside the table.
std::optional<int32_t> baudRateOf(const TKonfigurace &values);
// ip, mask or gateway as A.B.C.D.
std::string quadText(const std::array<uint8_t, 4> &bytes);
const std::array<uint8_t, 4> &quadOf(Field field, const TKonfigurace &values);

// The registers of a field, low to high.
std::vector<uint8_t> fieldRegisters(Field field);
Field fieldOfRegister(uint8_t registerIndex);
// The byte a register holds for these values, and the reverse.
uint8_t registerByte(const TKonfigurace &values, uint8_t registerIndex);
void setRegisterByte(TKonfigurace &values, uint8_t registerIndex, uint8_t value);

// The registers of the fields in the order they are read: the fields' order.
std::vector<uint8_t> readOrder(const FieldValues &fields);
// ... and written: the network registers first in their order, then the
// baud-rate index, then the address, as the dialogs write them.
std::vector<uint8_t> writeOrder(const FieldValues &fields);

} // namespace kx
