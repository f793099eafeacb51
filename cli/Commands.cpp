#include "Commands.h"

#include "Backup.h"
#include "DriverLibrary.h"
#include "InterfaceType.h"
#include "Interrupt.h"
#include "OutputFile.h"
#include "Qxxx860.h"
#include "Text.h"
#include "Workers.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"
#include "kx4860/Cp1250.h"
#include "kx4860/ResultCodes.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <set>
#include <thread>

namespace cli {

namespace fs = std::filesystem;

namespace {

namespace reg = kx4860::reg;
using kx4860::kOk;

std::string codeText(uint8_t type, int32_t code)
{
    return printable(kx::errorText(type, code)) + " (code " + std::to_string(code) + ")";
}

Json errorJson(std::string_view step, uint8_t type, int32_t code)
{
    Json error = Json::object();
    error["step"] = step;
    error["code"] = code;
    error["text"] = kx::errorText(type, code);
    return error;
}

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
        return "stopped";
    }
}

void fail(Report &report, int exitCode, std::string message, const Json &details)
{
    Json error = Json::object();
    error["kind"] = kindOf(exitCode);
    error["message"] = message;
    for (const auto &[key, value] : details.items())
        error[key] = value;
    report.exitCode = exitCode;
    report.errors.push_back(std::move(message));
    report.json["error"] = std::move(error);
}

// A run that a signal asked to stop, before `what`.
bool stopped(Report &report, const std::string &what, Json details = Json::object())
{
    const int signal = interrupt::requested();
    if (signal == 0)
        return false;
    details["signal"] = interrupt::requestName();
    fail(report, interrupt::exitCode(signal), "stopped by " + interrupt::requestName() + " before " + what, details);
    return true;
}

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

std::string trimmedRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string identificationText(const kx::Identification &id)
{
    return printable(kx4860::cp1250::toUtf8(id.typeName + " v." + id.version));
}

struct ReadFailure {
    uint8_t registerIndex;
    uint8_t code; // kOk: a signal stopped the run before it
};

// Reads the registers in order into `values`, a pause before each.
std::optional<ReadFailure> readRegisters(const Session &session, const kx::Connection &c,
                                         const std::vector<uint8_t> &registers, kx::TKonfigurace &values, Tally &tally)
{
    for (const uint8_t r : registers) {
        if (interrupt::requested())
            return ReadFailure{r, kOk};
        session.pause();
        const kx::RegisterRead read = kx::readRegister(c, r);
        tally.add(1);
        if (read.status != kOk)
            return ReadFailure{r, read.status};
        setRegisterByte(values, r, read.value);
    }
    return std::nullopt;
}

Json registerJson(uint8_t registerIndex)
{
    Json where = Json::object();
    where["field"] = fieldName(fieldOfRegister(registerIndex));
    where["register"] = registerIndex;
    return where;
}

void failRead(Report &report, uint8_t type, const ReadFailure &failure)
{
    const std::string field(fieldName(fieldOfRegister(failure.registerIndex)));
    const std::string at = field + " (register " + std::to_string(failure.registerIndex) + ")";
    if (failure.code == kOk && stopped(report, "reading " + at, registerJson(failure.registerIndex)))
        return;
    Json error = errorJson("read", type, failure.code);
    error.update(registerJson(failure.registerIndex));
    fail(report, kExitFailed,
         "reading " + field + " failed at register " + std::to_string(failure.registerIndex) + ": " +
             codeText(type, failure.code),
         error);
}

struct WriteFailure {
    uint8_t registerIndex;
    kx::RegisterWrite outcome; // ok(): a signal stopped the run before the register
};

// Writes the registers in order, each read back as the dialogs read it
// back; `written` collects those that were. A signal stops it between two
// registers, never between a write and its read-back.
std::optional<WriteFailure> writeRegisters(const Session &session, const kx::Connection &c,
                                           const std::vector<uint8_t> &registers, const kx::TKonfigurace &values,
                                           std::vector<uint8_t> &written, Tally &tally)
{
    for (const uint8_t r : registers) {
        if (interrupt::requested())
            return WriteFailure{r, {}};
        session.pause();
        const bool addressOrBaud = r == reg::kAddress || r == reg::kBaudIndex;
        const kx::RegisterWrite outcome =
            kx::writeAndReadBack(c, r, registerByte(values, r),
                                 addressOrBaud ? kx::kAddressReadBack : kx::kNetworkReadBack, session.hooks());
        tally.add(2);
        if (!outcome.ok())
            return WriteFailure{r, outcome};
        written.push_back(r);
    }
    return std::nullopt;
}

bool contains(const std::vector<uint8_t> &registers, uint8_t r)
{
    return std::find(registers.begin(), registers.end(), r) != registers.end();
}

// The registers of `registers` by field, as "written" and "not-written"
// list them: field, the value meant, the registers, and whether they are
// the whole field.
Json fieldsJson(const std::vector<uint8_t> &registers, const kx::TKonfigurace &values)
{
    Json list = Json::array();
    for (const Field field : kFields) {
        Json item = Json::object();
        item["field"] = fieldName(field);
        item["value"] = valueJson(field, values);
        Json numbers = Json::array();
        bool whole = true;
        for (const uint8_t r : fieldRegisters(field)) {
            if (contains(registers, r))
                numbers.push_back(r);
            else
                whole = false;
        }
        if (numbers.empty())
            continue;
        item["registers"] = std::move(numbers);
        item["complete"] = whole;
        list.push_back(std::move(item));
    }
    return list;
}

// What a failed or stopped write came to, as a failure in the middle says
// it: the register, what was written and read back, what was not.
void failWrite(Report &report, uint8_t type, const WriteFailure &failure, const kx::TKonfigurace &values,
               const std::vector<uint8_t> &planned, const std::vector<uint8_t> &written)
{
    const uint8_t r = failure.registerIndex;
    const std::string field(fieldName(fieldOfRegister(r)));
    const bool stop = failure.outcome.ok();
    std::vector<uint8_t> notWritten;
    for (auto it = std::find(planned.begin(), planned.end(), r); it != planned.end(); ++it) {
        if (stop || *it != r)
            notWritten.push_back(*it);
    }
    if (stop) {
        stopped(report, "writing " + field + " (register " + std::to_string(r) + ")", registerJson(r));
    } else {
        const std::string at = "writing " + field + " failed at register " + std::to_string(r) + ": ";
        Json error = Json::object();
        std::string message;
        if (failure.outcome.failed == kx::SequenceResult::Failed::ReadBack) {
            const std::string what = "it read back " + std::to_string(failure.outcome.readBack) + " instead of " +
                                     std::to_string(registerByte(values, r));
            message = at + what;
            error["step"] = "read-back";
            error["code"] = failure.outcome.code;
            error["text"] = what;
        } else {
            message = at + codeText(type, failure.outcome.code);
            error = errorJson("write", type, failure.outcome.code);
        }
        error.update(registerJson(r));
        fail(report, kExitFailed, message, error);
    }
    report.errors.push_back(written.empty() ? "nothing was written before it"
                                            : "written and read back before it: " + describeRegisters(written));
    if (!notWritten.empty())
        report.errors.push_back(std::string(stop ? "not written: " : "not written after it: ") +
                                describeRegisters(notWritten));
    report.json["not-written"] = fieldsJson(notWritten, values);
}

// A field some but not all of whose registers were written holds a value
// nobody chose; a restart would put it in force. Says what the module holds
// now and how to write the field again.
void adviseWritingAgain(Report &report, const Session &session, const kx::Connection &c,
                        const std::vector<Field> &partly, const kx::TKonfigurace &values)
{
    Json list = Json::array();
    std::string again;
    for (const Field field : partly) {
        Json item = Json::object();
        item["field"] = fieldName(field);
        item["wanted"] = valueJson(field, values);
        // Read back even after a stop: reading changes nothing.
        kx::TKonfigurace now = values;
        int32_t code = kOk;
        for (const uint8_t r : fieldRegisters(field)) {
            session.pause();
            const kx::RegisterRead read = kx::readRegister(c, r);
            if ((code = read.status) != kOk)
                break;
            setRegisterByte(now, r, read.value);
        }
        const std::string name(fieldName(field));
        if (code == kOk) {
            report.lines.push_back(name + " was written only in part: the module holds " + valueText(field, now) +
                                   " now, not " + valueText(field, values) + ".");
            item["module"] = valueJson(field, now);
        } else {
            report.lines.push_back(
                name + " was written only in part, and reading it back failed: " + codeText(c.type, code) + ".");
            item["module"] = nullptr;
        }
        list.push_back(std::move(item));
        again += " " + name + "=" + valueText(field, values);
    }
    const std::string command = "kx4860 " + endpointOptions(session.endpoint()) + " set" + again;
    report.lines.push_back(std::string(partly.size() > 1 ? "Write them" : "Write it") +
                           " again before the module restarts:");
    report.lines.push_back("  " + command);
    Json next = Json::object();
    next["partly-written"] = std::move(list);
    next["again"] = command;
    report.json["next"] = std::move(next);
}

// What comes next after registers were written: for a field written only
// in part, writing it again; else, after registers that change how the
// module is reached, the restart that puts them in force and how to reach
// it then. `planned` are the registers that were to be written, `values`
// what they were to hold.
void addNext(Report &report, const Session &session, const kx::Connection &c, const std::vector<uint8_t> &planned,
             const std::vector<uint8_t> &written, const kx::TKonfigurace &values)
{
    enum class Written { None, Part, All };
    const auto wrote = [&](Field field) {
        bool any = false;
        bool missing = false;
        for (const uint8_t r : fieldRegisters(field)) {
            any = any || contains(written, r);
            missing = missing || (contains(planned, r) && !contains(written, r));
        }
        return !any ? Written::None : missing ? Written::Part : Written::All;
    };
    std::vector<Field> partly;
    for (const Field field : kFields) {
        if (wrote(field) == Written::Part)
            partly.push_back(field);
    }
    if (!partly.empty())
        return adviseWritingAgain(report, session, c, partly, values);

    const Endpoint &endpoint = session.endpoint();
    const std::array<Field, 4> changing = {Field::Ip, Field::UdpPort, Field::Address, Field::Baud};
    std::vector<std::string> changed;
    for (const Field field : changing) {
        if (wrote(field) != Written::None)
            changed.emplace_back(fieldName(field));
    }
    if (changed.empty())
        return;
    std::string names;
    for (size_t i = 0; i < changed.size(); ++i)
        names += (i == 0 ? "" : i + 1 == changed.size() ? " and " : ", ") + changed[i];
    Endpoint next = endpoint;
    const bool udp = usesUdp(endpoint.type);
    for (const Field field : changing) {
        if (wrote(field) != Written::All)
            continue;
        if (field == Field::Ip && udp)
            next.host = valueText(Field::Ip, values);
        else if (field == Field::UdpPort && udp)
            next.port = values.udpPort;
        else if (field == Field::Address)
            next.address = values.address;
        else if (field == Field::Baud)
            next.baudIndex = values.baudIndex;
    }
    report.lines.push_back("The module takes the new " + names + " when it restarts:");
    report.lines.push_back("  kx4860 " + endpointOptions(endpoint) + " restart");
    Json json = Json::object();
    json["restart"] = "kx4860 " + endpointOptions(endpoint) + " restart";
    // Port 0, which only a backup may hold, reaches nothing.
    if (!(next == endpoint) && !(udp && next.port == 0)) {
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

// "127.0.0.2:5000/1", "address 1 (com)"
std::string endpointPlace(const Endpoint &e)
{
    if (usesUdp(e.type))
        return endpointLabel(e);
    return "address " + std::to_string(e.address) + " (" + std::string(interfaceName(e.type)) + ")";
}

std::string backupFileName(const Endpoint &e)
{
    if (usesUdp(e.type))
        return e.host + "_" + std::to_string(e.port) + "_" + std::to_string(e.address) + ".json";
    return "address_" + std::to_string(e.address) + ".json";
}

fs::path backupPath(const Plan &plan, const Endpoint &endpoint)
{
    return plan.withTargets ? pathFromUtf8(plan.file) / backupFileName(endpoint) : pathFromUtf8(plan.file);
}

FieldValues allFields()
{
    FieldValues all;
    all.has.fill(true);
    return all;
}

int transactionsOf(const Plan &plan, const FieldValues &fields)
{
    const int identify = 3;
    switch (plan.command) {
    case Command::Get:
        return identify + int(readOrder(fields).size());
    case Command::Set:
        return identify + 2 * int(writeOrder(fields).size());
    case Command::Backup:
        return identify + int(readOrder(allFields()).size());
    case Command::Restore:
        return identify + 3 * int(readOrder(fields).size()); // at most
    default:
        return identify + 1;
    }
}

void runGet(Report &report, const Session &session, const kx::Connection &c, const FieldValues &fields, Tally &tally)
{
    kx::TKonfigurace values;
    if (auto failure = readRegisters(session, c, readOrder(fields), values, tally))
        return failRead(report, c.type, *failure);
    for (const Field field : kFields) {
        if (!fields.contains(field))
            continue;
        report.lines.push_back(std::string(fieldName(field)) + " " + valueText(field, values));
        report.json[std::string(fieldName(field))] = valueJson(field, values);
    }
}

void runSet(Report &report, const Session &session, const kx::Connection &c, const FieldValues &fields, Tally &tally)
{
    std::vector<uint8_t> written;
    const std::vector<uint8_t> planned = writeOrder(fields);
    const auto failure = writeRegisters(session, c, planned, fields.values, written, tally);
    for (const Field field : kFields) {
        const auto registers = fieldRegisters(field);
        if (fields.contains(field) &&
            std::all_of(registers.begin(), registers.end(), [&](uint8_t r) { return contains(written, r); }))
            report.lines.push_back(std::string(fieldName(field)) + " " + valueText(field, fields.values));
    }
    report.json["written"] = fieldsJson(written, fields.values);
    if (failure)
        failWrite(report, c.type, *failure, fields.values, planned, written);
    addNext(report, session, c, planned, written, fields.values);
}

void runRestart(Report &report, const Session &session, const kx::Connection &c)
{
    session.pause();
    const uint8_t status = kx::restartModule(c);
    report.lines.push_back("restart sent to the module at " + endpointPlace(session.endpoint()));
    report.json["restart"] = true;
    // A module that restarts may not answer first.
    report.json["answered"] = status == kOk;
    if (status != kOk)
        report.lines.push_back("(no answer to it, as a module may restart before it answers)");
}

void runBackup(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
               const kx::Identification &id, OutputFile *file, const fs::path &path, Tally &tally)
{
    kx::TKonfigurace values;
    const FieldValues all = allFields();
    if (auto failure = readRegisters(session, c, readOrder(all), values, tally))
        return failRead(report, c.type, *failure);
    Backup backup;
    backup.time = utcTime(std::time(nullptr));
    backup.typeName = kx4860::cp1250::toUtf8(id.typeName);
    backup.version = kx4860::cp1250::toUtf8(id.version);
    for (const Field field : kFields) {
        if (field != Field::Baud || values.baudIndex < kx4860::kBaudRates.size())
            backup.fields.take(field, values);
    }
    const Json document = backupJson(backup);
    report.json = document;
    if (!file) {
        report.lines.push_back(jsonText(document, false));
        report.binary = true;
        return;
    }
    if (!file->commit(jsonText(document, false) + "\n")) {
        report.json = Json::object();
        Json error = Json::object();
        error["step"] = "file";
        error["text"] = file->error();
        fail(report, plan.withTargets ? kExitFailed : kExitFile, "cannot write the backup " + file->error(), error);
        return;
    }
    report.lines.push_back("backup of " + identificationText(id) + " at " + endpointPlace(session.endpoint()) +
                           " written to " + printable(utf8Path(path)));
}

void runRestore(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
                const kx::Identification &id, const FieldValues &wanted, Tally &tally)
{
    const std::string moduleType = kx4860::cp1250::toUtf8(id.typeName);
    if (moduleType != plan.backup.typeName && !plan.force) {
        Json error = Json::object();
        error["step"] = "type";
        error["module"] = moduleType;
        error["backup"] = plan.backup.typeName;
        fail(report, kExitFailed,
             "the module is " + inQuotes(moduleType) + " and the backup " + quotedPath(plan.file) + " is of " +
                 inQuotes(plan.backup.typeName) + "; --force restores it all the same",
             error);
        return;
    }
    kx::TKonfigurace module;
    if (auto failure = readRegisters(session, c, readOrder(wanted), module, tally))
        return failRead(report, c.type, *failure);
    const std::vector<Change> found = changes(module, wanted);
    const std::vector<uint8_t> registers = differingRegisters(module, wanted);
    report.json["dry-run"] = plan.dryRun;
    Json list = Json::array();
    for (const Change &change : found) {
        Json item = Json::object();
        item["field"] = fieldName(change.field);
        item["old"] = valueJson(change.field, module);
        item["new"] = valueJson(change.field, wanted.values);
        list.push_back(std::move(item));
    }
    report.json["changes"] = list;
    const auto changeLine = [](const Change &change) {
        return std::string(fieldName(change.field)) + " " + change.from + " -> " + change.to;
    };
    if (plan.dryRun || found.empty()) {
        for (const Change &change : found)
            report.lines.push_back(changeLine(change));
        report.lines.push_back(found.empty() ? "nothing differs" : "dry run: nothing was written");
        report.json["written"] = Json::array();
        return;
    }
    std::vector<uint8_t> written;
    const auto failure = writeRegisters(session, c, registers, wanted.values, written, tally);
    kx::TKonfigurace now = module;
    for (const uint8_t r : written)
        setRegisterByte(now, r, registerByte(wanted.values, r));
    for (const Change &change : found) {
        if (valueText(change.field, now) == change.to)
            report.lines.push_back(changeLine(change));
    }
    report.json["written"] = fieldsJson(written, wanted.values);
    if (failure)
        failWrite(report, c.type, *failure, wanted.values, registers, written);
    addNext(report, session, c, registers, written, wanted.values);
}

// What one address or host of a scan came to.
struct Probe {
    enum class Kind { Absent, Found, Failed } kind = Kind::Absent;
    kx::Identification id;
    std::string error;
};

Probe probe(const Session &session, uint8_t address)
{
    Probe result;
    if (session.code() != kOk) {
        result.kind = Probe::Kind::Failed;
        result.error = session.failedStep() + ": " + codeText(session.endpoint().type, session.code());
        return result;
    }
    result.id = kx::identify(session.connection(address));
    if (result.id.ok())
        result.kind = Probe::Kind::Found;
    else if (!isSilence(result.id.status)) {
        result.kind = Probe::Kind::Failed;
        result.error = codeText(session.endpoint().type, result.id.status);
    }
    return result;
}

Json foundJson(const kx::Identification &id)
{
    Json item = Json::object();
    item["type"] = kx4860::cp1250::toUtf8(id.typeName);
    item["version"] = kx4860::cp1250::toUtf8(id.version);
    return item;
}

// A scan under way: each find printed as it answers, each failure said
// once, the progress line; its outcome at the end. Thread-safe.
class ScanRun {
public:
    ScanRun(Console &console, const Plan &plan, size_t count, std::string what)
        : console_(console)
        , printer_(console, plan.json)
        , count_(count)
        , what_(std::move(what))
    {
        console_.progress(0, what_ + ": 0 found");
    }

    // `place` stands before the identification in a find's line and before
    // the reason of a failure; `where` is a find's JSON before it.
    void done(const Probe &probe, const std::string &place, const Json &where)
    {
        if (probe.kind == Probe::Kind::Found) {
            Json item = where;
            item.update(foundJson(probe.id));
            printer_.found(place + identificationText(probe.id), item);
            ++found_;
        } else if (probe.kind == Probe::Kind::Failed) {
            std::lock_guard lock(mutex_);
            ++failures_;
            // A worker whose instance did not open fails each of its items alike.
            if (reported_.insert(probe.error).second)
                console_.error(place + probe.error);
        }
        ++tried_;
        // The count is the scan's own: the printer's lock is never taken
        // under the console's, which the printer takes under its own.
        console_.step(count_, [&] { return what_ + ": " + std::to_string(found_) + " found"; });
    }

    // The exit code: 0 when a module answered and everything was tried.
    int finish(const std::string &nothing)
    {
        console_.endProgress();
        printer_.finish();
        if (const int signal = interrupt::requested()) {
            console_.error("stopped by " + interrupt::requestName() + " after " + std::to_string(tried_) + " of " +
                           std::to_string(count_));
            return interrupt::exitCode(signal);
        }
        if (found_ == 0)
            console_.error(nothing);
        if (failures_ > 0)
            console_.error(std::to_string(failures_) + " of " + std::to_string(count_) + " could not be tried");
        return found_ == 0 || failures_ > 0 ? kExitFailed : kExitOk;
    }

private:
    Console &console_;
    ScanPrinter printer_;
    size_t count_;
    std::string what_;
    std::atomic<size_t> tried_{0};
    std::atomic<size_t> found_{0};
    std::mutex mutex_;
    size_t failures_ = 0;
    std::set<std::string> reported_;
};

int scanAddresses(const Plan &plan, Console &console)
{
    const AddressRange range = plan.addresses;
    const size_t count = size_t(range.last - range.first + 1);
    const std::string rangeText = std::to_string(range.first) + "-" + std::to_string(range.last);
    ScanRun scan(console, plan, count, "scanning addresses " + rangeText);
    runJobs(count, effectiveJobs(plan, count), [&] {
        // One instance a worker, asking address after address.
        auto session = std::make_shared<Session>(plan.connection, plan.pauseMs);
        auto first = std::make_shared<bool>(true);
        return Job([&, session, first](size_t i) {
            if (interrupt::requested())
                return;
            if (!*first)
                session->pause();
            *first = false;
            const int address = range.first + int(i);
            Json where = Json::object();
            where["address"] = address;
            scan.done(probe(*session, uint8_t(address)), "address " + std::to_string(address) + ": ", where);
        });
    });
    const std::string label = endpointLabel(plan.connection);
    return scan.finish("no module answered at addresses " + rangeText + " of " + label.substr(0, label.rfind('/')));
}

int scanHosts(const Plan &plan, Console &console)
{
    const HostRange range = plan.hosts;
    const size_t count = size_t(range.count());
    const std::string rangeText = dottedAddress(range.first) + "-" + dottedAddress(range.last);
    ScanRun scan(console, plan, count, "scanning " + rangeText);
    runJobs(count, effectiveJobs(plan, count), [&] {
        return Job([&](size_t i) {
            if (interrupt::requested())
                return;
            Endpoint endpoint = plan.connection;
            endpoint.host = dottedAddress(range.first + uint32_t(i));
            // The host is part of the instance: one for each.
            const Session session(endpoint, plan.pauseMs);
            const Probe result = probe(session, plan.connection.address);
            Json where = Json::object();
            where["host"] = endpoint.host;
            where["port"] = plan.connection.port;
            where["address"] = plan.connection.address;
            // A found module's line is a targets file line.
            scan.done(result, endpointLabel(endpoint) + (result.kind == Probe::Kind::Found ? "  # " : ": "), where);
        });
    });
    return scan.finish("no module answered at address " + std::to_string(plan.connection.address) + " in " + rangeText +
                       ", port " + std::to_string(plan.connection.port));
}

int runTargets(const Plan &plan, Console &console)
{
    if (plan.command == Command::Backup) {
        std::error_code code;
        const fs::path folder = pathFromUtf8(plan.file);
        fs::create_directories(folder, code);
        if (code || !fs::is_directory(folder, code)) {
            console.error("cannot make the folder " + quotedPath(plan.file) + " for the backups: " + code.message());
            return kExitFile;
        }
    }
    const size_t count = plan.targets.size();
    std::vector<std::string> labels;
    for (const TargetJob &job : plan.targets)
        labels.push_back(endpointLabel(job.endpoint));
    TargetPrinter printer(console, plan.json, labels);
    std::atomic<size_t> finished{0};
    std::atomic<size_t> failed{0};
    const auto what = [&] { return std::to_string(finished) + " of " + std::to_string(count) + " modules"; };
    console.progress(0, what());
    std::atomic<size_t> leftAlone{0};
    runJobs(count, effectiveJobs(plan, count), [&] {
        return Job([&](size_t i) {
            if (interrupt::requested()) {
                ++leftAlone;
                printer.skip(i);
                return;
            }
            const TargetJob &job = plan.targets[i];
            Report report = runOne(plan, job.endpoint, job.fields, {});
            if (report.exitCode != kExitOk)
                ++failed;
            printer.done(i, std::move(report));
            ++finished;
            console.step(count, what);
        });
    });
    console.endProgress();
    if (const int signal = interrupt::requested()) {
        console.error("stopped by " + interrupt::requestName() + "; " + std::to_string(leftAlone) + " of " +
                      std::to_string(count) + " modules left alone");
        return interrupt::exitCode(signal);
    }
    if (failed > 0) {
        console.error(std::to_string(failed) + " of " + std::to_string(count) + " modules failed");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

kx::InitBlock initBlockFor(const Endpoint &endpoint, std::string &hostText)
{
    kx::InitBlock block{};
    const kx::InterfaceType *row = kx::interfaceType(endpoint.type);
    if (!row)
        return block;
    switch (row->initShape) {
    case kx::InitShape::Value:
        block[0] = endpoint.type == kx::kComPort ? endpoint.comPort : endpoint.isaBase;
        break;
    case kx::InitShape::None:
        break;
    case kx::InitShape::Block:
        hostText = kx4860::cp1250::fromUtf8(endpoint.host);
        block[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(hostText.c_str());
        block[KX_INIT_PORT] = endpoint.port;
        block[KX_INIT_TIMEOUT] = endpoint.timeout;
        break;
    }
    return block;
}

Session::Session(const Endpoint &endpoint, int pauseMs)
    : endpoint_(endpoint)
    , pauseMs_(pauseMs)
{
    const kx::InitBlock block = initBlockFor(endpoint_, hostText_);
    code_ = kx::driverOpenInstance(endpoint_.type, handle_, block);
    if (code_ != kOk) {
        failedStep_ = "opening the connection to " + endpointPlace(endpoint_);
        return;
    }
    open_ = true;
    code_ = kx::configureLine(endpoint_.type, handle_, endpoint_.baudIndex);
    if (code_ != kOk)
        failedStep_ = "setting up the line at " + std::to_string(kx::BaudFromIndex(endpoint_.baudIndex)) + " Bd";
}

Session::~Session()
{
    if (open_)
        kx::driverCloseInstance(endpoint_.type, handle_);
}

void Session::pause() const
{
    if (pauseMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
}

kx::Hooks Session::hooks() const
{
    kx::Hooks hooks;
    hooks.pause = [this] { pause(); };
    return hooks;
}

Report runOne(const Plan &plan, const Endpoint &endpoint, const FieldValues &fields,
              const std::function<void(int)> &progress)
{
    Report report;
    // The backup's file exists before anything is sent, so that a file that
    // cannot be written costs no transaction.
    std::unique_ptr<OutputFile> file;
    const fs::path path = plan.command == Command::Backup ? backupPath(plan, endpoint) : fs::path();
    if (plan.command == Command::Backup && plan.file != "-") {
        file = std::make_unique<OutputFile>(path);
        if (!file->ok()) {
            Json error = Json::object();
            error["step"] = "file";
            error["text"] = file->error();
            fail(report, plan.withTargets ? kExitFailed : kExitFile, "cannot write the backup " + file->error(), error);
            return report;
        }
    }
    if (stopped(report, "identifying the module"))
        return report;

    const Session session(endpoint, plan.pauseMs);
    if (session.code() != kOk) {
        fail(report, kExitFailed, session.failedStep() + ": " + codeText(endpoint.type, session.code()),
             errorJson("open", endpoint.type, session.code()));
        return report;
    }
    const kx::Connection c = session.connection(endpoint.address);
    Tally tally(transactionsOf(plan, fields), progress);
    const kx::Identification id = kx::identify(c);
    tally.add(3);
    if (!id.ok()) {
        // With --targets the module's label stands in front of every message.
        const std::string where = plan.withTargets ? "" : " from the module at " + endpointPlace(endpoint);
        fail(report, kExitFailed, "no identification" + where + ": " + codeText(c.type, id.status),
             errorJson("identify", c.type, id.status));
        return report;
    }

    switch (plan.command) {
    case Command::Identify:
        // The type's eight characters end in blanks that a line need not.
        report.lines.push_back(trimmedRight("type " + printable(kx4860::cp1250::toUtf8(id.typeName))));
        report.lines.push_back(trimmedRight("version " + printable(kx4860::cp1250::toUtf8(id.version))));
        report.json = foundJson(id);
        break;
    case Command::Get:
        runGet(report, session, c, fields, tally);
        break;
    case Command::Set:
        runSet(report, session, c, fields, tally);
        break;
    case Command::Restart:
        runRestart(report, session, c);
        break;
    case Command::Backup:
        runBackup(report, plan, session, c, id, file.get(), path, tally);
        break;
    case Command::Restore:
        runRestore(report, plan, session, c, id, fields, tally);
        break;
    case Command::ScanAddresses:
    case Command::ScanHosts:
        break;
    }
    return report;
}

namespace {

// Why the driver library could not be bound, in more words than its code:
// the file and each folder searched, the loader's reason, what it lacks.
void failBinding(Report &report, uint8_t type, int32_t code)
{
    const kx::BindDetail &detail = kx::driverBindDetail();
    const kx::DriverLibrary::Attempt &attempt = detail.attempt;
    Json error = errorJson("library", type, code);
    Json library = Json::object();
    library["file"] = attempt.file;
    Json folders = Json::array();
    std::string searched;
    for (const fs::path &folder : attempt.folders) {
        folders.push_back(utf8Path(folder));
        searched += (searched.empty() ? "" : ", ") + utf8Path(folder);
    }
    library["searched"] = folders;
    library["found"] = attempt.found.empty() ? Json() : Json(utf8Path(attempt.found));
    std::string why;
    if (!detail.missing.empty()) {
        std::string names;
        for (const std::string &name : detail.missing)
            names += (names.empty() ? "" : ", ") + name;
        why = quotedPath(utf8Path(attempt.found)) + " lacks " + names;
        library["missing"] = detail.missing;
    } else if (!attempt.error.empty()) {
        // The loader's text often starts with the file's name again.
        std::string reason = attempt.error;
        if (const std::string name = utf8Path(attempt.found) + ": "; reason.starts_with(name))
            reason.erase(0, name.size());
        why = quotedPath(utf8Path(attempt.found)) + " cannot be loaded: " + printable(reason);
        library["loader"] = attempt.error;
    } else if (attempt.found.empty() && !attempt.file.empty()) {
        why = attempt.file + " is in none of the folders searched: " + printable(searched);
    }
    error["library"] = library;
    fail(report, kExitFailed,
         "the driver library of the " + std::string(interfaceName(type)) + " interface: " + codeText(type, code),
         error);
    if (!why.empty())
        report.errors.push_back(why);
}

} // namespace

int run(const Plan &plan, Console &console)
{
    const int32_t bound = kx::driverBind(plan.connection.type);
    if (bound != kOk) {
        Report report;
        failBinding(report, plan.connection.type, bound);
        emit(console, report, plan.json);
        return report.exitCode;
    }
    if (plan.command == Command::ScanAddresses)
        return scanAddresses(plan, console);
    if (plan.command == Command::ScanHosts)
        return scanHosts(plan, console);
    if (plan.withTargets)
        return runTargets(plan, console);

    const std::string what = [&] {
        switch (plan.command) {
        case Command::Get:
            return "reading";
        case Command::Set:
            return "writing";
        case Command::Backup:
            return "backing up";
        case Command::Restore:
            return plan.dryRun ? "comparing" : "restoring";
        case Command::Restart:
            return "restarting";
        default:
            return "identifying";
        }
    }();
    const Report report =
        runOne(plan, plan.connection, plan.fields, [&](int percent) { console.progress(percent, what); });
    console.endProgress();
    emit(console, report, plan.json);
    return report.exitCode;
}

} // namespace cli
