// The module's settings as the tool takes them: FIELD=VALUE, what differs
// as the tool says it, and written registers by field.
#pragma once

#include "Compare.h"
#include "FieldJson.h"
#include "FieldValues.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using kx::Json;

// The module's fields and their values live in the module link
// (FieldValues.h, FieldJson.h), shared with the windows.
using kx::allFields;
using kx::decimalIn;
using kx::Field;
using kx::fieldName;
using kx::fieldNamed;
using kx::fieldNames;
using kx::fieldOfRegister;
using kx::fieldRegisters;
using kx::FieldValues;
using kx::kFields;
using kx::kMaxUdpPort;
using kx::parseValue;
using kx::readOrder;
using kx::registerByte;
using kx::setRegisterByte;
using kx::valueFromJson;
using kx::valueJson;
using kx::valueText;
using kx::writeOrder;

// "FIELD=VALUE" into `into`; an empty text, or why not. A field given twice
// is refused.
std::string parseAssignment(std::string_view text, FieldValues &into);

// One field whose value differs.
struct Change {
    Field field;
    std::string from;
    std::string to;
};
// What differs between the module and the wanted values, field by field in
// the fields' order, and the registers that differ in write order.
std::vector<Change> changes(const kx::TKonfigurace &module, const FieldValues &wanted);
using kx::differingRegisters;

// "ip (registers 0-3), udp-port (register 32)": written registers by field.
std::string describeRegisters(const std::vector<uint8_t> &registers);

} // namespace cli
