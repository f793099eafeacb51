/*
 * Translates between the user's text and module fields in both directions: FIELD=VALUE into
 * kx::FieldValues, and register numbers back into field names with spans. Neither talks to a
 * module.
 */
#include "Fields.h"

#include "Printable.h"

namespace cli {

std::string parseAssignment(std::string_view text, kx::FieldValues &into)
{
    // The first '=' divides, so a further one belongs to the value.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return kx::inQuotes(text) + " is not FIELD=VALUE (fields: " + kx::fieldNames() + ")";
    const std::string_view name = text.substr(0, equals);
    const auto field = kx::fieldNamed(name);
    if (!field)
        return kx::inQuotes(name) + " is no field (fields: " + kx::fieldNames() + ")";
    if (into.contains(*field))
        return std::string(name) + " is given twice";
    // The value is parsed into a copy, so a refused one leaves `into` as it was.
    kx::TKonfigurace values = into.values;
    if (std::string error = kx::parseValue(*field, text.substr(equals + 1), values); !error.empty())
        return error;
    into.take(*field, values);
    return {};
}

// Only neighbours are grouped, so a field's registers must stand together in the list or its name
// appears twice. Registers 4, 5 and 7 of mask give "mask (registers 4-5, 7)"; an empty list gives
// an empty text.
std::string describeRegisters(const std::vector<uint8_t> &registers)
{
    std::string text;
    for (size_t i = 0; i < registers.size();) {
        const kx::Field field = kx::fieldOfRegister(registers[i]);
        size_t end = i;
        while (end < registers.size() && kx::fieldOfRegister(registers[end]) == field)
            ++end;
        std::string list;
        for (size_t k = i; k < end;) {
            // Consecutive numbers as a span.
            size_t last = k;
            // The sum is an int, so 255 + 1 is 256 and never matches register 0.
            while (last + 1 < end && registers[last + 1] == registers[last] + 1)
                ++last;
            list += (list.empty() ? "" : ", ") + std::to_string(registers[k]);
            if (last > k)
                list += "-" + std::to_string(registers[last]);
            k = last + 1;
        }
        text += (text.empty() ? "" : ", ") + std::string(kx::fieldName(field)) +
                (end - i > 1 ? " (registers " : " (register ") + list + ")";
        i = end;
    }
    return text;
}

} // namespace cli
