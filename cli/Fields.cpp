#include "Fields.h"

#include "Qxxx860.h"
#include "Sequences.h"
#include "Text.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"

#include <algorithm>
#include <limits>

namespace cli {

namespace {

namespace reg = kx4860::reg;

std::array<uint8_t, 4> &quad(Field field, kx::TKonfigurace &values)
{
    return field == Field::Ip ? values.ip : field == Field::Mask ? values.mask : values.gateway;
}

const std::array<uint8_t, 4> &quad(Field field, const kx::TKonfigurace &values)
{
    return quad(field, const_cast<kx::TKonfigurace &>(values));
}

bool isQuad(Field field)
{
    return kx::ruleOf(field).form == kx::TextForm::Quad;
}

// Four numbers in the field's range with dots between them, each as
// decimalIn takes it.
std::optional<std::array<uint8_t, 4>> parseQuad(std::string_view text, const kx::FieldRule &rule)
{
    std::array<uint8_t, 4> bytes{};
    for (size_t part = 0; part < 4; ++part) {
        const size_t dot = text.find('.');
        if ((part < 3) == (dot == std::string_view::npos))
            return std::nullopt;
        const auto value = decimalIn(text.substr(0, dot), rule.low, rule.high);
        if (!value)
            return std::nullopt;
        bytes[part] = uint8_t(*value);
        text = part < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return bytes;
}

std::string quadText(const std::array<uint8_t, 4> &bytes)
{
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) + '.' +
           std::to_string(bytes[3]);
}

std::string baudList()
{
    std::string list;
    for (const int32_t rate : kx4860::kBaudRates)
        list += (list.empty() ? "" : ", ") + std::to_string(rate);
    return list;
}

struct Range {
    int low;
    int high;
};

// A number field's range as the tool takes it; a backup holds what the
// module held, a UDP port of 0 included.
Range rangeOf(Field field, bool fromBackup = false)
{
    const kx::FieldRule &rule = kx::ruleOf(field);
    return {fromBackup ? rule.low : rule.toolLow, rule.high};
}

// Stores a checked number; the reason when it is not one the field takes.
std::string takeNumber(Field field, int64_t value, const std::string &shown, kx::TKonfigurace &into,
                       bool fromBackup = false)
{
    const std::string name(fieldName(field));
    if (field == Field::Baud) {
        if (!kx4860::isBaudRate(value))
            return name + ": " + shown + " is not one of the rates " + baudList();
        into.baudIndex = kx::BaudToIndex(int32_t(value));
        return {};
    }
    const Range range = rangeOf(field, fromBackup);
    if (value < range.low || value > range.high)
        return name + ": " + shown + " is not a number " + std::to_string(range.low) + "-" + std::to_string(range.high);
    if (field == Field::Address)
        into.address = uint8_t(value);
    else if (field == Field::UdpPort)
        into.udpPort = uint16_t(value);
    else
        into.udpTimeout = uint8_t(value);
    return {};
}

} // namespace

std::optional<int> decimalIn(std::string_view text, int low, int high)
{
    // Ten digits hold any int; more, or a leading zero, are no number here.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    if (value < low || value > high)
        return std::nullopt;
    return int(value);
}

std::string_view fieldName(Field field)
{
    return kx::ruleOf(field).name;
}

std::optional<Field> fieldNamed(std::string_view name)
{
    for (const Field field : kFields) {
        if (fieldName(field) == name)
            return field;
    }
    return std::nullopt;
}

std::string fieldNames()
{
    std::string names;
    for (const Field field : kFields)
        names += (names.empty() ? "" : ", ") + std::string(fieldName(field));
    return names;
}

bool FieldValues::empty() const
{
    return std::none_of(has.begin(), has.end(), [](bool h) { return h; });
}

void FieldValues::take(Field field, const kx::TKonfigurace &from)
{
    has[size_t(field)] = true;
    for (const uint8_t r : fieldRegisters(field))
        setRegisterByte(values, r, registerByte(from, r));
}

void FieldValues::merge(const FieldValues &other)
{
    for (const Field field : kFields) {
        if (other.contains(field))
            take(field, other.values);
    }
}

std::string parseValue(Field field, std::string_view text, kx::TKonfigurace &into)
{
    const std::string shown = inQuotes(text);
    if (isQuad(field)) {
        const auto bytes = parseQuad(text, kx::ruleOf(field));
        if (!bytes)
            return std::string(fieldName(field)) + ": " + shown + " is not four numbers 0-255 as A.B.C.D";
        quad(field, into) = *bytes;
        return {};
    }
    const auto number = decimalIn(text, 0, std::numeric_limits<int>::max());
    if (!number) {
        if (field == Field::Baud)
            return "baud: " + shown + " is not one of the rates " + baudList();
        const Range range = rangeOf(field);
        return std::string(fieldName(field)) + ": " + shown + " is not a number " + std::to_string(range.low) + "-" +
               std::to_string(range.high);
    }
    return takeNumber(field, *number, shown, into);
}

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

std::string valueText(Field field, const kx::TKonfigurace &values)
{
    switch (field) {
    case Field::Address:
        return std::to_string(values.address);
    case Field::Baud:
        if (values.baudIndex >= kx4860::kBaudRates.size())
            return "unknown (index " + std::to_string(values.baudIndex) + ")";
        return std::to_string(kx4860::kBaudRates[values.baudIndex]);
    case Field::UdpPort:
        return std::to_string(values.udpPort);
    case Field::UdpTimeout:
        return std::to_string(values.udpTimeout);
    default:
        return quadText(quad(field, values));
    }
}

Json valueJson(Field field, const kx::TKonfigurace &values)
{
    switch (field) {
    case Field::Address:
        return values.address;
    case Field::Baud:
        if (values.baudIndex >= kx4860::kBaudRates.size())
            return nullptr;
        return kx4860::kBaudRates[values.baudIndex];
    case Field::UdpPort:
        return values.udpPort;
    case Field::UdpTimeout:
        return values.udpTimeout;
    default:
        return quadText(quad(field, values));
    }
}

std::string valueFromJson(Field field, const Json &value, kx::TKonfigurace &into)
{
    const std::string name(fieldName(field));
    if (isQuad(field)) {
        if (!value.is_string())
            return name + ": " + inQuotes(value.dump()) + " is not a text A.B.C.D";
        return parseValue(field, value.get<std::string>(), into);
    }
    if (!value.is_number_integer())
        return name + ": " + inQuotes(value.dump()) + " is not a whole number";
    return takeNumber(field, value.get<int64_t>(), inQuotes(value.dump()), into, true);
}

std::vector<uint8_t> fieldRegisters(Field field)
{
    const auto registers = kx::ruleOf(field).registersOf();
    return {registers.begin(), registers.end()};
}

Field fieldOfRegister(uint8_t r)
{
    for (const Field field : kFields) {
        const auto registers = fieldRegisters(field);
        if (std::find(registers.begin(), registers.end(), r) != registers.end())
            return field;
    }
    return Field::Address;
}

uint8_t registerByte(const kx::TKonfigurace &values, uint8_t r)
{
    if (r == reg::kAddress)
        return values.address;
    if (r == reg::kBaudIndex)
        return values.baudIndex;
    return kx::networkRegisterValue(values, r);
}

void setRegisterByte(kx::TKonfigurace &values, uint8_t r, uint8_t value)
{
    if (r == reg::kAddress)
        values.address = value;
    else if (r == reg::kBaudIndex)
        values.baudIndex = value;
    else if (r == reg::kPortLow)
        values.udpPort = uint16_t((values.udpPort & 0xFF00) | value);
    else if (r == reg::kPortHigh)
        values.udpPort = uint16_t((values.udpPort & 0x00FF) | (value << 8));
    else
        kx::takeNetworkRegister(values, r, value);
}

std::vector<uint8_t> readOrder(const FieldValues &fields)
{
    std::vector<uint8_t> order;
    for (const Field field : kFields) {
        if (fields.contains(field)) {
            const auto registers = fieldRegisters(field);
            order.insert(order.end(), registers.begin(), registers.end());
        }
    }
    return order;
}

std::vector<uint8_t> writeOrder(const FieldValues &fields)
{
    std::vector<uint8_t> order;
    for (const uint8_t r : kx::kNetworkRegisters) {
        if (fields.contains(fieldOfRegister(r)))
            order.push_back(r);
    }
    if (fields.contains(Field::Baud))
        order.push_back(reg::kBaudIndex);
    if (fields.contains(Field::Address))
        order.push_back(reg::kAddress);
    return order;
}

std::vector<Change> changes(const kx::TKonfigurace &module, const FieldValues &wanted)
{
    std::vector<Change> found;
    for (const Field field : kFields) {
        if (wanted.contains(field) && valueText(field, module) != valueText(field, wanted.values))
            found.push_back({field, valueText(field, module), valueText(field, wanted.values)});
    }
    return found;
}

std::vector<uint8_t> differingRegisters(const kx::TKonfigurace &module, const FieldValues &wanted)
{
    std::vector<uint8_t> differing;
    for (const uint8_t r : writeOrder(wanted)) {
        if (registerByte(module, r) != registerByte(wanted.values, r))
            differing.push_back(r);
    }
    return differing;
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
