// Reading and writing the module's fields register by register, for a
// backup, a restore and the tool's get and set: with progress, a cancel
// before every request, and an account of what was written.
//
// A write and its read-back are one step: a cancel never comes between
// them, so every register written has been read back when a sequence
// stops, and the outcome names each one. A read may be abandoned while its
// reply is awaited: it changes nothing on the module.
#pragma once

#include "BackupFile.h"
#include "Compare.h"
#include "FieldValues.h"
#include "Sequences.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace kx {

// What a caller gives a sequence; each may be empty.
struct Control {
    // Before each register's transaction, and between an address or baud
    // rate write and its read-back, as the dialogs pause.
    std::function<void()> pause;
    // Transactions done out of the sequence's total, after each register.
    std::function<void(size_t done, size_t total)> progress;
    // Asked before each register and again after its pause; true stops
    // the sequence there.
    std::function<bool()> cancelled;
    // Between an address or baud-rate write and its read-back, where a
    // cancel must not shorten the wait; `pause` when empty.
    std::function<void()> readBackPause;
    // Runs a transaction that writes nothing (a read, an identification
    // request) and waits for it; false when a cancel came first and the
    // transaction was left to end by itself: its result is not looked at
    // and nothing further is sent. Empty: it runs in the caller's thread.
    std::function<bool(std::function<void()> transaction)> await;
};

// How reading registers ended.
struct ReadOutcome {
    // The register not read: the one that failed, or the next one when
    // cancelled; none when every register was read.
    std::optional<uint8_t> stoppedAt;
    uint8_t code = kx4860::kOk; // the failed transaction's result code; kOk when cancelled
    bool abandoned = false;     // cancelled while the reply to stoppedAt's read was awaited

    bool ok() const { return !stoppedAt; }
    bool cancelled() const { return stoppedAt && code == kx4860::kOk; }
};

// Reads the registers in order into `into` (setRegisterByte), one
// transaction each; `into` holds what was read when it stops.
ReadOutcome readRegisters(const Connection &connection, const std::vector<uint8_t> &registers, const Control &control,
                          TKonfigurace &into);

// How writing registers ended, register by register.
struct WriteOutcome {
    // Written and read back with the value written, in order.
    std::vector<uint8_t> written;
    // The register it stopped at: whose write or read-back failed, or the
    // next one when cancelled; none when every register was written.
    std::optional<uint8_t> stoppedAt;
    // What writing stoppedAt came to; ok() when cancelled before it.
    RegisterWrite failure;
    // The registers never sent: after stoppedAt on a failure, from it on
    // when cancelled.
    std::vector<uint8_t> notWritten;

    bool ok() const { return !stoppedAt; }
    bool cancelled() const { return stoppedAt && failure.ok(); }
};

// Writes each register's byte of `values` (registerByte) in the order
// given, each read back as the dialogs read it back (kAddressReadBack for
// the address and baud rate, kNetworkReadBack for the rest). Two
// transactions a register for the progress.
WriteOutcome writeRegisters(const Connection &connection, const std::vector<uint8_t> &registers,
                            const TKonfigurace &values, const Control &control);

// How much of a field a write put in: none of its registers, a part of
// those planned (the module then holds a value nobody chose), or all.
enum class FieldWrite { None, Part, All };
FieldWrite fieldWritten(Field field, const std::vector<uint8_t> &planned, const std::vector<uint8_t> &written);

// The three identification requests (identify), each after a cancel check
// and through the control's await: a cancel leaves `stopped` set.
struct ControlledIdentification {
    Identification id;
    bool stopped = false;
    bool abandoned = false; // a request was sent and its reply not awaited
};
ControlledIdentification identify(const Connection &connection, const Control &control);

// --- Backup and restore on one module ---

struct BackupRead {
    Identification id;
    ReadOutcome read;    // not run when the identification failed
    TKonfigurace values; // the registers read, in readOrder up to read.stoppedAt
    Backup backup;       // when both succeeded

    bool ok() const { return id.ok() && read.ok(); }
};

// Identifies the module and reads every field (readOrder of allFields): the
// backup that `kx4860 backup` writes. Progress counts the three
// identification requests too. A cancel before the identification sends
// nothing and leaves read.cancelled().
BackupRead readBackup(const Connection &connection, const Control &control, std::time_t when);

struct RestoreCheck {
    ReadOutcome read;
    TKonfigurace module;                 // the module's values of the backup's fields
    std::vector<Difference> differences; // field, the module's, the backup's
    std::vector<uint8_t> plan;           // the registers a restore writes, in order
};

// Reads the module's values of the fields `wanted` has and works out what
// a restore writes: only the registers that differ, network registers
// first, then the baud rate, then the address.
RestoreCheck checkRestore(const Connection &connection, const FieldValues &wanted, const Control &control);

// Writes the plan of a check: writeRegisters with the wanted values.
WriteOutcome restore(const Connection &connection, const RestoreCheck &check, const FieldValues &wanted,
                     const Control &control);

// --- What the module is known to hold afterwards ---

// The registers of `order` that a read ending as `read` took into `values`
// (those before read.stoppedAt), copied into `known`.
void keepRead(const std::vector<uint8_t> &order, const ReadOutcome &read, const TKonfigurace &values,
              TKonfigurace &known);
// The registers a write put into the module, copied from `values` into
// `known`; a register whose read-back differed holds what was read back.
void keepWritten(const WriteOutcome &outcome, const TKonfigurace &values, TKonfigurace &known);

} // namespace kx
