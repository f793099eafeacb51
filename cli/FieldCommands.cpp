/*
 * Turns identify, get, set and restart into calls on the module's registers, and what comes back
 * into a Report of text lines and JSON. Registers go in the order that readOrder and writeOrder
 * give, while the lines of get and set follow kx::kFields. A failure of get or set is added to the
 * same Report, so set can show what was written next to why it stopped.
 */
#include "FieldCommands.h"

#include "Printable.h"
#include "kx4860/Cp1250.h"

#include <algorithm>

namespace cli {

using kx4860::kOk;

void runIdentify(Report &report, const kx::Identification &id)
{
    // The type's eight characters end in blanks that a line need not.
    report.lines.push_back(trimmedRight("type " + kx::printable(kx4860::cp1250::toUtf8(id.typeName))));
    report.lines.push_back(trimmedRight("version " + kx::printable(kx4860::cp1250::toUtf8(id.version))));
    // Built from the id itself, so the trimming of the two lines does not reach the JSON.
    report.json = foundJson(id);
}

void runGet(Report &report, const Session &session, const kx::Connection &c, const kx::FieldValues &fields,
            Tally &tally)
{
    kx::TKonfigurace values;
    const kx::ReadOutcome read = kx::readRegisters(c, kx::readOrder(fields), controlOf(session, tally), values);
    // Leaves before the loop, so a read that broke off prints no field, not even one whose
    // registers had been read.
    if (!read.ok())
        return failRead(report, c.type, read);
    for (const kx::Field field : kx::kFields) {
        if (!fields.contains(field))
            continue;
        report.lines.push_back(std::string(kx::fieldName(field)) + " " + kx::valueText(field, values));
        report.json[std::string(kx::fieldName(field))] = kx::valueJson(field, values);
    }
}

void runSet(Report &report, const Session &session, const kx::Connection &c, const kx::FieldValues &fields,
            Tally &tally)
{
    const std::vector<uint8_t> planned = kx::writeOrder(fields);
    const kx::WriteOutcome outcome = kx::writeRegisters(c, planned, fields.values, controlOf(session, tally));
    const std::vector<uint8_t> &written = outcome.written;
    for (const kx::Field field : kx::kFields) {
        const auto registers = kx::fieldRegisters(field);
        // A field has its line only once all its registers are written: if ip stops after
        // registers 0 and 1, no ip line appears, though `written` holds both.
        if (fields.contains(field) &&
            std::all_of(registers.begin(), registers.end(), [&](uint8_t r) { return contains(written, r); }))
            report.lines.push_back(std::string(kx::fieldName(field)) + " " + kx::valueText(field, fields.values));
    }
    report.json["written"] = fieldsJson(written, planned, fields.values);
    if (!outcome.ok())
        failWrite(report, c.type, outcome, fields.values);
    // Reached after a failed write too, hence both the planned and the written registers.
    addNext(report, session, c, planned, written, fields.values);
}

void runRestart(Report &report, const Session &session, const kx::Connection &c)
{
    session.pause();
    // Asked after the pause, because a stop may come during it.
    if (stopped(report, "before restarting the module"))
        return;
    const uint8_t status = kx::restartModule(c);
    report.lines.push_back("restart sent to the module at " + endpointPlace(session.endpoint()));
    report.json["restart"] = true;
    // A module that restarts may not answer first.
    report.json["answered"] = status == kOk;
    if (status != kOk)
        report.lines.push_back("(no answer to it, as a module may restart before it answers)");
}

} // namespace cli
