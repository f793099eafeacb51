#include "Fields.h"

#include "Text.h"

namespace cli {

std::string parseAssignment(std::string_view text, FieldValues &into)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return inQuotes(text) + " is not FIELD=VALUE (fields: " + fieldNames() + ")";
    const std::string_view name = text.substr(0, equals);
    const auto field = fieldNamed(name);
    if (!field)
        return inQuotes(name) + " is no field (fields: " + fieldNames() + ")";
    if (into.contains(*field))
        return std::string(name) + " is given twice";
    kx::TKonfigurace values = into.values;
    if (std::string error = parseValue(*field, text.substr(equals + 1), values); !error.empty())
        return error;
    into.take(*field, values);
    return {};
}

std::vector<Change> changes(const kx::TKonfigurace &module, const FieldValues &wanted)
{
    std::vector<Change> found;
    for (const kx::Difference &difference : kx::compare(module, wanted))
        found.push_back({difference.field, difference.module, difference.wanted});
    return found;
}

std::string describeRegisters(const std::vector<uint8_t> &registers)
{
    std::string text;
    for (size_t i = 0; i < registers.size();) {
        const Field field = fieldOfRegister(registers[i]);
        size_t end = i;
        while (end < registers.size() && fieldOfRegister(registers[end]) == field)
            ++end;
        std::string list;
        for (size_t k = i; k < end;) {
            // Consecutive numbers as a span.
            size_t last = k;
            while (last + 1 < end && registers[last + 1] == registers[last] + 1)
                ++last;
            list += (list.empty() ? "" : ", ") + std::to_string(registers[k]);
            if (last > k)
                list += "-" + std::to_string(registers[last]);
            k = last + 1;
        }
        text += (text.empty() ? "" : ", ") + std::string(fieldName(field)) +
                (end - i > 1 ? " (registers " : " (register ") + list + ")";
        i = end;
    }
    return text;
}

} // namespace cli
