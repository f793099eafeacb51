/*
 * Runs the backup and restore commands for one module that the caller has already connected to and
 * identified. A backup reads the registers of all fields, turns them into the backup text and
 * JSON, and commits the text to the caller's file or, without one, puts it into the report. A
 * restore compares the module with the wanted values first, and the result of that comparison then
 * drives both the writing and the report. Failures go into the shared Report; nothing is printed
 * here.
 */
#include "BackupCommands.h"

#include "Printable.h"
#include "TextFile.h"
#include "kx4860/Cp1250.h"

#include <ctime>

namespace cli {

namespace fs = std::filesystem;

namespace {

// A UDP module is named by host, port and address, so host pump, port 850, address 1 gives
// pump_850_1.json; on other interfaces the address alone makes the name.
std::string backupFileName(const Endpoint &e)
{
    if (usesUdp(e.type))
        return e.host + "_" + std::to_string(e.port) + "_" + std::to_string(e.address) + ".json";
    return "address_" + std::to_string(e.address) + ".json";
}

} // namespace

fs::path backupPath(const Plan &plan, const Endpoint &endpoint)
{
    return plan.withTargets ? kx::pathFromUtf8(plan.file) / backupFileName(endpoint) : kx::pathFromUtf8(plan.file);
}

void runBackup(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
               const kx::Identification &id, kx::SafeWrite *file, const fs::path &path, Tally &tally)
{
    kx::TKonfigurace values;
    const kx::ReadOutcome read =
        kx::readRegisters(c, kx::readOrder(kx::allFields()), controlOf(session, tally), values);
    if (!read.ok())
        return failRead(report, c.type, read);
    const kx::Backup backup = kx::makeBackup(id, values, std::time(nullptr));
    const std::string text = kx::backupFileText(backup);
    report.json = kx::backupJson(backup);
    if (!file) {
        report.lines.push_back(text.substr(0, text.size() - 1)); // the line end is the output's
        report.binary = true;
        return;
    }
    // The text is committed only here, once the whole read has succeeded; a failed read has
    // already returned above.
    if (!file->commit(text)) {
        // Replaces the backup's JSON set above, so that a backup that was not stored does not
        // appear in the report as if it were.
        report.json = kx::Json::object();
        kx::Json error = kx::Json::object();
        error["step"] = "file";
        error["text"] = file->error();
        fail(report, plan.withTargets ? kExitFailed : kExitFile, "cannot write the backup " + file->error(), error);
        return;
    }
    report.lines.push_back("backup of " + identificationText(id) + " at " + endpointPlace(session.endpoint()) +
                           " written to " + kx::printable(kx::utf8Path(path)));
}

void runRestore(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
                const kx::Identification &id, const kx::FieldValues &wanted, Tally &tally)
{
    if (!kx::sameType(id, plan.backup) && !plan.force) {
        const std::string moduleType = kx4860::cp1250::toUtf8(id.typeName);
        kx::Json error = kx::Json::object();
        error["step"] = "type";
        error["module"] = moduleType;
        error["backup"] = plan.backup.typeName;
        // A refusal before anything is written, as of an invalid value;
        // with --targets one target's failure.
        fail(report, plan.withTargets ? kExitFailed : kExitUsage,
             "the module is " + kx::inQuotes(moduleType) + " and the backup " + kx::quotedPath(plan.file) + " is of " +
                 kx::inQuotes(plan.backup.typeName) + "; --force restores it all the same",
             error);
        return;
    }
    const kx::RestoreCheck check = kx::checkRestore(c, wanted, controlOf(session, tally));
    if (!check.read.ok())
        return failRead(report, c.type, check.read);
    report.json["dry-run"] = plan.dryRun;
    kx::Json list = kx::Json::array();
    for (const kx::Difference &difference : check.differences) {
        kx::Json item = kx::Json::object();
        item["field"] = kx::fieldName(difference.field);
        item["old"] = kx::valueJson(difference.field, check.module);
        item["new"] = kx::valueJson(difference.field, wanted.values);
        list.push_back(std::move(item));
    }
    report.json["changes"] = list;
    const auto changeLine = [](const kx::Difference &difference) {
        return std::string(kx::fieldName(difference.field)) + " " + difference.module + " -> " + difference.wanted;
    };
    // Both cases end without a write, yet "written" is still set, to an empty array, so a reader
    // of the JSON finds the key here as after a real restore.
    if (plan.dryRun || check.differences.empty()) {
        for (const kx::Difference &difference : check.differences)
            report.lines.push_back(changeLine(difference));
        report.lines.push_back(check.differences.empty() ? "nothing differs" : "dry run: nothing was written");
        report.json["written"] = kx::Json::array();
        return;
    }
    const kx::WriteOutcome outcome = kx::restore(c, check, wanted, controlOf(session, tally));
    // Starts from the values read before the restore and overlays just the bytes reported as
    // written. If 2 of 5 registers were written before a failure, the other 3 keep their old bytes
    // here.
    kx::TKonfigurace now = check.module;
    for (const uint8_t r : outcome.written)
        kx::setRegisterByte(now, r, kx::registerByte(wanted.values, r));
    // A field is listed as changed when its text, built from those bytes, equals the wanted one,
    // so a field the restore did not complete is left out.
    for (const kx::Difference &difference : check.differences) {
        if (kx::valueText(difference.field, now) == difference.wanted)
            report.lines.push_back(changeLine(difference));
    }
    report.json["written"] = fieldsJson(outcome.written, check.plan, wanted.values);
    if (!outcome.ok())
        failWrite(report, c.type, outcome, wanted.values);
    // Called after a failed write as well, with whatever registers did get written.
    addNext(report, session, c, check.plan, outcome.written, wanted.values);
}

} // namespace cli
