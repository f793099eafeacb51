/*
 * Checks the text framing of requests and replies with fixed strings, with no socket involved.
 * Known answers pin the request text, its datagram and the checksum first, because the reply cases
 * build their input from those same functions. Each reply case then pairs a request with a reply
 * text, runs the check with the data count that the request's command calls for, and compares
 * result, status and data.
 */
#include "Framing.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace kx4860;
using namespace qlan;
using namespace std::string_literals;

RequestBytes bytesOf(std::initializer_list<int32_t> entries)
{
    // Zeroed first, so a short list such as {1, 102, 1} leaves the remaining entries 0. Callers
    // give at most as many entries as the array holds.
    RequestBytes bytes{};
    size_t i = 0;
    for (int32_t e : entries)
        bytes[i++] = uint8_t(e);
    return bytes;
}

TEST(Framing, RequestDatagramKnownAnswers)
{
    EXPECT_EQ(requestText(bytesOf({1, 200, 0, 0, 0, 0, 0, 0})), "[VERUD]01C8000000000000E4");
    // The s suffix keeps the final NUL in the expected string; a plain literal would end before
    // it. 25 characters of text and these three make 28.
    EXPECT_EQ(requestDatagram(bytesOf({1, 200, 0, 0, 0, 0, 0, 0})), "[VERUD]01C8000000000000E4\r\n\0"s);
    EXPECT_EQ(requestDatagram(bytesOf({})).size(), kRequestDatagramSize);
    // Entries contribute their low byte.
    EXPECT_EQ(requestText(bytesOf({300, -1, 0, 0, 0, 0, 0, 0})).substr(7, 4), "2CFF");
    EXPECT_EQ(requestText(bytesOf({1, 102, 0, 0, 63, 63, 0, 0})), "[VERUD]016600003F3F0000C1");
}

TEST(Framing, ChecksumIsTwosComplementOfTheSum)
{
    EXPECT_EQ(checksum(""), 0);
    // The sum runs over character codes, not over the bytes the digits spell: 220 for "01C8" and
    // 576 for twelve zeros give 796, which is 1C modulo 256, and its complement is E4.
    EXPECT_EQ(checksum("01C8000000000000"), 0xE4);
    EXPECT_EQ(checksum("\x01"), 0xFF);
    EXPECT_EQ(hexByte(0x0A), "0A");
}

struct ReplyCase {
    const char *name;
    RequestBytes request;
    std::string reply;
    int32_t result;
    uint8_t status;
    // Empty for a refused reply, which must deliver no data.
    std::vector<uint8_t> data;
};

// A reply to `request` with the given status/data text and a correct checksum.
std::string replyFor(const RequestBytes &request, const std::string &body)
{
    const std::string echo = requestText(request).substr(0, kEchoSize);
    // The tag is left out of the checksum. Since the sum is made over the body as given, a
    // malformed body is refused for its content and not for its checksum.
    const std::string covered = echo.substr(kDatagramTag.size()) + body;
    return echo + body + hexByte(checksum(covered));
}

const RequestBytes kRead63 = bytesOf({1, 102, 0, 0, 63, 63, 0, 0});
const RequestBytes kSixteen = bytesOf({1, 0xCA, 0, 0, 0, 0, 0, 0});

std::string lowered(std::string text)
{
    // The cast keeps a negative char away from tolower, which is undefined for it.
    for (char &c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

class ReplyCheckTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyCheckTest, Decides)
{
    const ReplyCase &c = GetParam();
    const ReplyCheck check = checkReply(requestText(c.request), c.reply, replyDataCount(c.request[1]));
    EXPECT_EQ(check.result, c.result);
    EXPECT_EQ(check.status, c.status);
    // Comparing just the first count entries means an empty expectation also demands a count of 0.
    EXPECT_EQ(std::vector<uint8_t>(check.data.begin(), check.data.begin() + check.count), c.data);
}

// The echo is judged before the length: 12 characters are a wrong reply, while 13 to 24 with a
// matching echo are a checksum error. The checksum is compared as text, so "ee" fails where "EE"
// passes. With four data bytes the check reads 25 characters, 13 of echo, 10 of status and data, 2
// of checksum; sixteen data bytes take 49. In fourBytesGivenSixteen the data byte "04" therefore
// stands where the checksum ED would have to be.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyCheckTest,
    ::testing::Values(
        ReplyCase{"wellFormed", kRead63, "[VERUD]0166000000000500EE", kOk, 0, {0, 0, 5, 0}},
        ReplyCase{"withCrLfAndMore", kRead63, "[VERUD]0166000000000500EE\r\njunk", kOk, 0, {0, 0, 5, 0}},
        ReplyCase{"statusAndHighValues", kRead63, replyFor(kRead63, "7F3F3FFF80"), kOk, 0x7F, {0x3F, 0x3F, 0xFF, 0x80}},
        ReplyCase{"lowerCaseData", kRead63, replyFor(kRead63, "0a3f3fff80"), kOk, 0x0A, {0x3F, 0x3F, 0xFF, 0x80}},
        ReplyCase{"lowerCaseTag", kRead63, lowered("[VERUD]0166000000000500EE"), kWrongReply, 0, {}},
        ReplyCase{"lowerCaseChecksumOnly", kRead63, "[VERUD]0166000000000500ee", kChecksumError, 0, {}},
        ReplyCase{"wrongChecksum", kRead63, "[VERUD]0166000000000500EF", kChecksumError, 0, {}},
        ReplyCase{"otherSubIndex", kRead63, replyFor(bytesOf({1, 102, 1}), "0000000500"), kWrongReply, 0, {}},
        ReplyCase{"otherAddress", kRead63, replyFor(bytesOf({2, 102, 0}), "0000000500"), kWrongReply, 0, {}},
        // Not a byte more than the check reads, and none of them 0 but the sub-index.
        ReplyCase{"exactly25", kRead63, "[VERUD]016600013F3F0102BD", kOk, 1, {0x3F, 0x3F, 1, 2}},
        ReplyCase{"only24", kRead63, "[VERUD]0166000000000500E", kChecksumError, 0, {}},
        ReplyCase{"only13", kRead63, "[VERUD]016600", kChecksumError, 0, {}},
        ReplyCase{"only12", kRead63, "[VERUD]01660", kWrongReply, 0, {}},
        ReplyCase{"empty", kRead63, "", kWrongReply, 0, {}},
        ReplyCase{"nonHexData", kRead63, replyFor(kRead63, "00G1000000"), kWrongReply, 0, {}},
        ReplyCase{"nonHexStatus", kRead63, replyFor(kRead63, "0x00000000"), kWrongReply, 0, {}},
        ReplyCase{"nulInside", kRead63, replyFor(kRead63, "00" + std::string(2, '\0') + "000000"), kWrongReply, 0, {}},
        ReplyCase{"sixteenBytes",
                  kSixteen,
                  replyFor(kSixteen, "00000102030405060708090A0B0C0D0E0F"),
                  kOk,
                  0,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        ReplyCase{
            "sixteenNeedsForty", kSixteen, replyFor(kRead63, "0000000500").replace(9, 2, "CA"), kChecksumError, 0, {}},
        ReplyCase{"fourBytesGivenSixteen",
                  kRead63,
                  replyFor(kRead63, "00000102030405060708090A0B0C0D0E0F"),
                  kChecksumError,
                  0,
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
