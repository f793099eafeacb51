/*
 * Builds request texts and decodes replies, without touching the network. requestText writes the
 * tag, the bytes and their checksum; requestDatagram adds the line end and the fill. checkReply
 * takes the request text back to compare the echo, then verifies the reply's checksum with the
 * same helpers before it decodes status and data.
 */
#include "Framing.h"

#include "kx4860/ResultCodes.h"

namespace qlan {

namespace {

using kx4860::kChecksumError;
using kx4860::kWrongReply;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Either case is a digit here; the checksum alone must be upper case.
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

} // namespace

uint8_t checksum(std::string_view characters)
{
    unsigned sum = 0;
    for (char c : characters)
        sum += uint8_t(c);
    // For "01" the sum is 0x30 + 0x31 = 0x61, so the result is 0x9F.
    return uint8_t(-sum);
}

std::string hexByte(uint8_t value)
{
    return {kHexDigits[value >> 4], kHexDigits[value & 0xF]};
}

std::string requestText(const RequestBytes &bytes)
{
    std::string text(kDatagramTag);
    for (uint8_t byte : bytes)
        text += hexByte(byte);
    // The tag is left out of the sum, which covers the 16 digits only.
    text += hexByte(checksum(std::string_view(text).substr(kDatagramTag.size())));
    return text;
}

std::string requestDatagram(const RequestBytes &bytes)
{
    std::string datagram = requestText(bytes) + "\r\n";
    // 25 characters and CR LF make 27, so one NUL is added.
    while (datagram.size() % 4 != 0)
        datagram += '\0';
    return datagram;
}

// dataCount must not exceed 16, the size of check.data.
ReplyCheck checkReply(std::string_view request, std::string_view reply, size_t dataCount)
{
    ReplyCheck check;
    if (reply.size() < kEchoSize || reply.substr(0, kEchoSize) != request.substr(0, kEchoSize)) {
        check.result = kWrongReply;
        return check;
    }
    // Positions 8 to n+7 (from 1) hold n = 8 + 2m characters under the checksum.
    const size_t covered = 8 + 2 * dataCount;
    // With 4 data bytes 16 characters are covered, the checksum stands at index 23 and the reply
    // needs 25 characters.
    const size_t checksumAt = kDatagramTag.size() + covered;
    // The length test also keeps the indexes used further down inside the reply.
    if (reply.size() < checksumAt + 2 ||
        reply.substr(checksumAt, 2) != hexByte(checksum(reply.substr(kDatagramTag.size(), covered)))) {
        check.result = kChecksumError;
        return check;
    }
    const auto byteAt = [&](size_t position) {
        const int high = hexValue(reply[position]);
        const int low = hexValue(reply[position + 1]);
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    };
    const int status = byteAt(kEchoSize);
    if (status < 0) {
        check.result = kWrongReply;
        return check;
    }
    for (size_t j = 0; j < dataCount; ++j) {
        const int value = byteAt(kEchoSize + 2 + 2 * j);
        if (value < 0) {
            check.result = kWrongReply;
            // Bytes already decoded are cleared, so a failed check delivers no data; status and
            // count are still 0 here.
            check.data = {};
            return check;
        }
        check.data[j] = uint8_t(value);
    }
    check.status = uint8_t(status);
    check.count = dataCount;
    return check;
}

} // namespace qlan
