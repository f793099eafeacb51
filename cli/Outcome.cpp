/*
 * Turns what happened on a module into a Report: lines and errors for people, JSON for scripts,
 * and the exit code. Failures and stops both end in fail(), which failRead, failWrite and
 * stopped() feed with the register concerned. After a write, addNext either reads partly written
 * fields back from the module and gives the command that repeats them, or names the restart and
 * the endpoint that follows it. The "error", "not-written" and "next" parts are separate keys, so
 * failWrite and addNext can fill the same report. controlOf links a sequence of transactions to
 * the session's pauses, the stop request and the progress count.
 */
#include "Outcome.h"

#include "Interrupt.h"
#include "Printable.h"
#include "Qxxx860.h"
#include "kx4860/Cp1250.h"

#include <algorithm>

namespace cli {

namespace {

using kx4860::kOk;

// The error's kind: what a script tells apart.
std::string_view kindOf(int exitCode)
{
    switch (exitCode) {
    case kExitUsage:
        return "usage";
    case kExitFile:
        return "file";
    case kExitFailed:
        return "module";
    default:
        // Exit codes made from a signal come here. A stop after a failed output carries kExitFile
        // instead and would read "file", which is why stopped() sets the kind itself.
        return "stopped";
    }
}

// A field some but not all of whose registers were written holds a value
// nobody chose; a restart would put it in force. Says what the module holds
// now and how to write the field again.
void adviseWritingAgain(Report &report, const Session &session, const kx::Connection &c,
                        const std::vector<kx::Field> &partly, const kx::TKonfigurace &values)
{
    kx::Json list = kx::Json::array();
    std::string again;
    for (const kx::Field field : partly) {
        kx::Json item = kx::Json::object();
        item["field"] = kx::fieldName(field);
        item["wanted"] = kx::valueJson(field, values);
        // After a stop nothing further is asked: what the field holds
        // stays unknown.
        const bool stop = interrupt::stopping();
        // Starts as a copy of the wanted values, and each read replaces one register's byte. Only
        // when all the field's registers were read is its value wholly the module's, so `now` is
        // shown only if code is still kOk after the loop.
        kx::TKonfigurace now = values;
        int32_t code = kOk;
        for (const uint8_t r : kx::fieldRegisters(field)) {
            if (stop)
                break;
            // Keeps the session's distance between transactions, before the first read too, since
            // writes came just before it.
            session.pause();
            const kx::RegisterRead read = kx::readRegister(c, r);
            if ((code = read.status) != kOk)
                break;
            kx::setRegisterByte(now, r, read.value);
        }
        const std::string name(kx::fieldName(field));
        if (stop) {
            report.lines.push_back(name + " was written only in part and not read again after the stop: what the " +
                                   "module holds for it now is not known.");
            // null says that the value is unknown; the key is there in every case, so a script
            // need not test for it.
            item["module"] = nullptr;
        } else if (code == kOk) {
            report.lines.push_back(name + " was written only in part: the module holds " + kx::valueText(field, now) +
                                   " now, not " + kx::valueText(field, values) + ".");
            item["module"] = kx::valueJson(field, now);
        } else {
            report.lines.push_back(
                name + " was written only in part, and reading it back failed: " + codeText(c.type, code) + ".");
            item["module"] = nullptr;
        }
        list.push_back(std::move(item));
        again += " " + name + "=" + kx::valueText(field, values);
    }
    // Uses the session's present endpoint, because the module still answers there until it
    // restarts.
    const std::string command = "kx4860 " + endpointOptions(session.endpoint()) + " set" + again;
    report.lines.push_back(std::string(partly.size() > 1 ? "Write them" : "Write it") +
                           " again before the module restarts:");
    report.lines.push_back("  " + command);
    kx::Json next = kx::Json::object();
    next["partly-written"] = std::move(list);
    next["again"] = command;
    report.json["next"] = std::move(next);
}

} // namespace

std::string codeText(uint8_t type, int32_t code)
{
    return kx::printable(kx::errorText(type, code)) + " (code " + std::to_string(code) + ")";
}

kx::Json errorJson(std::string_view step, uint8_t type, int32_t code)
{
    kx::Json error = kx::Json::object();
    error["step"] = step;
    error["code"] = code;
    // Goes in without kx::printable, unlike in codeText: the JSON writer escapes control
    // characters itself.
    error["text"] = kx::errorText(type, code);
    return error;
}

void fail(Report &report, int exitCode, std::string message, const kx::Json &details)
{
    kx::Json error = kx::Json::object();
    error["kind"] = kindOf(exitCode);
    // A copy, as the message is moved into the report's errors further down.
    error["message"] = message;
    // Details are added last, so a "kind" or "message" among them would replace the one set above.
    for (const auto &[key, value] : details.items())
        error[key] = value;
    report.exitCode = exitCode;
    report.errors.push_back(std::move(message));
    // Replaces an earlier "error" and, like the exit code, tells of the last failure only, while
    // report.errors keeps the messages of all.
    report.json["error"] = std::move(error);
}

// A run that a signal or a failed standard output asked to stop, `when`.
bool stopped(Report &report, const std::string &when, kx::Json details)
{
    // Leaves the report untouched when nothing asked for a stop, so that callers can use the
    // function as a test.
    if (!interrupt::stopping())
        return false;
    // 0 means that no signal came and that standard output failed; then there is no "signal" key
    // and the exit code is kExitFile.
    const int signal = interrupt::requested();
    if (signal != 0)
        details["signal"] = interrupt::requestName();
    fail(report, signal != 0 ? interrupt::exitCode(signal) : kExitFile,
         "stopped by " + interrupt::stopName() + " " + when, details);
    // Has to follow fail(), which creates the error object and takes its kind from the exit code.
    report.json["error"]["kind"] = "stopped";
    return true;
}

std::string trimmedRight(std::string text)
{
    // For an empty text or one of blanks alone the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased. For "ab  " it gives 1, and the text is cut from 2 on.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string identificationText(const kx::Identification &id)
{
    // The module's text is converted from code page 1250 first, since printable is given UTF-8
    // here.
    return kx::printable(kx4860::cp1250::toUtf8(id.typeName + " v." + id.version));
}

kx::Json foundJson(const kx::Identification &id)
{
    kx::Json item = kx::Json::object();
    item["type"] = kx4860::cp1250::toUtf8(id.typeName);
    item["version"] = kx4860::cp1250::toUtf8(id.version);
    return item;
}

kx::Control controlOf(const Session &session, Tally &tally)
{
    // The functions stored below hold references to the session and the tally, so both must
    // outlive the returned Control.
    kx::Control control;
    control.pause = [&session] { session.pause(); };
    control.cancelled = [] { return interrupt::stopping(); };
    control.readBackPause = [&session] { session.settle(); };
    control.await = [&session](std::function<void()> transaction) {
        if (interrupt::await(std::move(transaction)))
            return true;
        // The wait was abandoned at a stop. The session is told before the false goes back to the
        // sequence, which then ends.
        session.leaveOpen();
        return false;
    };
    // The sequence reports a running total but the tally adds up steps, so `last` keeps the
    // previous total: reports of 1 and then 3 add 1 and then 2. Each new Control starts from 0,
    // which lets several sequences share one tally.
    control.progress = [&tally, last = size_t(0)](size_t done, size_t) mutable {
        tally.add(int(done - last));
        last = done;
    };
    return control;
}

kx::Json registerJson(uint8_t registerIndex)
{
    kx::Json where = kx::Json::object();
    where["field"] = kx::fieldName(kx::fieldOfRegister(registerIndex));
    where["register"] = registerIndex;
    return where;
}

void failRead(Report &report, uint8_t type, const kx::ReadOutcome &failure)
{
    // Read without a test, so this may be called only with an outcome that stopped at a register.
    const uint8_t r = *failure.stoppedAt;
    const std::string field(kx::fieldName(kx::fieldOfRegister(r)));
    const std::string at = field + " (register " + std::to_string(r) + ")";
    // kOk here means that no transaction failed and the read ended for a stop. A real error code
    // is reported as a failure even if a stop was requested as well; the code is tested first
    // because stopped() writes into the report.
    if (failure.code == kOk &&
        stopped(report, (failure.abandoned ? "while reading " : "before reading ") + at, registerJson(r)))
        return;
    kx::Json error = errorJson("read", type, failure.code);
    error.update(registerJson(r));
    fail(report, kExitFailed,
         "reading " + field + " failed at register " + std::to_string(r) + ": " + codeText(type, failure.code), error);
}

bool contains(const std::vector<uint8_t> &registers, uint8_t r)
{
    return std::find(registers.begin(), registers.end(), r) != registers.end();
}

kx::Json fieldsJson(const std::vector<uint8_t> &registers, const std::vector<uint8_t> &planned,
                    const kx::TKonfigurace &values)
{
    kx::Json list = kx::Json::array();
    std::vector<kx::Field> listed;
    for (const uint8_t first : registers) {
        const kx::Field field = kx::fieldOfRegister(first);
        // A field is listed once, at its first register; the inner loop has already gathered its
        // others.
        if (std::find(listed.begin(), listed.end(), field) != listed.end())
            continue;
        listed.push_back(field);
        kx::Json item = kx::Json::object();
        item["field"] = kx::fieldName(field);
        item["value"] = kx::valueJson(field, values);
        kx::Json numbers = kx::Json::array();
        // Only a planned register missing from `registers` makes the field incomplete. Say a field
        // has registers 4 to 7 and `registers` holds 4 and 5: with 4 to 6 planned it is
        // incomplete, with only 4 and 5 planned it is complete.
        bool whole = true;
        for (const uint8_t r : kx::fieldRegisters(field)) {
            if (contains(registers, r))
                numbers.push_back(r);
            else if (contains(planned, r))
                whole = false;
        }
        item["registers"] = std::move(numbers);
        item["complete"] = whole;
        list.push_back(std::move(item));
    }
    return list;
}

// What a failed or stopped write came to, as a failure in the middle says
// it: the register, what was written and read back, what was not.
void failWrite(Report &report, uint8_t type, const kx::WriteOutcome &outcome, const kx::TKonfigurace &values)
{
    // As in failRead, the outcome must have stopped at a register.
    const uint8_t r = *outcome.stoppedAt;
    const std::string field(kx::fieldName(kx::fieldOfRegister(r)));
    const bool stop = outcome.cancelled();
    const kx::RegisterWrite &failure = outcome.failure;
    const std::vector<uint8_t> &written = outcome.written;
    const std::vector<uint8_t> &notWritten = outcome.notWritten;
    if (stop) {
        // The result is not looked at: under a control from controlOf the cancel came from
        // interrupt::stopping(), the very test that stopped() makes.
        stopped(report, "before writing " + field + " (register " + std::to_string(r) + ")", registerJson(r));
    } else {
        const std::string at = "writing " + field + " failed at register " + std::to_string(r) + ": ";
        kx::Json error = kx::Json::object();
        std::string message;
        // Here the byte read back is what failed, so the text compares the two bytes, as in "it
        // read back 5 instead of 7", and the driver's text for the code is not used.
        if (failure.failed == kx::SequenceResult::Failed::ReadBack) {
            const std::string what = "it read back " + std::to_string(failure.readBack) + " instead of " +
                                     std::to_string(kx::registerByte(values, r));
            message = at + what;
            error["step"] = "read-back";
            error["code"] = failure.code;
            error["text"] = what;
        } else {
            message = at + codeText(type, failure.code);
            error = errorJson("write", type, failure.code);
        }
        error.update(registerJson(r));
        fail(report, kExitFailed, message, error);
    }
    // Added after fail() or stopped(), so that the failure itself stands first among the errors.
    report.errors.push_back(written.empty() ? "nothing was written before it"
                                            : "written and read back before it: " + describeRegisters(written));
    if (!notWritten.empty())
        report.errors.push_back(std::string(stop ? "not written: " : "not written after it: ") +
                                describeRegisters(notWritten));
    // Puts the plan together again from its parts. With 4 and 5 written, a failure at 6 and 7
    // left, all four count as planned, so a field spanning them is listed under "not-written" with
    // register 7 and as not complete.
    std::vector<uint8_t> planned = written;
    planned.push_back(r);
    planned.insert(planned.end(), notWritten.begin(), notWritten.end());
    report.json["not-written"] = fieldsJson(notWritten, planned, values);
}

// What comes next after registers were written: for a field written only
// in part, writing it again; else, after registers that change how the
// module is reached, the restart that puts them in force and how to reach
// it then. `planned` are the registers that were to be written, `values`
// what they were to hold.
void addNext(Report &report, const Session &session, const kx::Connection &c, const std::vector<uint8_t> &planned,
             const std::vector<uint8_t> &written, const kx::TKonfigurace &values)
{
    using Written = kx::FieldWrite;
    const auto wrote = [&](kx::Field field) { return kx::fieldWritten(field, planned, written); };
    std::vector<kx::Field> partly;
    for (const kx::Field field : kx::kFields) {
        if (wrote(field) == Written::Part)
            partly.push_back(field);
    }
    // Comes before any advice to restart, since a restart would put the mixed value in force.
    if (!partly.empty())
        return adviseWritingAgain(report, session, c, partly, values);

    const Endpoint &endpoint = session.endpoint();
    // The fields whose new value waits for a restart and can change the endpoint. If none of them
    // was written, the report gets no "next".
    const std::array<kx::Field, 4> changing = {kx::Field::Ip, kx::Field::UdpPort, kx::Field::Address, kx::Field::Baud};
    std::vector<std::string> changed;
    for (const kx::Field field : changing) {
        if (wrote(field) != Written::None)
            changed.emplace_back(kx::fieldName(field));
    }
    if (changed.empty())
        return;
    std::string names;
    // Gives "ip", "ip and address" or "ip, address and baud": the last name follows " and ", those
    // between a comma.
    for (size_t i = 0; i < changed.size(); ++i)
        names += (i == 0 ? "" : i + 1 == changed.size() ? " and " : ", ") + changed[i];
    Endpoint next = endpoint;
    const bool udp = usesUdp(endpoint.type);
    for (const kx::Field field : changing) {
        if (wrote(field) != Written::All)
            continue;
        // Host and port belong to the endpoint only over UDP. A new ip written over a serial line
        // leaves `next` as it was, while address and baud count on every interface.
        if (field == kx::Field::Ip && udp)
            next.host = kx::valueText(kx::Field::Ip, values);
        else if (field == kx::Field::UdpPort && udp)
            next.port = values.udpPort;
        else if (field == kx::Field::Address)
            next.address = values.address;
        else if (field == kx::Field::Baud)
            next.baudIndex = values.baudIndex;
    }
    report.lines.push_back("The module takes the new " + names + " when it restarts:");
    // The restart still goes to the old endpoint; only the identify command below uses the new
    // one.
    report.lines.push_back("  kx4860 " + endpointOptions(endpoint) + " restart");
    kx::Json json = kx::Json::object();
    json["restart"] = "kx4860 " + endpointOptions(endpoint) + " restart";
    // Port 0, which only a backup may hold, reaches nothing.
    if (!(next == endpoint) && !(udp && next.port == 0)) {
        // Skipped when the endpoint stays the same, as after a new ip set over com: then the
        // restart is all there is to say.
        report.lines.push_back("Then it answers to:");
        report.lines.push_back("  kx4860 " + endpointOptions(next) + " identify");
        json["reach"] = "kx4860 " + endpointOptions(next) + " identify";
        json["interface"] = interfaceName(next.type);
        if (udp) {
            json["host"] = next.host;
            json["port"] = next.port;
        }
        json["address"] = next.address;
        json["baud"] = kx::BaudFromIndex(next.baudIndex);
    }
    report.json["next"] = std::move(json);
}

} // namespace cli
