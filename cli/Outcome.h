// What a command on one module came to, as the tool reports it: failures
// with their code and text, a stop by a signal, what was written and what
// comes next; and the count of transactions behind the progress.
#pragma once

#include "Output.h"
#include "Restore.h"
#include "Session.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "the driver's text (code N)"
std::string codeText(uint8_t type, int32_t code);
// {"step", "code", "text"} of a failure.
kx::Json errorJson(std::string_view step, uint8_t type, int32_t code);
// The report fails with the exit code, the message and the error's JSON.
void fail(Report &report, int exitCode, std::string message, const kx::Json &details);
// A run that a signal or a failed standard output asked to stop, `when`
// ("before identifying the module"): the report says so.
bool stopped(Report &report, const std::string &when, kx::Json details = kx::Json::object());

// Transactions done out of those planned, as percent.
class Tally {
public:
    Tally(int total, const std::function<void(int)> &progress)
        : total_(std::max(total, 1))
        , progress_(progress)
    {
    }
    void add(int transactions)
    {
        done_ += transactions;
        if (progress_)
            progress_(std::min(100, done_ * 100 / total_));
    }

private:
    int total_;
    int done_ = 0;
    const std::function<void(int)> &progress_;
};

// The module link's control of a sequence: the session's pause, a stop
// as the cancel, a read's wait abandoned at a stop, the transactions into
// the tally.
kx::Control controlOf(const Session &session, Tally &tally);

std::string trimmedRight(std::string text);
// "KX-4860  v.2.01", printable.
std::string identificationText(const kx::Identification &id);
// {"type", "version"} of an identification.
kx::Json foundJson(const kx::Identification &id);

kx::Json registerJson(uint8_t registerIndex);
// A read that failed or was stopped at a register.
void failRead(Report &report, uint8_t type, const kx::ReadOutcome &failure);

bool contains(const std::vector<uint8_t> &registers, uint8_t r);
// The registers of `registers` by field, as "written" and "not-written"
// list them, the fields in the order of their first register there: field,
// the value meant, the registers, and whether they hold every register of
// the field that was `planned` (for "written": the field now holds its
// value whole, the registers left out of the plan holding it already).
kx::Json fieldsJson(const std::vector<uint8_t> &registers, const std::vector<uint8_t> &planned,
                    const kx::TKonfigurace &values);
// What a failed or stopped write came to, as a failure in the middle says
// it: the register, what was written and read back, what was not.
void failWrite(Report &report, uint8_t type, const kx::WriteOutcome &outcome, const kx::TKonfigurace &values);
// What comes next after registers were written: for a field written only
// in part, writing it again; else, after registers that change how the
// module is reached, the restart that puts them in force and how to reach
// it then. `planned` are the registers that were to be written, `values`
// what they were to hold.
void addNext(Report &report, const Session &session, const kx::Connection &c, const std::vector<uint8_t> &planned,
             const std::vector<uint8_t> &written, const kx::TKonfigurace &values);

} // namespace cli
