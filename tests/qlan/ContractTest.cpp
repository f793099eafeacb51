// The seven entry points of QLAN as a host sees them.
#include "../support/QlanFixture.h"
#include "Instance.h"
#include "OknoDLL.h"
#include "kx4860/ResultCodes.h"

#include <QString>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kx4860;

qlan::TData &record(KxHandle handle)
{
    return *reinterpret_cast<qlan::TData *>(handle);
}

TEST(QlanContract, VersionIs201)
{
    int32_t version = -5;
    EXPECT_EQ(QLAN_Version(&version), kOk);
    EXPECT_EQ(version, 201);
}

TEST(QlanContract, InitRefusesAHandleVariableInUse)
{
    LoopbackModule module;
    QlanInstance first("127.0.0.1", module.server.port());
    ASSERT_EQ(first.initResult, kOk);
    KxHandle handle = first.handle;
    EXPECT_EQ(QLAN_Init(&handle, first.init.data()), kInvalidHandle);
    EXPECT_EQ(handle, first.handle);
    EXPECT_EQ(QLAN_Init(nullptr, first.init.data()), kInvalidHandle);
    EXPECT_EQ(first.send({1, 102, 0, 0, 63, 63, 0, 0}).result, kOk) << "the existing instance still works";
}

TEST(QlanContract, InitWantsAHostText)
{
    // Digits and dots that are no address are refused as no text is: before
    // any exchange, so no name service is ever asked about them.
    for (const char *host : {static_cast<const char *>(nullptr), "", "127.0.0.999", "127.1", "2130706433", "127..1"}) {
        std::array<intptr_t, KX_INIT_BLOCK_SIZE> init{};
        init[0] = reinterpret_cast<intptr_t>(host);
        init[1] = 5000;
        KxHandle handle = 0;
        EXPECT_EQ(QLAN_Init(&handle, init.data()), kWrongInitParameters);
        EXPECT_EQ(handle, 0u);
    }
}

TEST(QlanContract, InitCopiesTheBlockAndTheText)
{
    QlanInstance instance("127.0.0.1", 5000, 250);
    ASSERT_EQ(instance.initResult, kOk);
    const auto init = instance.init;
    instance.hostText.assign("10.0.0.1");
    instance.init.fill(0);
    const qlan::TData &data = record(instance.handle);
    EXPECT_EQ(data.host, "127.0.0.1");
    EXPECT_EQ(data.port, 5000);
    EXPECT_EQ(data.replyTimeout, 250u);
    EXPECT_TRUE(std::equal(init.begin(), init.end(), data.init.begin()));
}

TEST(QlanContract, NoSocketMeansNetworkErrorAndNoHandle)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The lowest free descriptor: with the limit there, nothing new opens.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::string host = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> init{reinterpret_cast<intptr_t>(host.c_str()), 5000, 100};
    KxHandle handle = 0;
    const int32_t result = QLAN_Init(&handle, init.data());
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(result, kNetworkError);
    EXPECT_EQ(handle, 0u);
}

struct ConfigCase {
    uint32_t baud, timeout, repetitions;
    int32_t result;
    int32_t gotBaud, gotTimeout, gotRepetitions;
};

class QlanSetConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(QlanSetConfig, ClampsOrRefuses)
{
    QlanInstance instance("127.0.0.1", 5000);
    const ConfigCase &c = GetParam();
    EXPECT_EQ(QLAN_SetConfig(instance.handle, c.baud, c.timeout, c.repetitions), c.result);
    int32_t baud = 0, timeout = 0, repetitions = 0;
    EXPECT_EQ(QLAN_GetConfig(instance.handle, &baud, &timeout, &repetitions), kOk);
    EXPECT_EQ(baud, c.gotBaud);
    EXPECT_EQ(timeout, c.gotTimeout);
    EXPECT_EQ(repetitions, c.gotRepetitions);
}

INSTANTIATE_TEST_SUITE_P(Settings, QlanSetConfig,
                         ::testing::Values(ConfigCase{9600, 10001, 99, kOk, 9600, 10000, 15},
                                           ConfigCase{600, uint32_t(-1), uint32_t(-1), kOk, 600, 10000, 15},
                                           ConfigCase{115200, 10000, 15, kOk, 115200, 10000, 15},
                                           ConfigCase{19200, 0, 0, kOk, 19200, 0, 0},
                                           ConfigCase{9601, 5, 5, kWrongBaudRate, 9600, 10, 2},
                                           ConfigCase{0, 5, 5, kWrongBaudRate, 9600, 10, 2},
                                           ConfigCase{uint32_t(-9600), 5, 5, kWrongBaudRate, 9600, 10, 2}));

TEST(QlanContract, NullHandlesAndPointers)
{
    EXPECT_EQ(QLAN_SetConfig(0, 9600, 10, 2), kInvalidHandle);
    int32_t baud = -1;
    EXPECT_EQ(QLAN_GetConfig(0, &baud, nullptr, nullptr), kInvalidHandle);
    EXPECT_EQ(baud, -1);
    QlanInstance instance("127.0.0.1", 5000);
    EXPECT_EQ(QLAN_GetConfig(instance.handle, nullptr, nullptr, nullptr), kOk);
    EXPECT_EQ(QLAN_GetConfig(instance.handle, nullptr, &baud, nullptr), kOk);
    EXPECT_EQ(baud, 10) << "the time-out setting";

    std::array<int32_t, KX_ARRAY_SIZE> request{1, 200}, response;
    response.fill(-7);
    int32_t status = -7, result = -7;
    EXPECT_EQ(QLAN_Send(0, request.data(), response.data(), &status, &result), kInvalidHandle);
    EXPECT_EQ(status, -7);
    EXPECT_EQ(result, -7);
    EXPECT_TRUE(std::all_of(response.begin(), response.end(), [](int32_t v) { return v == -7; }));
}

TEST(QlanContract, DoneTwice)
{
    KxHandle handle = 0;
    EXPECT_EQ(QLAN_Done(&handle), kInvalidHandle);
    QlanInstance instance("127.0.0.1", 5000);
    EXPECT_EQ(QLAN_Done(&instance.handle), kOk);
    EXPECT_EQ(instance.handle, 0u);
    EXPECT_EQ(QLAN_Done(&instance.handle), kInvalidHandle);
}

QString errorText(int32_t code, std::array<int32_t, KX_ARRAY_SIZE> *raw = nullptr)
{
    std::array<int32_t, KX_ARRAY_SIZE> codes;
    codes.fill(-1);
    EXPECT_EQ(QLAN_Error(code, codes.data()), kOk);
    QByteArray bytes;
    for (int32_t c : codes) {
        if (c == 0)
            break;
        EXPECT_GE(c, 1);
        EXPECT_LE(c, 255);
        bytes += char(c);
    }
    if (raw)
        *raw = codes;
    return QStringDecoder("windows-1250")(bytes);
}

TEST(QlanContract, ErrorTexts)
{
    // Each name, its number in the contract and its text.
    const struct {
        int32_t name, number;
        const char *text;
    } codes[] = {{kOk, 0, "V pořádku"},
                 {kWrongBaudRate, 1, "Chybná komunikační rychlost"},
                 {kLinesDiffer, 2, "Rozdílné timeouty nebo rychlosti linek"},
                 {kSendError, 3, "Chyba při vysílání zprávy"},
                 {kNoReply, 4, "Timeout - nepřišla žádná odpověď"},
                 {kWrongReply, 5, "Timeout - nepřišla správná odpověď"},
                 {kReplyInterrupted, 6, "Odpověď přerušena"},
                 {kParityError, 7, "Chyba parity odpovědi"},
                 {kWrongHeader, 8, "Chybná hlavička odpovědi"},
                 {kChecksumError, 9, "Chyba kontrolního součtu odpovědi"},
                 {kNoMemory, 10, "Nelze vytvořit datovou strukturu knihovny"},
                 {kInvalidHandle, 11, "Neplatný handle zařízení"},
                 {kNoConnection, 12, "Chyba spojení s modulem KX-4860"},
                 {kNetworkError, 13, "Chyba přístupu na síť"},
                 {kWrongInitParameters, 14, "Chyba inicializačních parametrů"}};
    static_assert(std::size(codes) == kResultCodeCount);
    for (const auto &code : codes) {
        EXPECT_EQ(code.name, code.number) << code.text;
        EXPECT_EQ(errorText(code.number), QString::fromUtf8(code.text)) << code.number;
    }
    for (int32_t code : {15, -1, 100, INT32_MIN})
        EXPECT_EQ(errorText(code), QStringLiteral("Neznámý chybový kód")) << code;

    std::array<int32_t, KX_ARRAY_SIZE> raw;
    errorText(0, &raw);
    const std::array<int32_t, 10> expected = {'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u', 0};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), raw.begin()));
    EXPECT_EQ(raw[10], -1) << "nothing written past the end";
}

TEST(QlanContract, TwoInstancesAreIndependent)
{
    LoopbackModule module;
    QlanInstance a("127.0.0.1", module.server.port());
    QlanInstance b("127.0.0.1", module.server.port());
    ASSERT_EQ(a.initResult, kOk);
    ASSERT_EQ(b.initResult, kOk);
    EXPECT_NE(a.handle, b.handle);
    EXPECT_NE(record(a.handle).window.get(), record(b.handle).window.get());
    ASSERT_EQ(QLAN_SetConfig(a.handle, 1200, 1, 1), kOk);
    EXPECT_EQ(a.send({1, 200, 0}).result, kOk);
    EXPECT_EQ(a.send({1, 200, 1}).result, kOk);
    EXPECT_EQ(b.send({1, 200, 2}).result, kOk);
    EXPECT_EQ(record(a.handle).counter, 2u);
    EXPECT_EQ(record(b.handle).counter, 1u);
    int32_t baud = 0;
    QLAN_GetConfig(b.handle, &baud, nullptr, nullptr);
    EXPECT_EQ(baud, 9600);
    QLAN_Done(&a.handle);
    EXPECT_EQ(b.send({1, 200, 0}).result, kOk) << "b outlives a";
}

} // namespace
