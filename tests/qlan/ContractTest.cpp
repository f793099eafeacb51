// The seven entry points of QLAN as a host sees them, through the system's
// loader; the exchanges go to a simulator on loopback. One source for
// Linux and for both Windows builds (QlanLibrary.h).
#include "QlanLibrary.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <type_traits>

namespace {

using namespace kx4860;
using namespace qlantest;

// The contract's widths: a 32-bit handle and an int32_t[16] block on 32-bit
// Windows, pointer-sized ones on 64-bit Windows and on Linux.
static_assert(sizeof(KxHandle) == sizeof(void *));
// One entry carries the address of the host text, so each has to be as wide as a pointer.
static_assert(sizeof(Block) == KX_INIT_BLOCK_SIZE * sizeof(void *));
// The first half is true wherever pointers are not 4 bytes, so the type is checked in 32-bit
// builds only.
static_assert(sizeof(void *) != 4 || std::is_same_v<Block::value_type, int32_t>, "the init block is int32_t[16]");

// Both checks are fatal, and a fatal failure in SetUp skips the test body, so no test calls
// through entry points that were not found or waits for a simulator that is not there.
class Qlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded()) << "the library did not load: " << loadError();
        ASSERT_NE(simPort(), 0) << "no simulator: on Windows, run under ctest, whose sim fixtures start them";
    }
};

// The decorated forms are those of 32-bit stdcall, where the number counts the bytes of the
// arguments: 4 for the one of Version, 2 * 4 = 8 for Init, 5 * 4 = 20 for Send. A host looks the
// plain names up, so a build that exports the others would not be found.
TEST_F(Qlan, ExportsTheSevenUndecoratedNamesOnly)
{
    const Entries &e = qlan();
    EXPECT_TRUE(e.version && e.init && e.setConfig && e.getConfig && e.send && e.done && e.error);
    for (const char *decorated : {"QLAN_Init@8", "_QLAN_Init@8", "_QLAN_Init", "QLAN_Send@20", "QLAN_Version@4"})
        EXPECT_EQ(symbol(decorated), nullptr) << decorated;
}

TEST_F(Qlan, VersionIs201)
{
    // Starts at a value that is no version, so the check below shows that the call wrote it.
    int32_t version = -5;
    EXPECT_EQ(qlan().version(&version), kOk);
    EXPECT_EQ(version, 201);
    EXPECT_EQ(qlan().version(nullptr), kInvalidHandle);
}

TEST_F(Qlan, InitRefusesAHandleVariableInUse)
{
    Instance first(simPort());
    ASSERT_EQ(first.initResult, kOk);
    ASSERT_NE(first.handle, 0u);
    // A second variable with the open handle in it. Init has to leave it as it is: a host whose
    // handle was overwritten could no longer close that instance.
    KxHandle handle = first.handle;
    EXPECT_EQ(qlan().init(&handle, first.block.data()), kInvalidHandle);
    EXPECT_EQ(handle, first.handle);
    EXPECT_EQ(qlan().init(nullptr, first.block.data()), kInvalidHandle);
    EXPECT_EQ(first.send({1, 102, 0, 0, 63, 63, 0, 0}).result, kOk) << "the existing instance still works";
}

TEST_F(Qlan, InitWantsABlockAndAHostText)
{
    // Digits and dots that are no address are refused as no text is: before
    // any exchange, so no name service is ever asked about them.
    for (const char *host : {static_cast<const char *>(nullptr), "", "127.0.0.999", "127.1", "2130706433", "127..1"}) {
        Block block{reinterpret_cast<intptr_t>(host), simPort(), 100};
        KxHandle handle = 0;
        EXPECT_EQ(qlan().init(&handle, block.data()), kWrongInitParameters) << (host ? host : "no text");
        EXPECT_EQ(handle, 0u);
    }
    KxHandle handle = 0;
    EXPECT_EQ(qlan().init(&handle, nullptr), kWrongInitParameters);
    EXPECT_EQ(handle, 0u);
}

TEST_F(Qlan, InitCopiesTheBlockAndTheText)
{
    Instance instance(simPort(), 250);
    ASSERT_EQ(instance.initResult, kOk);
    // Were these read at the exchange, the request would go to a loopback
    // address where nothing answers, or to port 1.
    instance.hostText.assign("127.0.0.9");
    instance.block.fill(0);
    instance.block[KX_INIT_PORT] = 1;
    const auto out = instance.send({1, 200, 0});
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.response[0], 'K') << "the identification's first letter";
}

// The arguments of one SetConfig call, its result, and what GetConfig must report afterwards. The
// arguments are unsigned and the settings read back are signed, as in the library's calls.
struct ConfigCase {
    uint32_t baud, timeout, repetitions;
    int32_t result;
    int32_t gotBaud, gotTimeout, gotRepetitions;
};

// Derives from Qlan as well, so the checks in its SetUp guard each row too.
class QlanSetConfig : public Qlan, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(QlanSetConfig, ClampsOrRefuses)
{
    Instance instance(simPort());
    ASSERT_EQ(instance.initResult, kOk);
    const ConfigCase &c = GetParam();
    EXPECT_EQ(qlan().setConfig(instance.handle, c.baud, c.timeout, c.repetitions), c.result);
    int32_t baud = 0, timeout = 0, repetitions = 0;
    // Read back after a refusal too, which shows that a refused call changed nothing.
    EXPECT_EQ(qlan().getConfig(instance.handle, &baud, &timeout, &repetitions), kOk);
    EXPECT_EQ(baud, c.gotBaud);
    EXPECT_EQ(timeout, c.gotTimeout);
    EXPECT_EQ(repetitions, c.gotRepetitions);
}

// Time-out and repetitions are cut to 10000 and 15. uint32_t(-1) is 4294967295, so it is cut at
// the top and not taken for a negative number. A wrong baud rate refuses the whole call: 5 and 5
// would be in range, yet 9600, 10 and 2, the settings of a fresh instance, remain.
INSTANTIATE_TEST_SUITE_P(Settings, QlanSetConfig,
                         ::testing::Values(ConfigCase{9600, 10001, 99, kOk, 9600, 10000, 15},
                                           ConfigCase{600, uint32_t(-1), uint32_t(-1), kOk, 600, 10000, 15},
                                           ConfigCase{115200, 10000, 15, kOk, 115200, 10000, 15},
                                           ConfigCase{19200, 0, 0, kOk, 19200, 0, 0},
                                           ConfigCase{9601, 5, 5, kWrongBaudRate, 9600, 10, 2},
                                           ConfigCase{0, 5, 5, kWrongBaudRate, 9600, 10, 2},
                                           ConfigCase{uint32_t(-9600), 5, 5, kWrongBaudRate, 9600, 10, 2}));

// Every call with a handle the library does not hold now: none, one it has
// closed, and one it never handed out. Nothing is touched.
TEST_F(Qlan, HandlesNotOpenAreRefused)
{
    // Keeps the number of an instance that is closed at the end of the inner block.
    KxHandle closed = 0;
    {
        Instance instance(simPort());
        ASSERT_EQ(instance.initResult, kOk);
        closed = instance.handle;
    }
    int32_t local = 0;
    // The address of local is readable memory that is no instance. A library that followed a
    // handle before looking it up could change local, which is checked after the loop, or crash on
    // the address 1.
    for (const KxHandle handle : {KxHandle(0), closed, reinterpret_cast<KxHandle>(&local), KxHandle(1)}) {
        EXPECT_EQ(qlan().setConfig(handle, 9600, 10, 2), kInvalidHandle) << handle;
        int32_t baud = -1;
        EXPECT_EQ(qlan().getConfig(handle, &baud, nullptr, nullptr), kInvalidHandle) << handle;
        EXPECT_EQ(baud, -1);
        Codes request{1, 200}, response;
        response.fill(-7);
        int32_t status = -7, result = -7;
        EXPECT_EQ(qlan().send(handle, request.data(), response.data(), &status, &result), kInvalidHandle) << handle;
        EXPECT_EQ(status, -7);
        EXPECT_EQ(result, -7);
        EXPECT_TRUE(std::all_of(response.begin(), response.end(), [](int32_t v) { return v == -7; }));
        // Done takes the variable's address and zeroes it when it closes an instance; on a refusal
        // the value must stay.
        KxHandle copy = handle;
        EXPECT_EQ(qlan().done(&copy), kInvalidHandle) << handle;
        EXPECT_EQ(copy, handle);
    }
    EXPECT_EQ(local, 0);
}

// GetConfig skips the outputs that are null and fills the others. Send needs all four of its
// pointers.
TEST_F(Qlan, NullPointersAreRefusedOrSkipped)
{
    Instance instance(simPort());
    ASSERT_EQ(instance.initResult, kOk);
    int32_t timeout = 0;
    EXPECT_EQ(qlan().getConfig(instance.handle, nullptr, nullptr, nullptr), kOk);
    EXPECT_EQ(qlan().getConfig(instance.handle, nullptr, &timeout, nullptr), kOk);
    EXPECT_EQ(timeout, 10) << "the time-out setting";

    Codes request{1, 200}, response;
    response.fill(-7);
    int32_t status = -7, result = -7;
    struct Case {
        const int32_t *request;
        int32_t *response, *status, *result;
    };
    // Each row has one null pointer, at another place each time. The outputs that are there keep
    // their -7, so the refusal comes before anything is written.
    for (const Case &c :
         {Case{nullptr, response.data(), &status, &result}, Case{request.data(), nullptr, &status, &result},
          Case{request.data(), response.data(), nullptr, &result},
          Case{request.data(), response.data(), &status, nullptr}}) {
        EXPECT_EQ(qlan().send(instance.handle, c.request, c.response, c.status, c.result), kInvalidHandle);
        EXPECT_EQ(status, -7);
        EXPECT_EQ(result, -7);
        EXPECT_EQ(response[0], -7);
    }
    EXPECT_EQ(qlan().done(nullptr), kInvalidHandle);
    EXPECT_EQ(qlan().error(0, nullptr), kInvalidHandle);
    EXPECT_EQ(instance.send({1, 200, 0}).result, kOk) << "the instance still works";
}

TEST_F(Qlan, DoneClosesOnce)
{
    KxHandle none = 0;
    EXPECT_EQ(qlan().done(&none), kInvalidHandle);
    Instance instance(simPort());
    ASSERT_EQ(instance.initResult, kOk);
    EXPECT_EQ(qlan().done(&instance.handle), kOk);
    EXPECT_EQ(instance.handle, 0u);
    // The variable is zero by now, so this is the case of no handle again and not that of an old
    // number.
    EXPECT_EQ(qlan().done(&instance.handle), kInvalidHandle);
}

TEST_F(Qlan, TwoInstancesAreIndependent)
{
    Instance a(simPort());
    Instance b(simPort());
    ASSERT_EQ(a.initResult, kOk);
    ASSERT_EQ(b.initResult, kOk);
    EXPECT_NE(a.handle, b.handle);
    // Changes a alone; b must still report 9600, so the settings belong to the instance and not to
    // the library.
    ASSERT_EQ(qlan().setConfig(a.handle, 1200, 1, 1), kOk);
    int32_t baud = 0;
    EXPECT_EQ(qlan().getConfig(b.handle, &baud, nullptr, nullptr), kOk);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(a.send({1, 200, 0}).result, kOk);
    EXPECT_EQ(a.send({1, 200, 1}).result, kOk);
    EXPECT_EQ(b.send({1, 200, 2}).result, kOk);
    ASSERT_EQ(qlan().done(&a.handle), kOk);
    EXPECT_EQ(b.send({1, 200, 0}).result, kOk) << "b outlives a";
}

TEST_F(Qlan, ErrorTextsAreWindows1250Codes)
{
    // Each name, its number in the contract and its text.
    const struct {
        int32_t name, number;
        const char *text;
    } texts[] = {{kOk, 0, "V pořádku"},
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
    // A result code added to the contract without a row here stops the build.
    static_assert(std::size(texts) == kResultCodeCount);
    const auto check = [](int32_t code, const char *text) {
        const std::string expected = windows1250(text);
        // The -1 marks entries not written, so the last check can tell that nothing follows the
        // ending zero.
        Codes codes;
        codes.fill(-1);
        EXPECT_EQ(qlan().error(code, codes.data()), kOk) << code;
        // Below 42 leaves room for the zero. The longest text, that of code 10, has 41 characters
        // and so fills exactly 42 entries.
        ASSERT_LT(expected.size(), 42u) << "at most 42 entries with the end";
        // The cast to uint8_t matters where char is signed: ř is the byte 0xF8, which would widen
        // to -8 and not to 248.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(codes[i], int32_t(uint8_t(expected[i]))) << "code " << code << ", entry " << i;
        EXPECT_EQ(codes[expected.size()], 0) << "code " << code << ": the end";
        EXPECT_EQ(codes[expected.size() + 1], -1) << "code " << code << ": written past the end";
    };
    for (const auto &text : texts) {
        EXPECT_EQ(text.name, text.number) << text.text;
        check(text.number, text.text);
    }
    // 15 is the first number past the table, and the negative and extreme ones try both ends of
    // the range check. An unknown code is no error of the call, which still returns kOk.
    for (int32_t code : {15, -1, 100, INT32_MIN, INT32_MAX})
        check(code, "Neznámý chybový kód");

    // And one written out: ř is 248, á 225.
    Codes codes;
    codes.fill(-1);
    qlan().error(0, codes.data());
    // Nine characters from entry 0, the zero at entry 9 and the untouched -1 at entry 10. Written
    // as numbers, it does not depend on windows1250 as the checks above do.
    const std::array<int32_t, 11> expected = {'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u', 0, -1};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), codes.begin()));
}

} // namespace
