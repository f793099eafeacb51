// The module's settings as the tool takes them: FIELD=VALUE, and written
// registers by field. The fields and their values live in the module link
// (FieldValues.h, FieldJson.h), shared with the windows.
#pragma once

#include "FieldJson.h"
#include "FieldValues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "FIELD=VALUE" into `into`; an empty text, or why not. A field given twice
// is refused.
std::string parseAssignment(std::string_view text, kx::FieldValues &into);

// "ip (registers 0-3), udp-port (register 32)": written registers by field.
std::string describeRegisters(const std::vector<uint8_t> &registers);

} // namespace cli
