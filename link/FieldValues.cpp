/*
 * Converts settings between a configuration struct, text and single register bytes, with names,
 * ranges and registers drawn from the rule table. Text goes through parseValue, which handles
 * dotted quads itself and passes plain numbers to takeNumber; both store a value only after its
 * check has passed. Register bytes go through registerByte and setRegisterByte, which take() uses
 * to copy a field whatever its width. readOrder and writeOrder turn the set of held fields into
 * register lists.
 */
#include "FieldValues.h"

#include "Printable.h"
#include "Qxxx860.h"
#include "Sequences.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"

#include <algorithm>
#include <limits>

namespace kx {

namespace {

namespace reg = kx4860::reg;

// Every field other than Ip and Mask lands on the gateway, so a caller must first make sure that
// the field is a quad.
std::array<uint8_t, 4> &quad(Field field, TKonfigurace &values)
{
    return field == Field::Ip ? values.ip : field == Field::Mask ? values.mask : values.gateway;
}

const std::array<uint8_t, 4> &quad(Field field, const TKonfigurace &values)
{
    // The cast only lets both overloads share one selection: nothing is written through it, and
    // the result goes out const again.
    return quad(field, const_cast<TKonfigurace &>(values));
}

bool isQuad(Field field)
{
    return ruleOf(field).form == TextForm::Quad;
}

// Four numbers in the field's range with dots between them, each as
// decimalIn takes it.
std::optional<std::array<uint8_t, 4>> parseQuad(std::string_view text, const FieldRule &rule)
{
    std::array<uint8_t, 4> bytes{};
    for (size_t part = 0; part < 4; ++part) {
        const size_t dot = text.find('.');
        // The first three parts need a dot behind them and the fourth must have none. "1.2.3"
        // fails at its third part, where no dot is left, and "1.2.3.4.5" at its fourth, where one
        // still is.
        if ((part < 3) == (dot == std::string_view::npos))
            return std::nullopt;
        const auto value = decimalIn(text.substr(0, dot), rule.low, rule.high);
        if (!value)
            return std::nullopt;
        bytes[part] = uint8_t(*value);
        // Past the last part there is no dot, and npos + 1 would wrap to 0, so the text is emptied
        // instead.
        text = part < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return bytes;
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

// A number field's range as the tool takes it; a backup holds whatever the
// module's registers held, a UDP port or time-out of 0 included.
Range rangeOf(Field field, bool fromBackup = false)
{
    const FieldRule &rule = ruleOf(field);
    // For udp-timeout this gives 1-255 for typed text and 0-255 for a backup.
    return {fromBackup ? 0 : rule.toolLow, rule.high};
}

} // namespace

std::string quadText(const std::array<uint8_t, 4> &bytes)
{
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) + '.' +
           std::to_string(bytes[3]);
}

// The value comes in as 64 bits and is compared before it is narrowed, so 65537 is refused as a
// port instead of being stored as 1. On a refusal `into` stays as it was. Quad fields must not
// come here: the last branch would store them as the time-out.
std::string takeNumber(Field field, int64_t value, const std::string &shown, TKonfigurace &into, bool fromBackup)
{
    const std::string name(fieldName(field));
    if (field == Field::Baud) {
        if (!kx4860::isBaudRate(value))
            return name + ": " + shown + " is not one of the rates " + baudList();
        // A rate is given as the rate itself, 9600 for example, but kept as its index in the
        // table.
        into.baudIndex = BaudToIndex(int32_t(value));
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

const std::array<uint8_t, 4> &quadOf(Field field, const TKonfigurace &values)
{
    return quad(field, values);
}

std::optional<int32_t> baudRateOf(const TKonfigurace &values)
{
    // The index may come straight from a register, so it can lie past the table's end and must be
    // checked before the lookup.
    if (values.baudIndex >= kx4860::kBaudRates.size())
        return std::nullopt;
    return kx4860::kBaudRates[values.baudIndex];
}

FieldValues allFields()
{
    FieldValues all;
    all.has.fill(true);
    return all;
}

std::optional<int> decimalIn(std::string_view text, int low, int high)
{
    // Ten digits hold any int; more, or a leading zero, are no number here.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Ten digits reach 9999999999, which overflows an int but not 64 bits; the range check below
    // then makes the cast back to int lossless.
    int64_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    if (value < low || value > high)
        return std::nullopt;
    return int(value);
}

std::string_view fieldName(Field field)
{
    return ruleOf(field).name;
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

// Copies through the register bytes, so one loop serves one-byte fields, the two-byte port and the
// quads. Fields not named keep their values and their marks.
void FieldValues::take(Field field, const TKonfigurace &from)
{
    has[size_t(field)] = true;
    for (const uint8_t r : fieldRegisters(field))
        setRegisterByte(values, r, registerByte(from, r));
}

// Where both sides have a field, the value of `other` wins; fields that only this side has stay.
void FieldValues::merge(const FieldValues &other)
{
    for (const Field field : kFields) {
        if (other.contains(field))
            take(field, other.values);
    }
}

std::string parseValue(Field field, std::string_view text, TKonfigurace &into)
{
    const std::string shown = inQuotes(text);
    if (isQuad(field)) {
        const auto bytes = parseQuad(text, ruleOf(field));
        if (!bytes)
            return std::string(fieldName(field)) + ": " + shown + " is not four numbers 0-255 as A.B.C.D";
        quad(field, into) = *bytes;
        return {};
    }
    // The limit is deliberately wide here: "70000" for a port passes as a number and is then
    // refused by takeNumber, which knows the field's own range. Signs, blanks and leading zeros
    // end here already.
    const auto number = decimalIn(text, 0, std::numeric_limits<int>::max());
    if (!number) {
        if (field == Field::Baud)
            return "baud: " + shown + " is not one of the rates " + baudList();
        const Range range = rangeOf(field);
        return std::string(fieldName(field)) + ": " + shown + " is not a number " + std::to_string(range.low) + "-" +
               std::to_string(range.high);
    }
    return takeNumber(field, *number, shown, into, false);
}

std::optional<Refusal> firstUnwritable(const FieldValues &fields)
{
    for (const Field field : kFields) {
        if (!fields.contains(field))
            continue;
        // What set would say of the value typed as the tool prints it.
        TKonfigurace scratch;
        // The value makes the trip to text and back, so the rules for typed values apply without a
        // second copy of them. A udp-timeout of 0 becomes "0" and is outside 1-255; a baud index
        // outside the table becomes "unknown (index N)", which is no rate. The parsed result in
        // scratch is dropped.
        if (std::string problem = parseValue(field, valueText(field, fields.values), scratch); !problem.empty())
            return Refusal{field, std::move(problem)};
    }
    return std::nullopt;
}

std::string valueText(Field field, const TKonfigurace &values)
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

std::vector<uint8_t> fieldRegisters(Field field)
{
    // The table's array has four places for every field; the count cuts off the unused ones, which
    // hold zeros and would otherwise pass for register 0.
    const auto registers = ruleOf(field).registersOf();
    return {registers.begin(), registers.end()};
}

Field fieldOfRegister(uint8_t r)
{
    for (const Field field : kFields) {
        const auto registers = fieldRegisters(field);
        if (std::find(registers.begin(), registers.end(), r) != registers.end())
            return field;
    }
    // A register that belongs to no field also ends up here, so the answer means something only
    // for registers from the rule table.
    return Field::Address;
}

uint8_t registerByte(const TKonfigurace &values, uint8_t r)
{
    if (r == reg::kAddress)
        return values.address;
    if (r == reg::kBaudIndex)
        return values.baudIndex;
    // The port's two halves and the quads are left to the network register functions.
    return networkRegisterValue(values, r);
}

void setRegisterByte(TKonfigurace &values, uint8_t r, uint8_t value)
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
        takeNetworkRegister(values, r, value);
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
    // Walks the registers rather than the fields, so the sequence within the network part is that
    // of kNetworkRegisters, whatever the order of kFields.
    for (const uint8_t r : kNetworkRegisters) {
        if (fields.contains(fieldOfRegister(r)))
            order.push_back(r);
    }
    if (fields.contains(Field::Baud))
        order.push_back(reg::kBaudIndex);
    // The address closes the list here, while readOrder puts it first.
    if (fields.contains(Field::Address))
        order.push_back(reg::kAddress);
    return order;
}

} // namespace kx
