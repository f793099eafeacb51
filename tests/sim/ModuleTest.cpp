// The simulator's core, checked with the library's own framing so that both
// sides agree on the protocol.
#include "Module.h"
#include "Framing.h"

#include <gtest/gtest.h>

namespace {

using qlan::RequestBytes;

// A decoded reply. A result of 0 means the library accepted it. The data has room for sixteen
// bytes, though most commands here fill only the first four.
struct Answer {
    int32_t result;
    uint8_t status;
    std::array<uint8_t, 16> data;
};

// The module's answer to a request, as the library would decode it.
std::optional<Answer> ask(sim::Module &module, const RequestBytes &bytes)
{
    // Calls the module directly, without a socket. None means that it stayed silent, which the
    // tests keep apart from a reply the library rejects with a result other than 0.
    const auto reply = module.handle(qlan::requestDatagram(bytes));
    if (!reply)
        return std::nullopt;
    // Byte 1 of the request is the command, and it decides how many data bytes the reply must
    // carry.
    const auto check = qlan::checkReply(qlan::requestText(bytes), *reply, qlan::replyDataCount(bytes[1]));
    return Answer{check.result, check.status, check.data};
}

// The register's number goes out twice, in bytes 4 and 5.
RequestBytes read(uint8_t r, uint8_t address = 1)
{
    return {address, sim::cmd::kReadRegister, 0, 0, r, r, 0, 0};
}

// Like a read, but with the value doubled as well, in bytes 6 and 7.
RequestBytes write(uint8_t r, uint8_t v, uint8_t address = 1)
{
    return {address, sim::cmd::kWriteRegister, 0, 0, r, r, v, v};
}

// Reads one register. The value is the third data byte, after the register's number given twice. A
// failed read is reported and returned as 0, so the report is what tells it from a register that
// holds 0. It uses EXPECT because ASSERT needs a function that returns nothing.
uint8_t valueOf(sim::Module &module, uint8_t r)
{
    const auto answer = ask(module, read(r));
    EXPECT_TRUE(answer && answer->result == 0);
    return answer ? answer->data[2] : 0;
}

TEST(SimModule, IdentifiesItself)
{
    sim::Module module;
    std::string text;
    // Each sub-index returns four characters of the text: "KX-4", "860 " and "2.01".
    for (uint8_t sub : {0, 1, 2}) {
        const auto answer = ask(module, {1, sim::cmd::kIdentify, sub, 0, 0, 0, 0, 0});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, 0);
        for (int i = 0; i < 4; ++i)
            text += char(answer->data[size_t(i)]);
    }
    EXPECT_EQ(text, "KX-4860 2.01");
}

TEST(SimModule, HoldsTheDefaultRegisters)
{
    sim::Module module;
    const std::vector<std::pair<uint8_t, uint8_t>> defaults = {
        {0, 192}, {1, 168}, {2, 0},    {3, 99},   {4, 255}, {5, 255}, {6, 255}, {7, 0}, {8, 192},
        {9, 168}, {10, 0},  {11, 123}, {32, 136}, {33, 19}, {48, 10}, {62, 4},  {63, 1}};
    for (const auto &[r, v] : defaults)
        EXPECT_EQ(valueOf(module, r), v) << int(r);
    const auto answer = ask(module, read(63));
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{answer->data[0], answer->data[1], answer->data[2], answer->data[3]}),
              (std::array<uint8_t, 4>{63, 63, 1, 0}));
}

TEST(SimModule, WritesAndTakesANewAddressAtRestart)
{
    sim::Module module;
    // Register 63 holds the module's address. Writing it changes what is read back, but the module
    // goes on answering at address 1 until it restarts.
    ASSERT_EQ(ask(module, write(63, 7))->result, 0);
    EXPECT_EQ(valueOf(module, 63), 7);
    EXPECT_EQ(module.address(), 1) << "still answers at the old address";
    EXPECT_FALSE(ask(module, read(63, 7)));
    // The restart is requested at the old address and still gets its reply. The new address holds
    // from then on.
    ASSERT_TRUE(ask(module, {1, sim::cmd::kRestart, sim::cmd::kRestartSubIndex, 0, 0, 0, 0, 0}));
    EXPECT_EQ(module.address(), 7);
    EXPECT_FALSE(ask(module, read(63, 1)));
    EXPECT_TRUE(ask(module, read(63, 7)));
}

TEST(SimModule, SetAddressAnswersThereAtOnce)
{
    sim::Module module;
    module.setAddress(200);
    EXPECT_EQ(module.address(), 200);
    EXPECT_FALSE(ask(module, read(63, 1)));
    const auto answer = ask(module, read(63, 200));
    ASSERT_TRUE(answer);
    // setAddress changes register 63 along with the address in use, so no restart is needed.
    EXPECT_EQ(answer->data[2], 200);
}

TEST(SimModule, SixteenValuesForCommand202)
{
    sim::Module module;
    const auto answer = ask(module, {1, sim::cmd::kReadSixteen, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    // The same values as registers 0 and 11 hold by default, so the sixteen bytes follow the
    // registers in order at least at these two places.
    EXPECT_EQ(answer->data[0], 192);
    EXPECT_EQ(answer->data[11], 123);
}

TEST(SimModule, IgnoresWhatIsNotForIt)
{
    sim::Module module;
    std::string request = qlan::requestDatagram(read(63));
    EXPECT_FALSE(module.handle(qlan::requestDatagram(read(63, 2)))) << "another address";
    // Each text breaks one thing: the header, the checksum at characters 23 and 24, a hex digit of
    // the command, the length (one character short of a whole checksum), and last an empty
    // datagram.
    for (const std::string &bad :
         {std::string("[VERUX]") + request.substr(7), request.substr(0, 23) + "00" + request.substr(25),
          request.substr(0, 9) + "6G" + request.substr(11), request.substr(0, 24), std::string()})
        EXPECT_FALSE(module.handle(bad)) << bad;
    // The shortest complete request is 25 characters: 7 of header, 16 hex digits for the eight
    // bytes and 2 for the checksum.
    EXPECT_TRUE(module.handle(request.substr(0, 25))) << "CR LF and fill are not needed";
}

// One row of the table below: the faults to set and the result the library must then report. The
// name also becomes part of the test's name.
struct FaultCase {
    const char *name;
    sim::Faults faults;
    std::optional<int32_t> result; // none: no reply
};

// Lets a table row set one fault inside an expression. The lambdas capture nothing, so they
// convert to the plain function pointer taken here.
sim::Faults with(void (*set)(sim::Faults &))
{
    sim::Faults faults;
    set(faults);
    return faults;
}

class SimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFaults, ShowAsTheLibrarySeesThem)
{
    sim::Module module;
    module.faults = GetParam().faults;
    // Register 62 reads back with a checksum that has a letter in either case.
    const auto answer = ask(module, read(62));
    // Whether there is a reply at all is settled first, so the expected result is read below only
    // when the row has one.
    ASSERT_EQ(answer.has_value(), GetParam().result.has_value());
    if (answer) {
        EXPECT_EQ(answer->result, *GetParam().result);
    }
}

// Some rows come in pairs that fix a limit. A reply of 25 characters is accepted and one of 24 is
// not. Lower-case letters pass in the data but not in the checksum. For a read of register 62,
// failFrom silences it at 62 but not at 63, and failAt only on the exact number.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimFaults,
    ::testing::Values(FaultCase{"none", {}, 0}, FaultCase{"drop", with([](auto &f) { f.drop = true; }), std::nullopt},
                      FaultCase{"wrongEcho", with([](auto &f) { f.wrongEcho = true; }), 5},
                      FaultCase{"badChecksum", with([](auto &f) { f.badChecksum = true; }), 9},
                      FaultCase{"lowerData", with([](auto &f) { f.letterCase = sim::Faults::Case::LowerData; }), 0},
                      FaultCase{"lowerAll", with([](auto &f) { f.letterCase = sim::Faults::Case::LowerAll; }), 9},
                      FaultCase{"nonHex", with([](auto &f) { f.nonHex = true; }), 5},
                      FaultCase{"sixteen", with([](auto &f) { f.sixteenBytes = true; }), 9},
                      FaultCase{"length25", with([](auto &f) { f.replyLength = 25; }), 0},
                      FaultCase{"length24", with([](auto &f) { f.replyLength = 24; }), 9},
                      FaultCase{"failFrom62", with([](auto &f) { f.failFrom = 62; }), std::nullopt},
                      FaultCase{"failFrom63", with([](auto &f) { f.failFrom = 63; }), 0},
                      FaultCase{"failAt62", with([](auto &f) { f.failAt = 62; }), std::nullopt},
                      FaultCase{"failAt61", with([](auto &f) { f.failAt = 61; }), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimModule, IgnoredWritesReadBackTheOldValue)
{
    sim::Module module;
    // Only register 5 ignores writes. Register 4 starts at the same 255 and gets the same write,
    // so its 7 shows that other registers still take theirs.
    module.faults.ignoreWritesTo = 5;
    ask(module, write(5, 7));
    ask(module, write(4, 7));
    EXPECT_EQ(valueOf(module, 5), 255);
    EXPECT_EQ(valueOf(module, 4), 7);
}

} // namespace
