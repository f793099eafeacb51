// The module's settings as the tool names them: seven fields, their values
// as text and as JSON, the ranges the dialogs allow, and the registers that
// hold them.
#pragma once

#include "Dekl.h"
#include "FieldRules.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Objects keep their keys in the order they were put in.
using Json = nlohmann::ordered_json;

// The module's fields, as the windows know them (FieldRules.h); in the
// order `get` prints them.
using kx::Field;
inline constexpr std::array<Field, 7> kFields = {Field::Address, Field::Baud,    Field::Ip,        Field::Mask,
                                                 Field::Gateway, Field::UdpPort, Field::UdpTimeout};

std::string_view fieldName(Field field);
std::optional<Field> fieldNamed(std::string_view name);
// "address, baud, ip, mask, gateway, udp-port, udp-timeout"
std::string fieldNames();

// Values for some of the fields.
struct FieldValues {
    kx::TKonfigurace values;
    std::array<bool, kFields.size()> has{};

    bool contains(Field field) const { return has[size_t(field)]; }
    bool empty() const;
    // Takes the field's value from `from`.
    void take(Field field, const kx::TKonfigurace &from);
    // Every field that `other` has, with its value.
    void merge(const FieldValues &other);
    bool operator==(const FieldValues &) const = default;
};

inline constexpr int kMaxUdpPort = 65535;

// A number as the tool takes it, in fields and options alike: decimal
// digits alone, without sign or leading zero, within low-high.
std::optional<int> decimalIn(std::string_view text, int low, int high);

// The text of a field's value checked against its range: address 0-255, one
// of the nine baud rates, four numbers 0-255 for ip, mask and gateway,
// udp-port 1-65535 (a module on port 0 cannot be reached), udp-timeout
// 1-255; decimal, as decimalIn. An empty text when it is valid (and then
// stored in `into`), else why not.
std::string parseValue(Field field, std::string_view text, kx::TKonfigurace &into);
// "FIELD=VALUE" into `into`; an empty text, or why not. A field given twice
// is refused.
std::string parseAssignment(std::string_view text, FieldValues &into);

// The value as people read it; a baud-rate index outside the table shows as
// "unknown (index N)".
std::string valueText(Field field, const kx::TKonfigurace &values);
// Numbers, and dotted strings for ip, mask and gateway; null for an unknown
// baud-rate index.
Json valueJson(Field field, const kx::TKonfigurace &values);
// The reverse, with the same checks as parseValue but that a backup may
// hold udp-port 0, as the module held it; an empty text or why not.
std::string valueFromJson(Field field, const Json &value, kx::TKonfigurace &into);

// The registers of a field, low to high.
std::vector<uint8_t> fieldRegisters(Field field);
Field fieldOfRegister(uint8_t registerIndex);
// The byte a register holds for these values, and the reverse.
uint8_t registerByte(const kx::TKonfigurace &values, uint8_t registerIndex);
void setRegisterByte(kx::TKonfigurace &values, uint8_t registerIndex, uint8_t value);

// The registers of the fields in the order they are read: the fields' order.
std::vector<uint8_t> readOrder(const FieldValues &fields);
// ... and written: the network registers first in their order, then the
// baud-rate index, then the address, as the dialogs write them.
std::vector<uint8_t> writeOrder(const FieldValues &fields);

// One field whose value differs.
struct Change {
    Field field;
    std::string from;
    std::string to;
};
// What differs between the module and the wanted values, field by field in
// the fields' order, and the registers that differ in write order.
std::vector<Change> changes(const kx::TKonfigurace &module, const FieldValues &wanted);
std::vector<uint8_t> differingRegisters(const kx::TKonfigurace &module, const FieldValues &wanted);

// "ip (registers 0-3), udp-port (register 32)": written registers by field.
std::string describeRegisters(const std::vector<uint8_t> &registers);

} // namespace cli
