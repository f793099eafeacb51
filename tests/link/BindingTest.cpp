// The binding against stand-in libraries for all six interface types, which
// lie beside this test program.
#include "../support/FakeProbe.h"
#include "Qxxx860.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;
using namespace kx4860;

// The position is the interface type: DriverInit(3) loads kStems[3], QUSB4860. InitShapes looks
// its library up here by type, so a changed order would make it check the wrong library.
constexpr std::array<const char *, 6> kStems = {"QCOM860", "QPCI860", "QPCI4860", "QUSB4860", "QKX4860", "QLAN"};

// Gives the same plain text for both layouts the tests meet: program texts, which have 0 in
// element 0 and begin at element 1, and library texts, which begin at element 0.
std::string textOf(const TextCodes &codes)
{
    std::string text;
    CodesToText(codes, text);
    return text;
}

// An array filled with -7. Comparing against a fresh one afterwards proves that a refused call
// wrote no element at all, not even a zero.
TextCodes sentinelCodes()
{
    TextCodes codes;
    codes.fill(-7);
    return codes;
}

// Leaves nothing bound between tests.
class Binding : public ::testing::Test {
protected:
    // Type 6 lies outside 0 to 5, so this DriverInit returns kNotBound, but it still drops
    // whatever library a test left bound, also after an assertion ended that test early.
    void TearDown() override
    {
        KxHandle handle = 0;
        InitBlock block{};
        DriverInit(6, handle, block);
    }
};

// Precondition: no library is bound. Every variable starts at a value that a call would not
// plausibly write, so the checks show that a refusal changes neither the outputs nor the caller's
// handle.
void expectEveryWrapperUnbound(uint8_t type)
{
    KxHandle handle = 0x1234;
    ModuleArray request{}, response{};
    response.fill(-3);
    int32_t status = -1, result = -1;
    EXPECT_EQ(DriverSetConfig(type, 1, 9600, 13, 2), kNotBound);
    EXPECT_EQ(DriverSend(type, 1, request, response, status, result), kNotBound);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(response[0], -3);
    TextCodes text = sentinelCodes();
    EXPECT_EQ(DriverErrorText(type, kNotBound, text), kNotBound);
    EXPECT_EQ(text, sentinelCodes());
    EXPECT_EQ(DriverDone(type, handle), kNotBound);
    EXPECT_EQ(handle, 0x1234u);
}

TEST_F(Binding, EveryWrapperGivesNotBoundWhenNothingIsBound)
{
    // Runs before this test has bound anything, so a type within the range is refused purely for
    // want of a library.
    expectEveryWrapperUnbound(5);

    KxHandle handle = 0;
    InitBlock block{};
    EXPECT_EQ(DriverInit(6, handle, block), kNotBound);
    for (const char *stem : kStems)
        EXPECT_FALSE(isLoaded(stem)) << stem;
    expectEveryWrapperUnbound(0);

    // After a successful bind and release the same type must be refused again: DriverDone has to
    // drop the binding itself and not merely close the handle.
    ASSERT_EQ(DriverInit(3, handle, block), kOk);
    ASSERT_EQ(DriverDone(3, handle), kOk);
    expectEveryWrapperUnbound(3);
}

TEST_F(Binding, TypeAboveFiveIsRefusedEvenWhileBound)
{
    KxHandle handle = 0;
    InitBlock block{};
    // With type 2 bound and its handle valid, the type number alone can be the reason for the
    // refusals that follow.
    ASSERT_EQ(DriverInit(2, handle, block), kOk);
    ModuleArray request{}, response{};
    int32_t status = 0, result = 0;
    EXPECT_EQ(DriverSetConfig(6, handle, 9600, 13, 2), kNotBound);
    EXPECT_EQ(DriverSend(6, handle, request, response, status, result), kNotBound);
    TextCodes text = sentinelCodes();
    EXPECT_EQ(DriverErrorText(6, kNotBound, text), kNotBound);
    EXPECT_EQ(text, sentinelCodes());
    EXPECT_EQ(DriverDone(6, handle), kNotBound);
    // Read before DriverDone(2) unloads the library. The count of 0 shows that the call with type
    // 6 never reached the bound library.
    EXPECT_EQ(fakeState("QPCI4860")->doneCalls, 0);
    EXPECT_EQ(DriverDone(2, handle), kOk);
}

struct CodeCase {
    uint32_t code;
    const char *text;
};

// Binding supplies the clean-up after each case, and the parameter interface supplies the code
// with its expected text.
class ProgramCodes : public Binding, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ProgramCodes, HaveTheProgramsTextFromElementOne)
{
    KxHandle handle = 0;
    InitBlock block{};
    // The unbound pass must come first, because DriverInit in the second pass leaves QLAN bound
    // for the rest of the loop. The text has to be the same in both.
    for (bool bound : {false, true}) {
        if (bound) {
            ASSERT_EQ(DriverInit(5, handle, block), kOk);
        }
        // Type 5 is the one bound in the second pass, type 0 is valid but never bound here, and
        // type 6 is no type at all. The code alone selects the text, so all three return kOk.
        for (uint8_t type : {uint8_t(0), uint8_t(5), uint8_t(6)}) {
            TextCodes text = sentinelCodes();
            EXPECT_EQ(DriverErrorText(type, GetParam().code, text), kOk);
            // The array held -7 here, so the 0 was written by the call. The text itself follows
            // from element 1.
            EXPECT_EQ(text[0], 0);
            EXPECT_EQ(textOf(text), GetParam().text);
        }
    }
    // The program answers these codes itself even while QLAN is bound, so the library's error
    // function is never called.
    EXPECT_EQ(fakeState("QLAN")->errorCalls, 0);
    DriverDone(5, handle);
}

// A code is the base of its range plus the interface type, so kLibraryNotLoaded + kUsbConverter is
// base + 3 and names QUSB4860. Offsets from 6 upwards match no type and give the unknown-code
// text.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProgramCodes,
    ::testing::Values(CodeCase{kLibraryNotLoaded + kComPort, "chyba inicializace knihovny QCOM860.DLL"},
                      CodeCase{kLibraryNotLoaded + kIsaCard, "chyba inicializace knihovny QPCI860.DLL"},
                      CodeCase{kLibraryNotLoaded + kPciCard, "chyba inicializace knihovny QPCI4860.DLL"},
                      CodeCase{kLibraryNotLoaded + kUsbConverter, "chyba inicializace knihovny QUSB4860.DLL"},
                      CodeCase{kLibraryNotLoaded + kLanConverter, "chyba inicializace knihovny QKX4860.DLL"},
                      CodeCase{kLibraryNotLoaded + kPcLan, "chyba inicializace knihovny QLAN.DLL"},
                      CodeCase{kLibraryIncomplete + kComPort, "chybná knihovna QCOM860.DLL"},
                      CodeCase{kLibraryIncomplete + kIsaCard, "chybná knihovna QPCI860.DLL"},
                      CodeCase{kLibraryIncomplete + kPciCard, "chybná knihovna QPCI4860.DLL"},
                      CodeCase{kLibraryIncomplete + kUsbConverter, "chybná knihovna QUSB4860.DLL"},
                      CodeCase{kLibraryIncomplete + kLanConverter, "chybná knihovna QKX4860.DLL"},
                      CodeCase{kLibraryIncomplete + kPcLan, "chybná knihovna QLAN.DLL"},
                      // Between and above the two ranges.
                      CodeCase{kLibraryNotLoaded + 6, "neznámý chybový kód"},
                      CodeCase{kLibraryNotLoaded + 7, "neznámý chybový kód"},
                      CodeCase{kLibraryNotLoaded + 8, "neznámý chybový kód"},
                      CodeCase{kLibraryNotLoaded + 9, "neznámý chybový kód"},
                      CodeCase{kLibraryIncomplete + 6, "neznámý chybový kód"}, CodeCase{1000, "neznámý chybový kód"},
                      CodeCase{uint32_t(-1), "neznámý chybový kód"}));

TEST_F(Binding, LibraryCodesGetTheBoundLibrarysText)
{
    KxHandle handle = 0;
    InitBlock block{};
    ASSERT_EQ(DriverInit(5, handle, block), kOk);
    // kLibraryNotLoaded - 1 is the last code below the program's own ranges, so it still goes to
    // the library. The capital N tells the library's unknown-code text from the program's, which
    // starts with a small n.
    for (const auto &[code, expected] : {std::pair{kOk, "V pořádku"},
                                         {kNoMemory, "Nelze vytvořit datovou strukturu knihovny"},
                                         {kWrongInitParameters, "Chyba inicializačních parametrů"},
                                         {kLibraryNotLoaded - 1, "Neznámý chybový kód"}}) {
        TextCodes text = sentinelCodes();
        EXPECT_EQ(DriverErrorText(5, uint32_t(code), text), kOk);
        EXPECT_NE(text[0], 0) << "library texts start at element 0";
        EXPECT_EQ(textOf(text), expected);
        EXPECT_EQ(fakeState("QLAN")->errorCode, int32_t(code));
    }
    TextCodes text{};
    DriverErrorText(5, kOk, text);
    // The text in Windows-1250 codes, where 248 is ř and 225 is á. The whole array is compared, so
    // everything after the nine characters must be 0 as well.
    const TextCodes okCodes = [] {
        TextCodes c{};
        const int32_t bytes[] = {'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u'};
        std::copy(std::begin(bytes), std::end(bytes), c.begin());
        return c;
    }();
    EXPECT_EQ(text, okCodes);
    DriverDone(5, handle);
}

class InitShapes : public Binding, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(InitShapes, InitGetsTheArgumentsOfItsType)
{
    const uint8_t type = GetParam();
    const char *stem = kStems[type];
    static const char host[] = "127.0.0.1";
    InitBlock block{};
    // Types 4 and 5 read element 0 as a pointer to the host text, the others as a plain number.
    // The text is static, so the pointer stays valid for as long as the library may use it.
    block[0] = type >= 4 ? reinterpret_cast<std::intptr_t>(host) : 0x2F8;
    block[1] = 5001;
    block[2] = 250;
    block[15] = 0;
    // Must be 0 before the call: a library refuses a handle variable that already holds something,
    // as InitKeepsTheCallersHandleVariable shows.
    KxHandle handle = 0;
    ASSERT_EQ(DriverInit(type, handle, block), kOk);
    ASSERT_TRUE(isLoaded(stem));
    FakeState *state = fakeState(stem);
    EXPECT_EQ(state->initCalls, 1);
    EXPECT_EQ(state->initHandleIn, 0u);
    EXPECT_NE(handle, 0u);
    // The argument depends on the type: 0 and 1 get the number from element 0, 4 and 5 get a
    // block, and 2 and 3 get neither, even though the caller's element 0 holds 0x2F8 for them too.
    switch (type) {
    case 0:
    case 1:
        EXPECT_EQ(state->initValue, 0x2F8);
        break;
    case 4:
    case 5:
        // A private copy of the whole block, not the caller's.
        EXPECT_NE(state->initBlockAt, block.data());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), state->initBlock));
        EXPECT_STREQ(state->initText, host);
        break;
    default:
        EXPECT_EQ(state->initValue, 0);
        EXPECT_EQ(state->initBlockAt, nullptr);
    }

    EXPECT_EQ(DriverSetConfig(type, handle, 19200, 7, 2), kOk);
    EXPECT_EQ(state->setConfigHandle, handle);
    EXPECT_EQ(state->baud, 19200u);
    EXPECT_EQ(state->timeout, 7u);
    EXPECT_EQ(state->repetitions, 2u);
    EXPECT_EQ(DriverSetConfig(type, handle, 9601, 7, 2), kWrongBaudRate) << "the library's own code passes through";

    EXPECT_EQ(DriverDone(type, handle), kOk);
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(isLoaded(stem));
}

// The end of the range is exclusive, so this runs types 0 to 5, the valid indexes of kStems.
INSTANTIATE_TEST_SUITE_P(Types, InitShapes, ::testing::Range(uint8_t(0), uint8_t(6)));

TEST_F(Binding, FailedInitStaysBoundForItsTextAndGoesAtTheNextInit)
{
    // The fake is held for the whole test because its result must be set before DriverInit binds
    // it, and its counter is read after another library has taken its place.
    HeldFake held("QKX4860");
    held.state()->initResult = kWrongInitParameters;
    KxHandle handle = 0;
    InitBlock block{};
    EXPECT_EQ(DriverInit(4, handle, block), kWrongInitParameters);
    EXPECT_EQ(handle, 0u);
    TextCodes text{};
    // Only the library knows the text of its own codes, so a failed init has to leave it bound.
    // Unbinding at once would turn this call into kNotBound.
    EXPECT_EQ(DriverErrorText(4, kWrongInitParameters, text), kOk);
    EXPECT_EQ(textOf(text), "Chyba inicializačních parametrů");

    ASSERT_EQ(DriverInit(2, handle, block), kOk);
    EXPECT_TRUE(isLoaded("QPCI4860"));
    EXPECT_EQ(DriverSetConfig(2, handle, 9600, 13, 2), kOk);
    EXPECT_EQ(held.state()->setConfigCalls, 0) << "only the new library is bound";
    DriverDone(2, handle);
}

TEST_F(Binding, SuccessWithoutAHandleIsAWrongLibrary)
{
    HeldFake held("QPCI4860");
    // The library will report success yet leave the handle at 0. The binding turns that into
    // kLibraryIncomplete plus the type, since 0 means no instance to the callers.
    held.state()->initZeroHandle = 1;
    KxHandle handle = 0;
    EXPECT_EQ(DriverInit(2, handle, InitBlock{}), kLibraryIncomplete + kPciCard);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(DriverSetConfig(2, handle, 9600, 13, 2), kNotBound) << "nothing stays bound";
    TextCodes text{};
    // This works with nothing bound because the code belongs to the program's own range.
    DriverErrorText(2, kLibraryIncomplete + kPciCard, text);
    EXPECT_EQ(textOf(text), "chybná knihovna QPCI4860.DLL");
}

TEST_F(Binding, InitKeepsTheCallersHandleVariable)
{
    KxHandle handle = 0x55;
    InitBlock block{};
    // The binding hands the variable on as it is. Clearing it first would hide a handle the caller
    // still holds and let the init succeed.
    EXPECT_EQ(DriverInit(3, handle, block), kInvalidHandle) << "the library refuses a variable that is not 0";
    EXPECT_EQ(handle, 0x55u);
}

TEST(BaudTables, MapIndexesRatesAndTimeouts)
{
    const std::array<int32_t, 9> rates = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const std::array<int32_t, 9> timeouts = {100, 100, 50, 25, 13, 7, 5, 5, 5};
    for (uint8_t i = 0; i < 9; ++i) {
        EXPECT_EQ(BaudFromIndex(i), rates[i]);
        EXPECT_EQ(BaudToIndex(rates[i]), i);
        EXPECT_EQ(ReplyTimeoutForBaud(i), timeouts[i]);
    }
    // Values outside the tables fall back to one consistent entry: 9600 baud, index 4, timeout 13.
    for (uint8_t index : {9, 255})
        EXPECT_EQ(BaudFromIndex(index), 9600);
    // A rate must match exactly: 9601 is not rounded to its neighbour but gets the default index,
    // which happens to be that of 9600.
    for (int32_t rate : {0, -600, 9601, 300, 230400, INT32_MIN})
        EXPECT_EQ(BaudToIndex(rate), 4) << rate;
    for (uint32_t index : {9u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(ReplyTimeoutForBaud(index), 13);
}

class Transaction : public Binding {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DriverInit(3, handle, block), kOk);
        state = fakeState("QUSB4860");
        // From here the reply comes from the fields a test sets in state: replyStatus,
        // replyValues, replyResult and sendReturn.
        state->scripted = 1;
    }
    void TearDown() override
    {
        // Comes before the base class unbinds, while the handle still belongs to the bound
        // library. If a test has already released it, the call just returns kNotBound.
        DriverDone(3, handle);
        Binding::TearDown();
    }
    KxHandle handle = 0;
    InitBlock block{};
    FakeState *state = nullptr;
    std::array<uint8_t, 5> data{};
    uint8_t status = 0xEE;
    ModuleArray response{};
};

TEST_F(Transaction, HandleZeroDoesNothing)
{
    data = {1, 2, 3, 4, 5};
    // Handle 0 returns before anything is sent or written: data keeps its bytes, status keeps
    // 0xEE, and the failure path that zeroes data is not taken.
    ModuleTransaction(3, 0, 1, 102, 0, data, status, response);
    EXPECT_EQ(data, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(status, 0xEE);
    EXPECT_EQ(state->sendCalls, 0);
}

TEST_F(Transaction, RequestArrayCarriesTheEightBytes)
{
    data = {0, 62, 62, 7, 7};
    ModuleTransaction(3, handle, 1, 103, 0, data, status, response);
    ModuleArray expected{};
    // The arguments 1, 103 and 0 come first, then the five data bytes 0, 62, 62, 7, 7. The rest of
    // the request must be 0.
    const int32_t head[] = {1, 103, 0, 0, 62, 62, 7, 7};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), state->request));
    EXPECT_EQ(state->sendHandle, handle);
}

TEST_F(Transaction, SuccessGivesStatusRegisterAndReplyValues)
{
    state->replyStatus = 0x42;
    // The reply status goes to data[0] and these four values to data[1] to data[4], cut to a byte:
    // 0x1FF becomes 0xFF. The response array keeps the values by their own index, so the 5 is in
    // response[2].
    const int32_t values[] = {63, 63, 5, 0x1FF};
    std::copy(std::begin(values), std::end(values), state->replyValues);
    data = {0, 63, 63, 0, 0};
    ModuleTransaction(3, handle, 1, 102, 0, data, status, response);
    EXPECT_EQ(status, kOk);
    EXPECT_EQ(data, (std::array<uint8_t, 5>{0x42, 63, 63, 5, 0xFF}));
    EXPECT_EQ(response[2], 5);
}

TEST_F(Transaction, FailuresZeroTheDataBytes)
{
    // sendReturn is what the library's call returns, result what it reports for the exchange. If
    // both fail, the returned code wins: kInvalidHandle with kWrongReply gives kInvalidHandle.
    struct Failure {
        int32_t sendReturn, result;
        uint8_t status;
    };
    // Only the low byte of a result code reaches the status.
    for (const Failure &f :
         {Failure{kOk, kNoConnection, kNoConnection}, Failure{kInvalidHandle, kOk, kInvalidHandle},
          Failure{kInvalidHandle, kWrongReply, kInvalidHandle}, Failure{kOk, 0x100 + kNoConnection, kNoConnection}}) {
        state->sendReturn = f.sendReturn;
        state->replyResult = f.result;
        // A value that would show up in data[3] if a failed exchange let reply values through.
        state->replyValues[2] = 5;
        data = {9, 9, 9, 9, 9};
        ModuleTransaction(3, handle, 1, 102, 0, data, status, response);
        EXPECT_EQ(status, f.status);
        EXPECT_EQ(data, (std::array<uint8_t, 5>{}));
    }
}

TEST_F(Transaction, NoLibraryBoundGivesNotBound)
{
    DriverDone(3, handle);
    // DriverDone left 0 here, and with handle 0 the transaction would return without doing
    // anything. A non-zero number makes it go as far as the missing binding.
    handle = 1;
    data = {9, 9, 9, 9, 9};
    ModuleTransaction(3, handle, 1, 102, 0, data, status, response);
    EXPECT_EQ(status, kNotBound);
    EXPECT_EQ(data, (std::array<uint8_t, 5>{}));
    handle = 0;
}

} // namespace

namespace {

using namespace kx;
using namespace kx4860;

// A caller that talks to several modules binds once and opens an instance
// for each; the library stays while any is open.
TEST(BindingInstances, BindOnceOpenMany)
{
    KxHandle unbound = 0;
    EXPECT_EQ(driverOpenInstance(4, unbound, InitBlock{}), kNotBound) << "nothing bound";
    ASSERT_EQ(driverBind(4), kOk);
    EXPECT_EQ(fakeState("QKX4860")->initCalls, 0) << "binding calls no _Init";
    // Ten bytes hold the nine characters of an address and its closing zero. The blocks carry only
    // pointers to these texts.
    static const char hosts[2][10] = {"127.0.0.2", "127.0.0.3"};
    KxHandle handles[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        InitBlock block{};
        block[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(hosts[i]);
        ASSERT_EQ(driverOpenInstance(4, handles[i], block), kOk);
        EXPECT_STREQ(fakeState("QKX4860")->initText, hosts[i]);
    }
    // Type 5 is valid in itself, so the refusal comes from comparing it with the bound type 4.
    EXPECT_EQ(driverOpenInstance(5, handles[0], InitBlock{}), kNotBound) << "another type is not bound";
    EXPECT_EQ(driverCloseInstance(4, handles[0]), kOk);
    // Unlike DriverDone, closing an instance leaves the library loaded, so the second handle goes
    // on working.
    EXPECT_TRUE(isLoaded("QKX4860"));
    ModuleArray request{1, 200}, response{};
    int32_t status = 0, result = -1;
    EXPECT_EQ(DriverSend(4, handles[1], request, response, status, result), kOk);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(driverCloseInstance(4, handles[1]), kOk);
    // Reading the count here relies on the library still being loaded after its last instance
    // closed; it goes only with the explicit unbinding below.
    EXPECT_EQ(fakeState("QKX4860")->doneCalls, 2);
    KxHandle none = 0;
    DriverInit(6, none, InitBlock{}); // unbinds
    EXPECT_FALSE(isLoaded("QKX4860"));
}

} // namespace
