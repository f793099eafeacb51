// A field's value in JSON, as the backup file and the tool's --json output
// hold it.
#pragma once

#include "FieldValues.h"

#include <nlohmann/json.hpp>

namespace kx {

// Objects keep their keys in the order they were put in.
using Json = nlohmann::ordered_json;

// Numbers, and dotted strings for ip, mask and gateway; null for an unknown
// baud-rate index.
Json valueJson(Field field, const TKonfigurace &values);
// The reverse, with the same checks as parseValue but that a backup may
// hold udp-port 0, as the module held it; an empty text or why not.
std::string valueFromJson(Field field, const Json &value, TKonfigurace &into);

} // namespace kx
