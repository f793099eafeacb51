// The module sequences without any window: through the binding to the
// stand-in for the USB converter, whose software module answers at address
// 1 and records every request. The caller's pause and progress are logged
// between the transactions, so each test sees the whole order of events.
#include "Sequences.h"
#include "../support/FakeProbe.h"
#include "Qxxx860.h"

#include <gtest/gtest.h>

#include "Module.h"

#include <string>
#include <vector>

namespace {

using namespace kx;
using namespace kx4860;

constexpr uint8_t kUsb = kUsbConverter;

class Sequences : public ::testing::Test {
protected:
    // DriverInit has to come first, because it loads the library from which state and module are
    // then taken.
    void SetUp() override
    {
        KxHandle handle = 0;
        ASSERT_EQ(DriverInit(kUsb, handle, InitBlock{}), 0);
        connection = {kUsb, handle, 1};
        state = fakeState("QUSB4860");
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so this reaches the
        // copy the driver uses and never loads a second one. The reference it adds is dropped
        // again by dlclose below, and the one held through DriverInit keeps the library and the
        // module pointer alive.
        void *library = dlopen(fakePath("QUSB4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
        module = reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))();
        dlclose(library);
        // Both hooks add the count of requests sent so far, so "pause@1" means a pause after the
        // first request and before the second.
        hooks.pause = [this] { events.push_back("pause@" + std::to_string(state->sendCalls)); };
        hooks.progress = [this](int percent) {
            events.push_back(std::to_string(percent) + "%@" + std::to_string(state->sendCalls));
        };
    }
    // Closes whatever connection.handle holds at the end. A test that has closed the handle itself
    // stores 0 there, so the old value is not passed to DriverDone a second time.
    void TearDown() override
    {
        KxHandle handle = connection.handle;
        DriverDone(kUsb, handle);
    }

    // The first eight entries of each request, in order.
    std::vector<std::vector<int32_t>> requests() const
    {
        std::vector<std::vector<int32_t>> sent;
        for (int i = 0; i < state->sendCalls; ++i)
            sent.emplace_back(state->log[i], state->log[i] + 8);
        // The entries are copied, so the list stays as it was when later requests are logged.
        return sent;
    }

    Connection connection;
    FakeState *state = nullptr;
    sim::Module *module = nullptr;
    Hooks hooks;
    std::vector<std::string> events;
};

using Requests = std::vector<std::vector<int32_t>>;

TEST_F(Sequences, readAddressAndBaud)
{
    // This changes the stored register alone; the module still answers at address 1, where both
    // requests go.
    module->setRegister(63, 9);
    module->setRegister(62, 7);
    TKonfigurace into;
    EXPECT_TRUE(readAddressAndBaud(connection, hooks, into).ok());
    EXPECT_EQ(into.address, 9);
    EXPECT_EQ(into.baudIndex, 7);
    EXPECT_EQ(requests(), (Requests{{1, 102, 0, 0, 63, 63, 0, 0}, {1, 102, 0, 0, 62, 62, 0, 0}}));
    // On a read the progress is reported before the pause, and no pause follows the last
    // transaction.
    EXPECT_EQ(events, (std::vector<std::string>{"0%@0", "50%@1", "pause@1", "100%@2"}));
}

TEST_F(Sequences, WriteAddressAndBaudReadsBackWithZeros)
{
    TKonfigurace values;
    values.address = 12;
    values.baudIndex = 8;
    EXPECT_TRUE(writeAddressAndBaud(connection, hooks, values).ok());
    // Each register is written and read back before the next one is touched. The read-back
    // requests end in zeros, unlike those of writeNetwork, which carry the value. After register
    // 63 has taken 12 the module still answers at address 1, so the remaining requests go there.
    EXPECT_EQ(requests(), (Requests{{1, 103, 0, 0, 63, 63, 12, 12},
                                    {1, 102, 0, 0, 63, 63, 0, 0},
                                    {1, 103, 0, 0, 62, 62, 8, 8},
                                    {1, 102, 0, 0, 62, 62, 0, 0}}));
    // Here a pause also falls between a write and its read-back: one after request 1 and one after
    // request 3.
    EXPECT_EQ(events, (std::vector<std::string>{"0%@0", "pause@1", "50%@2", "pause@2", "pause@3", "100%@4"}));
    EXPECT_EQ(module->registerValue(63), 12);
    EXPECT_EQ(module->registerValue(62), 8);
}

TEST_F(Sequences, ReadNetworkInItsOrder)
{
    // Register 32 holds the low byte of the port and 33 the high byte: 0x13 * 256 + 0x88 = 4864 +
    // 136 = 5000.
    module->setRegister(32, 0x88);
    module->setRegister(33, 0x13);
    module->setRegister(48, 30);
    TKonfigurace into;
    EXPECT_TRUE(readNetwork(connection, hooks, into).ok());
    Requests expected;
    std::vector<std::string> expectedEvents = {"0%@0"};
    int step = 0;
    for (int32_t r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48}) {
        expected.push_back({1, 102, 0, 0, r, r, 0, 0});
        ++step;
        // Integer division rounds down: the first of the 15 registers gives 100 / 15 = 6 percent,
        // the fourteenth 93, and the last exactly 100.
        expectedEvents.push_back(std::to_string(step * 100 / 15) + "%@" + std::to_string(step));
        // A pause follows each of the first twelve registers, 0 to 11. Registers 32, 33 and 48 are
        // then read with none between them.
        if (step <= 12)
            expectedEvents.push_back("pause@" + std::to_string(step));
    }
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(into.ip, (std::array<uint8_t, 4>{192, 168, 0, 99}));
    EXPECT_EQ(into.udpPort, 5000);
    EXPECT_EQ(into.udpTimeout, 30);
}

TEST_F(Sequences, WriteNetworkMakesThirtyTransactionsReadingBackTheValue)
{
    TKonfigurace values;
    values.ip = {10, 1, 2, 3};
    // The two bytes differ, so swapping them would show: 0x34 must end in register 32 and 0x12 in
    // register 33.
    values.udpPort = 0x1234;
    values.udpTimeout = 77;
    EXPECT_TRUE(writeNetwork(connection, hooks, values).ok());
    Requests expected;
    std::vector<std::string> expectedEvents = {"0%@0"};
    int step = 0;
    for (int32_t r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48}) {
        ++step;
        // The expected values come from networkRegisterValue itself; the register checks at the
        // end of the test pin the port and the timeout by number.
        const int32_t v = networkRegisterValue(values, uint8_t(r));
        expected.push_back({1, 103, 0, 0, r, r, v, v});
        expected.push_back({1, 102, 0, 0, r, r, v, v});
        // The pause comes before the write, when the earlier registers have used 2 * step - 2
        // requests: 0 for the first, 26 for register 33 at step 14. Registers 32 and 48, steps 13
        // and 15, have no pause. None falls between a write and its read-back either, as that
        // would show an odd count.
        if (step <= 12 || step == 14)
            expectedEvents.push_back("pause@" + std::to_string(2 * step - 2));
        expectedEvents.push_back(std::to_string(step * 100 / 15) + "%@" + std::to_string(2 * step));
    }
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(module->registerValue(32), 0x34);
    EXPECT_EQ(module->registerValue(33), 0x12);
    EXPECT_EQ(module->registerValue(48), 77);
}

// The restart takes no hooks and returns the bare driver code instead of a SequenceResult.
TEST_F(Sequences, RestartIsOneRequest)
{
    EXPECT_EQ(restartModule(connection), kOk);
    EXPECT_EQ(requests(), (Requests{{1, 101, 251, 0, 0, 0, 0, 0}}));
}

TEST_F(Sequences, IdentifyAsksThreeTimesWithoutPauses)
{
    // Here the module itself moves to address 9, so the same handle reaches it at 9 and finds
    // silence at 1.
    module->setAddress(9);
    const Identification id = identify({kUsb, connection.handle, 9});
    EXPECT_TRUE(id.ok());
    // The trailing blank belongs to the name as it is delivered and is kept.
    EXPECT_EQ(id.typeName, "KX-4860 ");
    EXPECT_EQ(id.version, "2.01");
    EXPECT_EQ(requests(),
              (Requests{{9, 200, 0, 0, 0, 0, 0, 0}, {9, 200, 1, 0, 0, 0, 0, 0}, {9, 200, 2, 0, 0, 0, 0, 0}}));
    EXPECT_TRUE(events.empty());

    const Identification absent = identify({kUsb, connection.handle, 1});
    EXPECT_EQ(absent.status, kNoConnection);
    // subIndex tells which of the three requests failed, counted from 0. The first one already got
    // no answer, so the total grows from 3 to 4 only.
    EXPECT_EQ(absent.subIndex, 0);
    EXPECT_EQ(state->sendCalls, 4) << "stops at the first silence";
}

// A transaction that fails with a checksum error is not a read-back that
// differs, though both have the same code.
TEST_F(Sequences, WriteAndReadBackTellsItsFailures)
{
    // The write itself succeeds but register 48 keeps its 10, so only the comparison with 77 can
    // notice it.
    module->faults.ignoreWritesTo = 48;
    const RegisterWrite differs = writeAndReadBack(connection, 48, 77, kNetworkReadBack, hooks);
    EXPECT_EQ(differs.failed, SequenceResult::Failed::ReadBack);
    EXPECT_EQ(differs.code, kReadBackDiffers);
    EXPECT_EQ(differs.readBack, 10) << "the module kept its value";

    // With scripted set, the result comes from replyResult instead of the software module, so the
    // write fails as a transaction and no comparison is reached.
    state->scripted = 1;
    state->replyResult = kChecksumError;
    const RegisterWrite checksum = writeAndReadBack(connection, 0, 10, kNetworkReadBack, hooks);
    EXPECT_EQ(checksum.failed, SequenceResult::Failed::Transaction);
    EXPECT_EQ(checksum.code, kChecksumError);

    // Back to the software module. The fault on register 48 is still set but does not touch
    // register 0, so 10 is stored and read back.
    state->scripted = 0;
    const RegisterWrite written = writeAndReadBack(connection, 0, 10, kNetworkReadBack, hooks);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.readBack, 10);
}

// Where a sequence stops, and what it says of it.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    int failAt;         // register that does not answer
    int ignoreWritesTo; // register that keeps its old value
    // A plain function pointer, so each case needs a function that brings its own values and takes
    // only the connection and the hooks.
    SequenceResult (*run)(const Connection &, const Hooks &);
    SequenceResult::Failed failed;
    int32_t code;
    int registerIndex;
    // Registers whose read-back agreed, in order. The one that failed is not among them, even if
    // its write was sent; a read sequence leaves the list empty.
    std::vector<uint8_t> written;
    // Requests sent up to and including the one that failed.
    size_t transactions;
    const char *text;
};

// What was read is dropped, since the failure cases look only at the result.
SequenceResult runReadNetwork(const Connection &c, const Hooks &h)
{
    TKonfigurace into;
    return readNetwork(c, h, into);
}

// Only the IP address is set; the other fields keep the defaults of TKonfigurace.
SequenceResult runWriteNetwork(const Connection &c, const Hooks &h)
{
    TKonfigurace values;
    values.ip = {10, 0, 0, 1};
    return writeNetwork(c, h, values);
}

SequenceResult runReadAddress(const Connection &c, const Hooks &h)
{
    TKonfigurace into;
    return readAddressAndBaud(c, h, into);
}

// Both values must differ from what the module holds, or a register that ignores its write would
// still read back as expected.
SequenceResult runWriteAddress(const Connection &c, const Hooks &h)
{
    TKonfigurace values;
    values.address = 5;
    values.baudIndex = 2;
    return writeAddressAndBaud(c, h, values);
}

// Joins the open connection of Sequences with one FailureCase for each test.
class SequenceFailure : public Sequences, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SequenceFailure, StopsAndNamesTheRegister)
{
    const FailureCase &c = GetParam();
    // A value of -1 matches no register and leaves that fault off, so each case has just one cause
    // of failure.
    module->faults.failAt = c.failAt;
    module->faults.ignoreWritesTo = c.ignoreWritesTo;
    const SequenceResult result = c.run(connection, hooks);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failed, c.failed);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.registerIndex, c.registerIndex);
    EXPECT_EQ(result.written, c.written);
    EXPECT_EQ(result.text, c.text);
    // Shows that nothing more is sent after the failure.
    EXPECT_EQ(size_t(state->sendCalls), c.transactions);
}

const char *const kNoConnectionText = "Chyba spojení s modulem KX-4860";
const char *const kMismatch = "Chyba zápisu dat.";

// The counts follow from the order of the registers. A read of register 33 is the 14th request,
// after twelve for 0 to 11 and one for 32. A write takes two requests for each register: a
// differing read-back at register 1 ends after 4, and silence at 48 after 14 * 2 + 1 = 29. For
// address and baud rate, register 63 comes before 62, so a failure at 62 leaves 63 in the written
// list.
INSTANTIATE_TEST_SUITE_P(Cases, SequenceFailure,
                         ::testing::Values(FailureCase{"readNetworkAt33",
                                                       33,
                                                       -1,
                                                       runReadNetwork,
                                                       SequenceResult::Failed::Transaction,
                                                       kNoConnection,
                                                       33,
                                                       {},
                                                       14,
                                                       kNoConnectionText},
                                           FailureCase{"writeNetworkReadBackAt1",
                                                       -1,
                                                       1,
                                                       runWriteNetwork,
                                                       SequenceResult::Failed::ReadBack,
                                                       kReadBackDiffers,
                                                       1,
                                                       {0},
                                                       4,
                                                       kMismatch},
                                           FailureCase{"writeNetworkSilentAt48",
                                                       48,
                                                       -1,
                                                       runWriteNetwork,
                                                       SequenceResult::Failed::Transaction,
                                                       kNoConnection,
                                                       48,
                                                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33},
                                                       29,
                                                       kNoConnectionText},
                                           FailureCase{"readBaudFails",
                                                       62,
                                                       -1,
                                                       runReadAddress,
                                                       SequenceResult::Failed::Transaction,
                                                       kNoConnection,
                                                       62,
                                                       {},
                                                       2,
                                                       kNoConnectionText},
                                           FailureCase{"writeAddressReadBack",
                                                       -1,
                                                       63,
                                                       runWriteAddress,
                                                       SequenceResult::Failed::ReadBack,
                                                       kReadBackDiffers,
                                                       63,
                                                       {},
                                                       2,
                                                       kMismatch},
                                           FailureCase{"writeBaudReadBack",
                                                       -1,
                                                       62,
                                                       runWriteAddress,
                                                       SequenceResult::Failed::ReadBack,
                                                       kReadBackDiffers,
                                                       62,
                                                       {63},
                                                       4,
                                                       kMismatch}),
                         [](const auto &info) { return std::string(info.param.name); });

// A checksum error in the middle of a write is that error, not a register
// that read back another value.
TEST_F(Sequences, ChecksumErrorOfAWriteIsNoDifferingReadBack)
{
    state->scripted = 1;
    state->replyResult = kChecksumError;
    // The plus sign turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the braced list needs a single one.
    for (auto write : {+[](const Connection &c, const Hooks &h) { return runWriteNetwork(c, h); },
                       +[](const Connection &c, const Hooks &h) { return runWriteAddress(c, h); }}) {
        const SequenceResult result = write(connection, hooks);
        // The code alone cannot tell this from a differing read-back, so the kind of failure and
        // the text are checked as well.
        EXPECT_EQ(result.failed, SequenceResult::Failed::Transaction);
        EXPECT_EQ(result.code, kChecksumError);
        EXPECT_EQ(result.text, "Chyba kontrolního součtu odpovědi");
    }
}

TEST_F(Sequences, connectAndIdentify)
{
    // The connection from SetUp is closed first, so the sequence has to open the library and set
    // up the line itself.
    KxHandle handle = connection.handle;
    DriverDone(kUsb, handle);
    connection.handle = 0;

    ConnectResult result = connectAndIdentify({kUsb, 1, 6, InitBlock{}}, 0);
    ASSERT_TRUE(result.ok()) << result.text;
    EXPECT_NE(result.handle, 0u);
    EXPECT_EQ(result.typeName, "KX-4860 ");
    EXPECT_EQ(result.version, "2.01");
    // Two blanks stand before "v.": one ends the type name and the other is added by
    // identificationText.
    EXPECT_EQ(identificationText(result), "KX-4860  v.2.01");
    // The state is fetched anew, because closing the first handle unloaded the library. For the
    // same reason the log is read through this pointer and not through requests().
    FakeState *fake = fakeState("QUSB4860");
    // Index 6 in the call above selects 38400 Bd.
    EXPECT_EQ(fake->baud, 38400u);
    EXPECT_EQ(fake->timeout, 5u);
    EXPECT_EQ(fake->repetitions, 2u);
    std::vector<std::vector<int32_t>> sent;
    for (int i = 0; i < fake->sendCalls; ++i)
        sent.emplace_back(fake->log[i], fake->log[i] + 8);
    EXPECT_EQ(sent, (Requests{{1, 200, 0, 0, 0, 0, 0, 0}, {1, 200, 1, 0, 0, 0, 0, 0}, {1, 200, 2, 0, 0, 0, 0, 0}}));
    // Hands the new handle to TearDown, which closes it.
    connection.handle = result.handle;
}

TEST_F(Sequences, ConnectFailuresCloseWhatTheyOpened)
{
    KxHandle handle = connection.handle;
    DriverDone(kUsb, handle);
    connection.handle = 0;

    // No module at that address: the driver's text, taken before it closed.
    ConnectResult silent = connectAndIdentify({kUsb, 9, 4, InitBlock{}}, 0);
    // Opening and setting up succeed here; the first identification request gets no answer, and
    // the handle must be closed again before the result is returned.
    EXPECT_EQ(silent.failed, SequenceResult::Failed::Transaction);
    EXPECT_EQ(silent.code, kNoConnection);
    EXPECT_EQ(silent.subIndex, 0);
    EXPECT_EQ(silent.text, kNoConnectionText);
    EXPECT_EQ(silent.handle, 0u) << "what _Done left";
    EXPECT_FALSE(isLoaded("QUSB4860"));

    // A library that is not there.
    ConnectResult missing = connectAndIdentify({kLanConverter, 1, 4, InitBlock{}}, 0);
    EXPECT_EQ(missing.failed, SequenceResult::Failed::Init);
    // The interface type is added to the base code, so the code also tells which library failed to
    // load.
    EXPECT_EQ(missing.code, kLibraryNotLoaded + kLanConverter);
    EXPECT_EQ(missing.text, "chyba inicializace knihovny QKX4860.DLL");

    // A rate the library refuses: an index outside the table is 9600 Bd,
    // so refuse through the stand-in's own switch.
    {
        // Holds the library loaded across the failed connect, so the switch set here is still in
        // force when the sequence opens it and the counters can be read after it has closed.
        HeldFake held("QUSB4860");
        held.state()->setConfigResult = kWrongBaudRate;
        ConnectResult refused = connectAndIdentify({kUsb, 1, 4, InitBlock{}}, 0);
        EXPECT_EQ(refused.failed, SequenceResult::Failed::SetConfig);
        EXPECT_EQ(refused.code, kWrongBaudRate);
        EXPECT_EQ(refused.text, "Chybná komunikační rychlost");
        // One close for the handle that was opened, and no request, since identification does not
        // start on a line that was refused.
        EXPECT_EQ(held.state()->doneCalls, 1);
        EXPECT_EQ(held.state()->sendCalls, 0);
    }
}

// The record takes over the handle from SetUp. Closing it clears both the flag and the handle,
// which is what makes a second call harmless.
TEST_F(Sequences, CloseConnectionOfTheRecord)
{
    TData data;
    data.interfaceType = kUsb;
    data.driverHandle = connection.handle;
    data.connected = true;
    closeConnection(data);
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.driverHandle, 0u);
    EXPECT_FALSE(isLoaded("QUSB4860"));
    closeConnection(data); // nothing open: nothing happens
    // The record has closed this same handle, so TearDown must not be given it again.
    connection.handle = 0;
}

} // namespace
