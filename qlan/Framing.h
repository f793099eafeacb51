// The request datagram and the check of a reply, on plain buffers.
//
// Request (28 bytes): "[VERUD]", the low bytes of request entries 0 to 7
// as upper-case hexadecimal, a checksum, CR, LF, NUL. The checksum is the
// two's complement, modulo 256, of the sum of the character codes it
// covers, as two upper-case hexadecimal digits.
//
// Reply: the first 13 characters of the request, the status register, m
// data bytes (16 for command 0xCA, else 4) in hexadecimal of either case,
// and the checksum over positions 8 to 8+2m+7 in upper case. Anything after
// it is not read.
#pragma once

#include "kx4860/Datagram.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qlan {

using kx4860::kDatagramTag;
using kx4860::kEchoSize; // tag and entries 0, 1, 2
inline constexpr size_t kRequestDatagramSize = 28;
inline constexpr uint8_t kSixteenByteCommand = 0xCA;

using RequestBytes = std::array<uint8_t, 8>;

// The two's complement of the sum of the characters, modulo 256.
uint8_t checksum(std::string_view characters);
// Two upper-case hexadecimal digits.
std::string hexByte(uint8_t value);

// The 25 characters before CR LF and the fill.
std::string requestText(const RequestBytes &bytes);
// The whole datagram: the text, CR, LF and NUL up to a multiple of 4.
std::string requestDatagram(const RequestBytes &bytes);

// Data bytes a reply carries for a request with this command byte.
inline size_t replyDataCount(uint8_t command)
{
    return command == kSixteenByteCommand ? 16 : 4;
}

struct ReplyCheck {
    int32_t result = 0; // kOk, kWrongReply or kChecksumError (kx4860/ResultCodes.h)
    uint8_t status = 0;
    std::array<uint8_t, 16> data{};
    size_t count = 0; // data bytes delivered
};

// Checks a reply against the request text it answers: echo, checksum, then
// the hexadecimal of status and data.
ReplyCheck checkReply(std::string_view request, std::string_view reply, size_t dataCount);

} // namespace qlan
