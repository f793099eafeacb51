/*
 * Carries out one command line from the plan to the exit code. The function run starts the trace,
 * sends a discovery off before any driver library is needed, binds the library, and then hands
 * scans and target lists to their own runners. A command for a single module goes through runOne,
 * which prepares the backup file, opens the session, identifies the module and only then runs the
 * command. Each stage that fails fills a Report and ends the run, and run emits that report and
 * returns its exit code.
 */
#include "Commands.h"

#include "BackupCommands.h"
#include "DriverLibrary.h"
#include "FieldCommands.h"
#include "Interrupt.h"
#include "Printable.h"
#include "Qxxx860.h"
#include "SafeWrite.h"
#include "ScanCommands.h"
#include "TargetCommands.h"
#include "TextFile.h"
#include "Trace.h"
#include "kx4860/ResultCodes.h"

#include <memory>

namespace cli {

namespace fs = std::filesystem;

namespace {

using kx4860::kOk;

// The total the Tally measures progress against: identification plus a share for each register.
// Reading 5 registers gives 3 + 5 = 8, setting 4 gives 3 + 2 * 4 = 11. Identify and Restart take
// the default, 4.
int transactionsOf(const Plan &plan, const kx::FieldValues &fields)
{
    // Has to agree with the tally.add(3) that runOne makes after identification, or the
    // percentages drift.
    const int identify = 3;
    switch (plan.command) {
    case Command::Get:
        return identify + int(kx::readOrder(fields).size());
    case Command::Set:
        return identify + 2 * int(kx::writeOrder(fields).size());
    case Command::Backup:
        return identify + int(kx::readOrder(kx::allFields()).size());
    case Command::Restore:
        // One transaction per register for the comparison and two for the write, as for Set;
        // registers that already match can make the real number smaller.
        return identify + 3 * int(kx::readOrder(fields).size()); // at most
    default:
        return identify + 1;
    }
}

} // namespace

// Expects the driver library to be bound already, as run does first. Every early return hands back
// a report that is already filled in; printing it is left to the caller.
Report runOne(const Plan &plan, const Endpoint &endpoint, const kx::FieldValues &fields,
              const std::function<void(int)> &progress)
{
    Report report;
    // The backup's file exists before anything is sent, so that a file that
    // cannot be written costs no transaction.
    std::unique_ptr<kx::SafeWrite> file;
    const fs::path path = plan.command == Command::Backup ? backupPath(plan, endpoint) : fs::path();
    // With "-" no file is opened and the pointer stays null, which tells runBackup to put the text
    // into the report instead.
    if (plan.command == Command::Backup && plan.file != "-") {
        file = std::make_unique<kx::SafeWrite>(path);
        if (!file->ok()) {
            kx::Json error = kx::Json::object();
            error["step"] = "file";
            error["text"] = file->error();
            fail(report, plan.withTargets ? kExitFailed : kExitFile, "cannot write the backup " + file->error(), error);
            return report;
        }
    }
    if (stopped(report, "before identifying the module"))
        return report;

    const Session session(endpoint, plan.pauseMs);
    // The session opens in its constructor, so its code has to be checked before a connection is
    // taken from it.
    if (session.code() != kOk) {
        fail(report, kExitFailed, session.failedStep() + ": " + codeText(endpoint.type, session.code()),
             errorJson("open", endpoint.type, session.code()));
        return report;
    }
    const kx::Connection c = session.connection(endpoint.address);
    Tally tally(transactionsOf(plan, fields), progress);
    const kx::ControlledIdentification identification = kx::identify(c, controlOf(session, tally));
    // Checked ahead of id.ok(), so that a stop by the user is reported as a stop and not as a
    // module that failed to identify itself. The abandoned flag tells whether identification was
    // already under way.
    if (identification.stopped) {
        stopped(report, identification.abandoned ? "while identifying the module" : "before identifying the module");
        return report;
    }
    const kx::Identification &id = identification.id;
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
        runIdentify(report, id);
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
    // The function run answers these three before it gets to runOne. They are listed in place of a
    // default, so a compiler that warns about unhandled enumerators points here when a Command is
    // added.
    case Command::ScanAddresses:
    case Command::ScanHosts:
    case Command::Discover:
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
    kx::Json error = errorJson("library", type, code);
    kx::Json library = kx::Json::object();
    library["file"] = attempt.file;
    kx::Json folders = kx::Json::array();
    std::string searched;
    for (const fs::path &folder : attempt.folders) {
        folders.push_back(kx::utf8Path(folder));
        searched += (searched.empty() ? "" : ", ") + kx::utf8Path(folder);
    }
    library["searched"] = folders;
    library["found"] = attempt.found.empty() ? kx::Json() : kx::Json(kx::utf8Path(attempt.found));
    std::string why;
    // Three cases, tried in this order: the library was found but lacks functions, it was found
    // but the loader refused it, or no folder searched holds it. The first two both have a path in
    // attempt.found, so that path alone cannot tell them apart. If none applies, the text stays
    // empty and the code's own message stands alone.
    if (!detail.missing.empty()) {
        std::string names;
        for (const std::string &name : detail.missing)
            names += (names.empty() ? "" : ", ") + name;
        why = kx::quotedPath(kx::utf8Path(attempt.found)) + " lacks " + names;
        library["missing"] = detail.missing;
    } else if (!attempt.error.empty()) {
        // The loader's text often starts with the file's name again.
        std::string reason = attempt.error;
        // With the library found at lib/driver.so, the loader's "lib/driver.so: wrong format" is
        // cut to "wrong format", since the sentence below names the file itself. The JSON keeps
        // the loader's text whole.
        if (const std::string name = kx::utf8Path(attempt.found) + ": "; reason.starts_with(name))
            reason.erase(0, name.size());
        why = kx::quotedPath(kx::utf8Path(attempt.found)) + " cannot be loaded: " + kx::printable(reason);
        library["loader"] = attempt.error;
    } else if (attempt.found.empty() && !attempt.file.empty()) {
        why = attempt.file + " is in none of the folders searched: " + kx::printable(searched);
    }
    error["library"] = library;
    fail(report, kExitFailed,
         "the driver library of the " + std::string(interfaceName(type)) + " interface: " + codeText(type, code),
         error);
    if (!why.empty())
        report.errors.push_back(why);
}

} // namespace

// --trace: every transaction of the run into the file, until the run ends.
class TraceRun {
public:
    explicit TraceRun(const Plan &plan)
    {
        // Without a trace path on_ stays false and error_ empty, so run goes on as usual and the
        // destructor does nothing.
        if (plan.trace.empty())
            return;
        // The header names only what the run reaches; with a targets file
        // each line names its module.
        std::string connection = std::string(interfaceName(plan.connection.type));
        // For an address scan the label's own address gives way to the range: pump:850/5 with
        // addresses 1 to 99 becomes pump:850/1-99. A label without a slash would leave just the
        // range, because npos + 1 wraps to 0.
        if (plan.withTargets)
            connection += ", every module of the targets file";
        else if (plan.command == Command::ScanHosts)
            connection += " " + dottedAddress(plan.hosts.first) + "-" + dottedAddress(plan.hosts.last) + ":" +
                          std::to_string(plan.connection.port) + "/" + std::to_string(plan.connection.address);
        else if (const std::string label = endpointLabel(plan.connection); plan.command == Command::ScanAddresses)
            connection += " " + label.substr(0, label.rfind('/') + 1) + std::to_string(plan.addresses.first) + "-" +
                          std::to_string(plan.addresses.last);
        else
            connection += " " + label;
        on_ = kx::startTrace(kx::pathFromUtf8(plan.trace), std::string("kx4860 ") + KX_VERSION, connection, error_);
    }
    ~TraceRun()
    {
        // Only a trace that this object started is stopped.
        if (on_)
            kx::stopTrace();
    }
    // A copy would stop the trace in its own destructor while the original was still in use.
    TraceRun(const TraceRun &) = delete;
    TraceRun &operator=(const TraceRun &) = delete;

    // A trace asked for that cannot be written: why, else empty.
    const std::string &error() const { return error_; }

private:
    bool on_ = false;
    std::string error_;
};

int run(const Plan &plan, Console &console)
{
    // The trace's file is made before anything is sent, so that one that
    // cannot be written costs no transaction.
    const TraceRun trace(plan);
    // The trace object is a named local, so it lasts until run returns, and every return below
    // stops the trace after the work is done.
    if (!trace.error().empty()) {
        Report report;
        kx::Json error = kx::Json::object();
        error["step"] = "trace";
        error["text"] = trace.error();
        fail(report, kExitFile, "cannot write the trace " + trace.error(), error);
        emit(console, report, plan.json);
        return report.exitCode;
    }
    // The broadcast goes out without the driver library.
    if (plan.command == Command::Discover)
        return discover(plan, console);
    // Bound once, for the type of plan.connection, ahead of the scans, the targets and the single
    // run, so that a missing library is reported one time and not per module.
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

    // The word shown beside the percentage. The progress callback below holds it by reference,
    // which is sound because runOne returns before it goes out of scope.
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
    Report report = runOne(plan, plan.connection, plan.fields, [&](int percent) { console.progress(percent, what); });
    // A stop that came during the last transaction: the run ends as
    // stopped, whatever that transaction did.
    if (report.exitCode == kExitOk)
        stopped(report, "after the last transaction");
    // The progress display is ended before the report is emitted, so that the two do not mix on a
    // terminal.
    console.endProgress();
    emit(console, report, plan.json);
    return report.exitCode;
}

} // namespace cli
