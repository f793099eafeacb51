// What differs between a module and the values wanted for it (a backup's,
// or typed ones), field by field.
#pragma once

#include "FieldValues.h"

#include <string>
#include <vector>

namespace kx {

// One field whose value differs, both values as valueText gives them.
struct Difference {
    Field field;
    std::string module; // what the module holds
    std::string wanted; // what the backup (or the caller) holds
};

// The fields of `wanted` whose value the module does not hold, in the
// fields' order.
std::vector<Difference> compare(const TKonfigurace &module, const FieldValues &wanted);

// The registers of those fields that differ, in write order: all a
// restore writes.
std::vector<uint8_t> differingRegisters(const TKonfigurace &module, const FieldValues &wanted);

} // namespace kx
