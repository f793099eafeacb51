/*
 * Reads, compares and writes a module's registers one transaction at a time, with progress, pauses
 * and cancelling supplied by the caller's Control. A restore runs in two steps: checkRestore reads
 * the module and plans the registers that differ, then restore writes just that plan. Sequences
 * stop at the first failure or cancel, and their outcomes name the register where they stopped.
 * keepRead and keepWritten then use an outcome to carry over into the caller's known configuration
 * only what was really learned from the module.
 */
#include "Restore.h"

#include "kx4860/Commands.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kx {

namespace {

namespace reg = kx4860::reg;
using kx4860::kOk;

// Progress of a sequence, in transactions.
class Count {
public:
    // Holds the control by reference, so it must not outlive it.
    Count(const Control &control, size_t total)
        : control_(control)
        , total_(total)
    {
    }
    void add(size_t transactions)
    {
        done_ += transactions;
        if (control_.progress)
            control_.progress(done_, total_);
    }

private:
    const Control &control_;
    size_t total_;
    size_t done_ = 0;
};

bool cancelled(const Control &control)
{
    // An empty callback means the sequence cannot be cancelled.
    return control.cancelled && control.cancelled();
}

void pause(const Control &control)
{
    if (control.pause)
        control.pause();
}

bool contains(const std::vector<uint8_t> &registers, uint8_t r)
{
    return std::find(registers.begin(), registers.end(), r) != registers.end();
}

// Runs a transaction that writes nothing as the control says; false when
// it was abandoned. What it fills must outlive an abandoned call, so it
// works on a copy held by the thread too.
template <typename Result> bool awaitRead(const Control &control, Result &result, std::function<Result()> transaction)
{
    if (!control.await) {
        result = transaction();
        return true;
    }
    // After an abandoned wait the transaction may still finish later. It then writes into this
    // shared object, which its thread keeps alive, and not into the caller's result, which may be
    // gone.
    const auto shared = std::make_shared<Result>();
    if (!control.await([shared, transaction = std::move(transaction)] { *shared = transaction(); }))
        return false;
    result = *shared;
    return true;
}

ReadOutcome readCounted(const Connection &connection, const std::vector<uint8_t> &registers, const Control &control,
                        TKonfigurace &into, Count &count)
{
    for (const uint8_t r : registers) {
        if (cancelled(control))
            return {r, kOk};
        // Cancelling is asked on both sides of the pause: before, to skip a useless wait, and
        // after, to catch a cancel that came during it.
        pause(control);
        if (cancelled(control))
            return {r, kOk};
        RegisterRead read;
        // The connection is captured by value, because an abandoned read may outlast this call.
        if (!awaitRead<RegisterRead>(control, read, [connection, r] { return readRegister(connection, r); }))
            return {r, kOk, true};
        // Counted before the status is checked, since a failed transaction has taken place too.
        count.add(1);
        if (read.status != kOk)
            return {r, read.status};
        // Only good reads are stored, so after a stop the earlier registers are new and the rest
        // of the target is unchanged.
        setRegisterByte(into, r, read.value);
    }
    return {};
}

} // namespace

ReadOutcome readRegisters(const Connection &connection, const std::vector<uint8_t> &registers, const Control &control,
                          TKonfigurace &into)
{
    Count count(control, registers.size());
    return readCounted(connection, registers, control, into, count);
}

WriteOutcome writeRegisters(const Connection &connection, const std::vector<uint8_t> &registers,
                            const TKonfigurace &values, const Control &control)
{
    WriteOutcome outcome;
    // Each register costs two transactions, the write and the read-back, so 5 registers make a
    // total of 10.
    Count count(control, 2 * registers.size());
    Hooks hooks;
    hooks.pause = control.readBackPause ? control.readBackPause : control.pause;
    for (auto it = registers.begin(); it != registers.end(); ++it) {
        const uint8_t r = *it;
        // Before the pause and after it: a cancel that came during it
        // stops the write too.
        for (const bool paused : {false, true}) {
            if (paused)
                pause(control);
            if (cancelled(control)) {
                outcome.stoppedAt = r;
                // The register at hand has not been touched yet, so it belongs to those not
                // written.
                outcome.notWritten.assign(it, registers.end());
                return outcome;
            }
        }
        // These two registers change how the module is reached, so they get a read-back mode of
        // their own.
        const bool addressOrBaud = r == reg::kAddress || r == reg::kBaudIndex;
        const RegisterWrite write = writeAndReadBack(connection, r, registerByte(values, r),
                                                     addressOrBaud ? kAddressReadBack : kNetworkReadBack, hooks);
        count.add(2);
        if (!write.ok()) {
            outcome.stoppedAt = r;
            outcome.failure = write;
            // The failed register is left out of both lists, as its state in the module is
            // uncertain; stoppedAt and failure describe it.
            outcome.notWritten.assign(it + 1, registers.end());
            return outcome;
        }
        outcome.written.push_back(r);
    }
    return outcome;
}

// Registers outside the plan are not missed. If a field has registers 4 and 5 and both were
// planned, writing only 4 gives Part; if only 4 was planned, it gives All. With nothing written
// the result is None, whatever was planned.
FieldWrite fieldWritten(Field field, const std::vector<uint8_t> &planned, const std::vector<uint8_t> &written)
{
    bool any = false;
    bool missing = false;
    for (const uint8_t r : fieldRegisters(field)) {
        any = any || contains(written, r);
        missing = missing || (contains(planned, r) && !contains(written, r));
    }
    return !any ? FieldWrite::None : missing ? FieldWrite::Part : FieldWrite::All;
}

ControlledIdentification identify(const Connection &connection, const Control &control)
{
    ControlledIdentification result;
    std::string characters;
    for (uint8_t subIndex = 0; subIndex < 3; ++subIndex) {
        // Asked before each of the three requests, so a cancel takes effect between them and the
        // characters gathered so far are dropped.
        if (cancelled(control)) {
            result.stopped = true;
            return result;
        }
        std::pair<uint8_t, std::string> part;
        const auto request = [connection, subIndex] {
            std::string added;
            const uint8_t status = identificationRequest(connection, subIndex, added);
            return std::make_pair(status, added);
        };
        if (!awaitRead<std::pair<uint8_t, std::string>>(control, part, request)) {
            result.stopped = result.abandoned = true;
            return result;
        }
        if (part.first != kOk) {
            result.id.status = part.first;
            result.id.subIndex = subIndex;
            return result;
        }
        characters += part.second;
    }
    // The text is interpreted only once all three parts have been joined in order.
    result.id = identificationOf(characters);
    return result;
}

BackupRead readBackup(const Connection &connection, const Control &control, std::time_t when)
{
    BackupRead result;
    const std::vector<uint8_t> registers = readOrder(allFields());
    constexpr size_t kIdentification = 3;
    Count count(control, kIdentification + registers.size());
    const ControlledIdentification identification = identify(connection, control);
    if (identification.stopped) {
        // A stop during identification is reported as a read stopped at the first register. The
        // status is set to kOk so that it does not pass for an identification failure.
        result.read = {registers.front(), kOk, identification.abandoned};
        result.id.status = kOk;
        return result;
    }
    result.id = identification.id;
    // Counted in one step after the identification, so progress starts at 3.
    count.add(kIdentification);
    if (!result.id.ok())
        return result;
    result.read = readCounted(connection, registers, control, result.values, count);
    // A backup is made only from a complete read; otherwise the values read so far are returned
    // without one.
    if (result.read.ok())
        result.backup = makeBackup(result.id, result.values, when);
    return result;
}

RestoreCheck checkRestore(const Connection &connection, const FieldValues &wanted, const Control &control)
{
    RestoreCheck check;
    check.read = readRegisters(connection, readOrder(wanted), control, check.module);
    // Comparing a partly read module would report differences in registers never read, so the plan
    // stays empty and nothing can be written from it.
    if (!check.read.ok())
        return check;
    check.differences = compare(check.module, wanted);
    check.plan = differingRegisters(check.module, wanted);
    return check;
}

WriteOutcome restore(const Connection &connection, const RestoreCheck &check, const FieldValues &wanted,
                     const Control &control)
{
    // Takes the plan as checked and does not read the module again, so a change made there since
    // then goes unnoticed.
    return writeRegisters(connection, check.plan, wanted.values, control);
}

void keepRead(const std::vector<uint8_t> &order, const ReadOutcome &read, const TKonfigurace &values,
              TKonfigurace &known)
{
    // The order must be the one the read used. With order 1, 2, 3 and a stop at 2, only register 1
    // is carried over; without a stop, all three are.
    for (const uint8_t r : order) {
        if (read.stoppedAt == r)
            return;
        setRegisterByte(known, r, registerByte(values, r));
    }
}

void keepWritten(const WriteOutcome &outcome, const TKonfigurace &values, TKonfigurace &known)
{
    for (const uint8_t r : outcome.written)
        setRegisterByte(known, r, registerByte(values, r));
    // When the read-back differs from what was written, the module's own answer is kept. Other
    // failures give no such value, so the known one stays.
    if (outcome.stoppedAt && outcome.failure.failed == SequenceResult::Failed::ReadBack)
        setRegisterByte(known, *outcome.stoppedAt, outcome.failure.readBack);
}

} // namespace kx
