/*
 * Converts one setting to a JSON value and back. The field's form in the rule table decides
 * between a dotted string and a number, and parseValue or takeNumber then checks the range, so
 * `into` changes only when the returned message is empty.
 */
#include "FieldJson.h"

#include "Printable.h"

namespace kx {

Json valueJson(Field field, const TKonfigurace &values)
{
    switch (field) {
    case Field::Address:
        return values.address;
    case Field::Baud:
        if (const auto rate = baudRateOf(values))
            return *rate;
        return nullptr;
    case Field::UdpPort:
        return values.udpPort;
    case Field::UdpTimeout:
        return values.udpTimeout;
    default:
        return quadText(quadOf(field, values));
    }
}

std::string valueFromJson(Field field, const Json &value, TKonfigurace &into)
{
    const std::string name(fieldName(field));
    if (ruleOf(field).form == TextForm::Quad) {
        if (!value.is_string())
            return name + ": " + inQuotes(value.dump()) + " is not a text A.B.C.D";
        return parseValue(field, value.get<std::string>(), into);
    }
    if (!value.is_number_integer())
        return name + ": " + inQuotes(value.dump()) + " is not a whole number";
    // With true the lower limit drops to 0, so a udp-timeout of 0 passes here.
    return takeNumber(field, value.get<int64_t>(), inQuotes(value.dump()), into, true);
}

} // namespace kx
