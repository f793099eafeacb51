/*
 * Carries out the module's operations as driver transactions: connecting, identifying, reading and
 * writing registers, and restarting. Register access goes through registerTransaction, and the
 * write sequences use writeAndReadBack, which confirms one value before the next register is sent.
 * A sequence stops at its first failure and returns the register concerned and, for a write, those
 * already confirmed. Connecting runs DriverInit, configureLine and identify in that order, and a
 * failure after a successful DriverInit ends the driver again with DriverDone.
 */
#include "Sequences.h"

#include "Qxxx860.h"
#include "kx4860/Commands.h"
#include "kx4860/Cp1250.h"

namespace kx {

namespace {

namespace cmd = kx4860::cmd;
namespace reg = kx4860::reg;
using kx4860::kOk;
using kx4860::kReadBackDiffers;

constexpr uint32_t kRepetitions = 2;
constexpr int kNetworkSteps = int(kNetworkRegisters.size());

// Calling an empty std::function throws, so a hook the caller left unset is skipped.
void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

void report(const Hooks &hooks, int percent)
{
    if (hooks.progress)
        hooks.progress(percent);
}

// Register transaction with data bytes 0, R, R, V, V.
RegisterRead registerTransaction(const Connection &c, uint8_t command, uint8_t registerIndex, uint8_t v)
{
    // One array serves as request and reply: the value is picked out of it after the call, and
    // only when the status is kOk. Otherwise read.value keeps its default and must not be used.
    std::array<uint8_t, 5> data = {0, registerIndex, registerIndex, v, v};
    RegisterRead read;
    ModuleArray response{};
    ModuleTransaction(c.type, c.handle, c.address, command, 0, data, read.status, response);
    if (read.status == kOk)
        read.value = data[kx4860::kRegisterValueByte];
    return read;
}

SequenceResult failure(const Connection &c, SequenceResult::Failed failed, int32_t code, int registerIndex,
                       std::vector<uint8_t> written = {})
{
    SequenceResult result;
    result.failed = failed;
    result.code = code;
    // A differing read-back gets its own fixed text, because its code is the same as a
    // transaction's checksum error and errorText could not tell the two apart.
    result.text = failed == SequenceResult::Failed::ReadBack ? std::string(kWriteMismatch) : errorText(c.type, code);
    result.registerIndex = registerIndex;
    result.written = std::move(written);
    return result;
}

// A failed write, as the failure it is: a transaction's kChecksumError is
// not a differing read-back, though the code is the same.
SequenceResult writeFailure(const Connection &c, const RegisterWrite &write, uint8_t registerIndex,
                            std::vector<uint8_t> written)
{
    return failure(c, write.failed, write.code, registerIndex, std::move(written));
}

} // namespace

std::string errorText(uint8_t type, int32_t code)
{
    // The driver takes the code unsigned, so a negative one wraps in the cast: -1 is passed as
    // 4294967295.
    TextCodes codes{};
    DriverErrorText(type, uint32_t(code), codes);
    std::string text;
    CodesToText(codes, text);
    return text;
}

RegisterRead readRegister(const Connection &connection, uint8_t registerIndex, uint8_t v)
{
    return registerTransaction(connection, cmd::kReadRegister, registerIndex, v);
}

// Ends in one of three ways: a failed transaction with its status, a differing value with
// kReadBackDiffers, or success. A failed write and a failed read-back both come out as
// Transaction, so after that result the register may already hold the new value.
RegisterWrite writeAndReadBack(const Connection &connection, uint8_t registerIndex, uint8_t value, ReadBack readBack,
                               const Hooks &hooks)
{
    RegisterWrite outcome;
    const RegisterRead write = registerTransaction(connection, cmd::kWriteRegister, registerIndex, value);
    if (write.status != kOk) {
        outcome.failed = SequenceResult::Failed::Transaction;
        outcome.code = write.status;
        return outcome;
    }
    if (readBack.pauseBefore)
        call(hooks.pause);
    // The value bytes of the read request repeat the written value or are zero, as readBack asks;
    // the comparison below uses the reply alone.
    const RegisterRead read = readRegister(connection, registerIndex, readBack.carriesValue ? value : 0);
    if (read.status != kOk) {
        outcome.failed = SequenceResult::Failed::Transaction;
        outcome.code = read.status;
        return outcome;
    }
    outcome.readBack = read.value;
    if (read.value != value) {
        outcome.failed = SequenceResult::Failed::ReadBack;
        outcome.code = kReadBackDiffers;
    }
    return outcome;
}

std::string identificationText(const ConnectResult &result)
{
    return identificationText(result.typeName, result.version);
}

// The strings are joined while still in code page 1250 and converted once; the " v." between them
// is plain ASCII. ABC and 1.2 give "ABC v.1.2".
std::string identificationText(std::string_view typeName, std::string_view version)
{
    return kx4860::cp1250::toUtf8(std::string(typeName) + " v." + std::string(version));
}

// The reply time-out is derived from the same index as the baud rate, so the two change together.
int32_t configureLine(uint8_t type, KxHandle handle, uint8_t baudIndex)
{
    return DriverSetConfig(type, handle, uint32_t(BaudFromIndex(baudIndex)), uint32_t(ReplyTimeoutForBaud(baudIndex)),
                           kRepetitions);
}

uint8_t identificationRequest(const Connection &connection, uint8_t subIndex, std::string &into)
{
    std::array<uint8_t, 5> bytes{};
    uint8_t status = 0;
    ModuleArray response{};
    ModuleTransaction(connection.type, connection.handle, connection.address, cmd::kIdentify, subIndex, bytes, status,
                      response);
    if (status == kOk) {
        // Byte 0 is skipped, so a successful request appends four characters; a failed one leaves
        // the text as it was.
        for (size_t i = 1; i < bytes.size(); ++i) // reply values 1 to 4
            into += char(bytes[i]);
    }
    return status;
}

// Expects the characters of all three requests joined in order, 3 x 4 = 12: positions 0 to 7 are
// the type name, 8 to 11 the version. With fewer than 8 characters the second substr throws
// std::out_of_range.
Identification identificationOf(const std::string &characters)
{
    Identification result;
    result.typeName = characters.substr(0, 8);
    result.version = characters.substr(8, 4);
    return result;
}

// Stops at the first failing request and drops the characters gathered so far, so a failure
// carries just its status and the request's subIndex.
Identification identify(const Connection &connection)
{
    std::string characters;
    for (uint8_t subIndex = 0; subIndex < 3; ++subIndex) {
        if (const uint8_t status = identificationRequest(connection, subIndex, characters); status != kOk) {
            Identification result;
            result.status = status;
            result.subIndex = subIndex;
            return result;
        }
    }
    return identificationOf(characters);
}

// On success the driver stays initialised under result.handle, and a later DriverDone has to end
// it. When DriverInit itself fails, DriverDone is not called.
ConnectResult connectAndIdentify(const ConnectRequest &request, KxHandle handle)
{
    ConnectResult result;
    // The text comes while the library that knows it is still bound.
    const auto fail = [&](SequenceResult::Failed failed, int32_t code) {
        result.failed = failed;
        result.code = code;
        result.text = errorText(request.type, code);
    };
    const int32_t init = DriverInit(request.type, handle, request.init);
    result.handle = handle;
    if (init != kOk) {
        fail(SequenceResult::Failed::Init, init);
        return result;
    }

    const int32_t config = configureLine(request.type, handle, request.baudIndex);
    if (config != kOk) {
        fail(SequenceResult::Failed::SetConfig, config);
        DriverDone(request.type, handle);
        // Copied again after DriverDone, so that the result carries the handle as it stands after
        // the call.
        result.handle = handle;
        return result;
    }

    const Identification identification = identify({request.type, handle, request.address});
    if (!identification.ok()) {
        fail(SequenceResult::Failed::Transaction, identification.status);
        DriverDone(request.type, handle);
        result.handle = handle;
        result.subIndex = identification.subIndex;
        return result;
    }
    result.typeName = identification.typeName;
    result.version = identification.version;
    result.handle = handle;
    return result;
}

// Clearing connected makes a second call return at once, so the driver is not ended twice for one
// connection.
void closeConnection(TData &data)
{
    KxHandle handle = data.driverHandle;
    if (!data.connected || handle == 0)
        return;
    DriverDone(data.interfaceType, handle);
    data.driverHandle = handle;
    data.connected = false;
}

// The address is stored before the baud rate is asked for, so a failure on the second register
// leaves `into` with a new address and its former baudIndex.
SequenceResult readAddressAndBaud(const Connection &connection, const Hooks &hooks, TKonfigurace &into)
{
    report(hooks, 0);
    const RegisterRead address = readRegister(connection, reg::kAddress);
    if (address.status != kOk)
        return failure(connection, SequenceResult::Failed::Transaction, address.status, reg::kAddress);
    into.address = address.value;
    report(hooks, 50);
    call(hooks.pause);
    const RegisterRead baud = readRegister(connection, reg::kBaudIndex);
    if (baud.status != kOk)
        return failure(connection, SequenceResult::Failed::Transaction, baud.status, reg::kBaudIndex);
    into.baudIndex = baud.value;
    report(hooks, 100);
    return {};
}

// The connection is not altered between the steps, so the read-back of the address and the whole
// baud rate step still go to connection.address. The list of confirmed registers is returned with
// a failure; a success returns an empty result without it.
SequenceResult writeAddressAndBaud(const Connection &connection, const Hooks &hooks, TKonfigurace values)
{
    report(hooks, 0);
    const std::pair<uint8_t, uint8_t> steps[] = {{reg::kAddress, values.address}, {reg::kBaudIndex, values.baudIndex}};
    std::vector<uint8_t> written;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto [registerIndex, value] = steps[i];
        if (i > 0)
            call(hooks.pause);
        const RegisterWrite write = writeAndReadBack(connection, registerIndex, value, kAddressReadBack, hooks);
        if (!write.ok())
            return writeFailure(connection, write, registerIndex, written);
        written.push_back(registerIndex);
        report(hooks, int(50 * (i + 1)));
    }
    return {};
}

// Multiplying before dividing keeps the integer result from dropping to 0: of 15 steps, step 7
// gives 700 / 15 = 46. The last step gives exactly 100.
int networkPercent(int step)
{
    return step * 100 / kNetworkSteps;
}

// The tests rely on the register numbers rising from IP through mask and gateway to the port, and
// on r not lying below reg::kIp, where the array index would be negative. Port 5000 is 0x1388, so
// its low register gets 136 and its high one 19. A register that matches no test yields the
// time-out.
uint8_t networkRegisterValue(const TKonfigurace &c, uint8_t r)
{
    if (r < reg::kMask)
        return c.ip[r - reg::kIp];
    if (r < reg::kGateway)
        return c.mask[r - reg::kMask];
    if (r < reg::kPortLow)
        return c.gateway[r - reg::kGateway];
    if (r == reg::kPortLow)
        return uint8_t(c.udpPort & 0xFF);
    if (r == reg::kPortHigh)
        return uint8_t(c.udpPort >> 8);
    return c.udpTimeout;
}

// The low port byte replaces the whole port and the high byte is added to it, so the low one has
// to be taken first, and each once: 136, then 19 x 256 = 4864, makes 5000. Stopping between them
// leaves udpPort at 136.
void takeNetworkRegister(TKonfigurace &c, uint8_t r, uint8_t value)
{
    if (r < reg::kMask)
        c.ip[r - reg::kIp] = value;
    else if (r < reg::kGateway)
        c.mask[r - reg::kMask] = value;
    else if (r < reg::kPortLow)
        c.gateway[r - reg::kGateway] = value;
    else if (r == reg::kPortLow)
        c.udpPort = value; // the high byte comes next
    else if (r == reg::kPortHigh)
        c.udpPort = uint16_t(c.udpPort + value * 256);
    else
        c.udpTimeout = value;
}

// Registers are stored as they arrive, so on a failure `into` mixes those already read with its
// former values.
SequenceResult readNetwork(const Connection &connection, const Hooks &hooks, TKonfigurace &into)
{
    report(hooks, 0);
    for (int step = 1; step <= kNetworkSteps; ++step) {
        const uint8_t r = kNetworkRegisters[size_t(step - 1)];
        const RegisterRead read = readRegister(connection, r);
        if (read.status != kOk)
            return failure(connection, SequenceResult::Failed::Transaction, read.status, r);
        takeNetworkRegister(into, r, read.value);
        report(hooks, networkPercent(step));
        // The pause follows the first twelve steps; from step 13 on the reads run without one.
        if (step <= 12)
            call(hooks.pause);
    }
    return {};
}

// Here the pause comes before a step rather than after it, including the first, and steps 1 to 12
// and 14 have one. A register joins `written` once its read-back matched, so the one that failed
// is named by registerIndex and is absent from the list.
SequenceResult writeNetwork(const Connection &connection, const Hooks &hooks, const TKonfigurace &values)
{
    report(hooks, 0);
    std::vector<uint8_t> written;
    for (int step = 1; step <= kNetworkSteps; ++step) {
        if (step <= 12 || step == 14)
            call(hooks.pause);
        const uint8_t r = kNetworkRegisters[size_t(step - 1)];
        const RegisterWrite write =
            writeAndReadBack(connection, r, networkRegisterValue(values, r), kNetworkReadBack, hooks);
        if (!write.ok())
            return writeFailure(connection, write, r, written);
        written.push_back(r);
        report(hooks, networkPercent(step));
    }
    return {};
}

// Returns the transaction's status as it is; nothing here waits for the module or identifies it
// again afterwards.
uint8_t restartModule(const Connection &connection)
{
    std::array<uint8_t, 5> bytes{};
    uint8_t status = 0;
    ModuleArray response{};
    ModuleTransaction(connection.type, connection.handle, connection.address, cmd::kRestart, cmd::kRestartSubIndex,
                      bytes, status, response);
    return status;
}

} // namespace kx
