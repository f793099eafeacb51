/*
 * Simulates the module's side of the exchange, from request text to reply text. handle() chains
 * parseRequest(), answer() and reply(), and stays silent as soon as one of the first two yields
 * nothing. Registers keep their values between calls, while the address that requests are matched
 * against is a separate copy. Faults read in answer() also affect its direct callers; those read
 * in handle() and reply() change only the text.
 */
#include "Module.h"

#include "kx4860/BaudRates.h"
#include "kx4860/Datagram.h"

#include <algorithm>

namespace sim {

namespace {

using kx4860::kDatagramTag;
constexpr char kUpper[] = "0123456789ABCDEF";
constexpr char kLower[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hex(uint8_t value, bool lower = false)
{
    const char *digits = lower ? kLower : kUpper;
    return {digits[value >> 4], digits[value & 0xF]};
}

// Sums the character codes, not the bytes they spell, and negates the low byte, so that sum and
// checksum add up to 0 modulo 256. Fifteen '0' and one '1' give 769, hence 255, sent as "FF".
uint8_t checksum(std::string_view characters)
{
    unsigned sum = 0;
    for (char c : characters)
        sum += uint8_t(c);
    return uint8_t(-sum);
}

} // namespace

std::optional<std::array<uint8_t, 8>> parseRequest(std::string_view request)
{
    constexpr size_t digits = 16;
    // The length is tested first, so the indexing below stays in range. Whatever follows the
    // checksum, such as a line end, is ignored.
    if (request.size() < kDatagramTag.size() + digits + 2 || request.substr(0, kDatagramTag.size()) != kDatagramTag)
        return std::nullopt;
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(request[kDatagramTag.size() + 2 * i]);
        const int low = hexValue(request[kDatagramTag.size() + 2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = uint8_t(high * 16 + low);
    }
    // hex() gives upper case here, so a checksum in lower case is refused, though the sixteen
    // digits may be in either case.
    if (request.substr(kDatagramTag.size() + digits, 2) != hex(checksum(request.substr(kDatagramTag.size(), digits))))
        return std::nullopt;
    return bytes;
}

Module::Module()
{
    const auto setGroup = [this](int first, std::array<uint8_t, 4> values) {
        std::copy(values.begin(), values.end(), registers_.begin() + first);
    };
    namespace initial = kx4860::initial;
    setGroup(reg::kIp, initial::kIp);
    setGroup(reg::kMask, initial::kMask);
    setGroup(reg::kGateway, initial::kGateway);
    registers_[reg::kPortLow] = initial::kUdpPort & 0xFF;
    registers_[reg::kPortHigh] = initial::kUdpPort >> 8;
    registers_[reg::kTimeout] = initial::kUdpTimeout;
    registers_[reg::kBaudIndex] = kx4860::kDefaultBaudIndex;
    registers_[reg::kAddress] = initial::kAddress;
    address_ = registers_[reg::kAddress];
}

std::optional<std::string> Module::handle(std::string_view request)
{
    const auto bytes = parseRequest(request);
    if (!bytes)
        return std::nullopt;
    const auto result = answer(*bytes);
    if (!result)
        return std::nullopt;
    // The command has already run by now: a write is kept even when its reply is garbage.
    if (faults.garbage) {
        std::string junk(size_t(1 + junk_() % 64), '\0');
        for (char &c : junk)
            c = char(junk_());
        return junk;
    }
    std::string text = reply(*bytes, *result);
    while (text.size() < size_t(faults.padTo))
        text += char('!' + junk_() % 90);
    return text;
}

std::optional<Answer> Module::answer(const std::array<uint8_t, 8> &request)
{
    if (request[0] != address_ || faults.drop)
        return std::nullopt;
    const uint8_t command = request[1];
    const uint8_t subIndex = request[2];
    const uint8_t registerIndex = request[4]; // data byte 2; byte 3 repeats it
    const uint8_t value = request[6];         // data byte 4; byte 5 repeats it
    const bool touchesRegister = command == cmd::kReadRegister || command == cmd::kWriteRegister;
    // Checked before the switch, so a write that gets no reply changes nothing either. An index is
    // never negative, so -1 in failAt matches none.
    if (touchesRegister &&
        ((faults.failFrom >= 0 && registerIndex >= faults.failFrom) || registerIndex == faults.failAt))
        return std::nullopt;

    Answer result;
    switch (command) {
    case cmd::kIdentify: {
        const std::string_view text = subIndex == 0   ? kTypeName.substr(0, 4)
                                      : subIndex == 1 ? kTypeName.substr(4, 4)
                                      : subIndex == 2 ? kVersion
                                                      : std::string_view();
        for (size_t i = 0; i < text.size(); ++i)
            result.data[i] = uint8_t(text[i]);
        result.status = text.empty() ? 1 : 0;
        break;
    }
    case cmd::kWriteRegister:
        // An ignored write still gets a reply with status 0; only the old value read back below
        // gives it away.
        if (registerIndex != faults.ignoreWritesTo)
            registers_[registerIndex] = value;
        [[fallthrough]];
    case cmd::kReadRegister:
        result.data = {registerIndex, registerIndex, registers_[registerIndex], 0};
        break;
    case cmd::kRestart:
        // A written address takes effect only here. The reply to this request still carries the
        // old one, as reply() echoes the request's bytes.
        if (subIndex == cmd::kRestartSubIndex)
            address_ = registers_[reg::kAddress];
        break;
    case cmd::kReadSixteen:
        result.count = 16;
        for (size_t i = 0; i < result.count; ++i)
            result.data[i] = registers_[i];
        break;
    default:
        result.status = 1; // unknown command
    }
    return result;
}

std::string Module::reply(const std::array<uint8_t, 8> &request, const Answer &answer)
{
    std::string text(kDatagramTag);
    text += hex(request[0]) + hex(request[1]) + hex(uint8_t(request[2] + (faults.wrongEcho ? 1 : 0)));
    const bool lowerData = faults.letterCase != Faults::Case::Upper;
    text += hex(answer.status, lowerData);
    // Beyond the answer's own four bytes the data are zeros.
    const size_t count = faults.sixteenBytes ? 16 : answer.count;
    for (size_t i = 0; i < count; ++i)
        text += faults.nonHex && i == 0 ? std::string("G1") : hex(answer.data[i], lowerData);
    // Taken over the characters as sent, so lower-case digits and "G1" still get a matching
    // checksum.
    const uint8_t sum =
        uint8_t(checksum(std::string_view(text).substr(kDatagramTag.size())) + (faults.badChecksum ? 1 : 0));
    text += hex(sum, faults.letterCase == Faults::Case::LowerAll);
    if (faults.replyLength >= 0)
        text.resize(std::min(text.size(), size_t(faults.replyLength)));
    else
        text += "\r\n";
    return text;
}

} // namespace sim
