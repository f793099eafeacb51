// The module's sequences, apart from any window: connect and identify, read
// and write the address and baud rate, read and write the network
// parameters, restart. Each runs its module transactions in one fixed order
// with fixed request bytes, whichever window or renderer asks, so that a
// module sees the same exchange from all of them; between them it calls
// its caller's pause, and after each step its caller's progress.
#pragma once

#include "Dekl.h"
#include "kx4860/ResultCodes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kx {

// An open connection: interface type, driver handle, module address.
struct Connection {
    uint8_t type = 0;
    KxHandle handle = 0;
    uint8_t address = 0;
};

struct Hooks {
    // Between two transactions; the windows let their messages be
    // processed and sleep 1 ms.
    std::function<void()> pause;
    // The share of the sequence done, in percent.
    std::function<void(int percent)> progress;
};

// The message of kx4860::kReadBackDiffers: a register read back another
// value than was written.
inline constexpr std::string_view kWriteMismatch = "Chyba zápisu dat.";

struct SequenceResult {
    enum class Failed { Nothing, Init, SetConfig, Transaction, ReadBack };
    Failed failed = Failed::Nothing;
    // The result code: the library's, the binding's, a transaction's
    // status, or kx4860::kReadBackDiffers.
    int32_t code = 0;
    // Its message (UTF-8): the driver's or the binding's text of the code,
    // taken while the library was still bound, or kWriteMismatch.
    std::string text;
    // The register of the failed transaction or read-back, -1 for none.
    int registerIndex = -1;
    // Registers written and checked before the failure, in order.
    std::vector<uint8_t> written;

    bool ok() const { return failed == Failed::Nothing; }
};

// The message of a result code: DriverErrorText and CodesToText.
std::string errorText(uint8_t type, int32_t code);

// --- One register ---

struct RegisterRead {
    uint8_t status = 0; // kOk, or the transaction's result code
    uint8_t value = 0;
};

// Command 102 for register R with data bytes 0, R, R, V, V; the
// register's value comes back in reply value 3.
RegisterRead readRegister(const Connection &connection, uint8_t registerIndex, uint8_t v = 0);

// How a written register is read back: with the written value in data
// bytes 4 and 5 (the network parameters) or zeros there (address and baud
// rate), and whether the caller's pause comes between write and read-back.
struct ReadBack {
    bool carriesValue;
    bool pauseBefore;
};
inline constexpr ReadBack kNetworkReadBack{true, false};
inline constexpr ReadBack kAddressReadBack{false, true};

// What a write and its read-back came to.
struct RegisterWrite {
    // Nothing, Transaction (the write's or the read-back's) or ReadBack.
    SequenceResult::Failed failed = SequenceResult::Failed::Nothing;
    // kOk, the failed transaction's status, or kx4860::kReadBackDiffers.
    int32_t code = 0;
    uint8_t readBack = 0; // the value read back, when it was read

    bool ok() const { return failed == SequenceResult::Failed::Nothing; }
};

// Writes V into register R (command 103, data 0, R, R, V, V) and reads it
// back. A transaction's kChecksumError is not taken for a differing
// read-back.
RegisterWrite writeAndReadBack(const Connection &connection, uint8_t registerIndex, uint8_t value, ReadBack readBack,
                               const Hooks &hooks);

// --- Connect and identify ---

struct ConnectRequest {
    uint8_t type = 0;
    uint8_t address = 0;
    uint8_t baudIndex = 4;
    InitBlock init{};
};

struct ConnectResult : SequenceResult {
    // The instance on success; after a failure what the closing left.
    KxHandle handle = 0;
    // The three identification replies: type name (8 characters) and
    // version (4), as the module sent them (Windows-1250).
    std::string typeName;
    std::string version;
    int subIndex = -1; // of a failed identification
};

// The module's identification text: type name, " v.", version; UTF-8.
std::string identificationText(const ConnectResult &result);
std::string identificationText(std::string_view typeName, std::string_view version);

// DriverSetConfig with the rate and time-out setting of the baud-rate index
// and 2 repetitions: the binding's or the library's code.
int32_t configureLine(uint8_t type, KxHandle handle, uint8_t baudIndex);

struct Identification {
    uint8_t status = 0;   // kOk, or the failed request's result code
    int subIndex = -1;    // of the failed request
    std::string typeName; // 8 characters, Windows-1250, as the module sent them
    std::string version;  // 4 characters

    bool ok() const { return status == kx4860::kOk; }
};

// The three identification requests (command 200, sub-index 0 to 2) on an
// open connection, without pauses between them.
Identification identify(const Connection &connection);

// One of them: its status, and its reply values 1 to 4 added to the
// characters of `into` when it succeeded.
uint8_t identificationRequest(const Connection &connection, uint8_t subIndex, std::string &into);
// The identification of the twelve characters of the three replies.
Identification identificationOf(const std::string &characters);

// DriverInit, configureLine, then identify.
// A failure after DriverInit closes the instance again with DriverDone.
// `handle` is the handle variable DriverInit starts from (0 after a close).
ConnectResult connectAndIdentify(const ConnectRequest &request, KxHandle handle);

// Closes an open connection of the record: DriverDone, the handle it
// leaves stored, the connected flag cleared. Nothing when none is open.
void closeConnection(TData &data);

// --- Address and baud rate (registers 63 and 62) ---

// Progress 0, 50, 100; one pause between the two reads. Fills `into` as
// far as it got.
SequenceResult readAddressAndBaud(const Connection &connection, const Hooks &hooks, TKonfigurace &into);
// The address, then the baud-rate index, each read back with zeros in its
// data bytes; a pause before each transaction after the first.
SequenceResult writeAddressAndBaud(const Connection &connection, const Hooks &hooks, TKonfigurace values);

// --- Network parameters (registers 0 to 11, 32, 33, 48) ---

// The fifteen registers in the order they are read and written.
inline constexpr std::array<uint8_t, 15> kNetworkRegisters = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48};
// The progress after step s (1 to 15): s * 100 / 15.
int networkPercent(int step);
// The byte of a configuration that a network register holds.
uint8_t networkRegisterValue(const TKonfigurace &configuration, uint8_t registerIndex);
// A network register's value into a configuration, as a read takes it: the
// port's low byte sets the port, its high byte adds 256 times itself.
void takeNetworkRegister(TKonfigurace &configuration, uint8_t registerIndex, uint8_t value);

// Fifteen reads; progress after each, a pause after steps 1 to 12. Fills
// `into` as far as it got.
SequenceResult readNetwork(const Connection &connection, const Hooks &hooks, TKonfigurace &into);
// Fifteen writes, each read back with its value; a pause before steps 1 to
// 12 and 14, progress after each.
SequenceResult writeNetwork(const Connection &connection, const Hooks &hooks, const TKonfigurace &values);

// --- Restart ---

// Command 101, sub-index 251; a module that restarts may not answer, so
// callers need not look at the status it returns.
uint8_t restartModule(const Connection &connection);

} // namespace kx
