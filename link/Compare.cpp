/*
 * Sets a module's configuration against the wanted values twice over, once as the fields' texts
 * and once as raw register bytes.
 */
#include "Compare.h"

namespace kx {

std::vector<Difference> compare(const TKonfigurace &module, const FieldValues &wanted)
{
    std::vector<Difference> found;
    for (const Field field : kFields) {
        // A field absent from `wanted` is passed over, whatever the module holds.
        if (wanted.contains(field) && valueText(field, module) != valueText(field, wanted.values))
            found.push_back({field, valueText(field, module), valueText(field, wanted.values)});
    }
    return found;
}

std::vector<uint8_t> differingRegisters(const TKonfigurace &module, const FieldValues &wanted)
{
    std::vector<uint8_t> differing;
    for (const uint8_t r : writeOrder(wanted)) {
        if (registerByte(module, r) != registerByte(wanted.values, r))
            differing.push_back(r);
    }
    return differing;
}

} // namespace kx
