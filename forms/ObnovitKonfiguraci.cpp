/*
 * Compares a backup file with the connected module and writes back the registers that differ.
 * Opening a backup parses and checks it, identifies the module and reads the backup's fields into
 * check_, whose differences fill the table and whose plan lists the registers to write. Writing
 * needs that finished comparison, asks the user first, and then shrinks both lists to what is
 * left, so a stopped or failed restore can be continued with the same button. The record's copy of
 * the module's configuration is updated along the way.
 */
#include "ObnovitKonfiguraci.h"

#include "TextFile.h"
#include "Texts.h"

#include "kx4860/Cp1250.h"

#include <algorithm>
#include <array>

namespace forms {

namespace {

constexpr std::array<Column, 3> kColumns = {{
    {"Položka", 150},
    {"V modulu", 170},
    {"V záloze", 170},
}};

constexpr std::array<Control, 10> kControls = {{
    {Kind::Label, "Label1", 24, 20, 80, 0, "Záloha"},
    {Kind::Label, "Label2", 112, 20, 424, 0, ""},
    {Kind::Button, "Button1", 24, 44, 105, 25, "&Otevřít zálohu", 0, false, {}, true},
    {Kind::Button, "Button2", 136, 44, 105, 25, "Zapsat &rozdíly", 1},
    {Kind::Button, "Button3", 248, 44, 75, 25, "&Zastavit", 2, true},
    {Kind::Progress, "ProgressBar1", 336, 48, 200, 17},
    {Kind::Label, "Label3", 24, 84, 512, 0, "Rozdíly mezi modulem a zálohou"},
    {Kind::Table, "ListView1", 24, 100, 512, 196, "", 3, false, kColumns},
    {Kind::Button, "Button4", 461, 308, 75, 25, "Za&vřít", 4},
    {Kind::Panel, "StatusPanel", 0, 0, 250, kStatusBarHeight},
}};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

} // namespace

const Description kRestoreDialog = {"ObnovitKonfiguraci", "Obnovit konfiguraci", 560, 364, true, kControls};

TObnovitKonfiguraci::TObnovitKonfiguraci(kx::TData *data, Ask *ask)
    : Form(kRestoreDialog)
    , data_(data)
    , ask_(ask)
{
    setText(id("StatusPanel"), std::string(text::kNoMessage));
    // Nothing can be written before a comparison; showDifferences enables the button once there is
    // a plan.
    setEnabled(id("Button2"), false);
}

void TObnovitKonfiguraci::status(std::string_view text)
{
    showNow(id("StatusPanel"), std::string(text));
}

bool TObnovitKonfiguraci::connectionOpen() const
{
    // Both the flag and a handle other than 0 are required.
    return data_ && data_->connected && data_->driverHandle != 0;
}

kx::Connection TObnovitKonfiguraci::connection() const
{
    // Built from the record at each call and without a null check, so call it only after
    // connectionOpen() has returned true.
    return {data_->interfaceType, data_->driverHandle, data_->moduleAddress};
}

// The callbacks hold this window's pointer, so the returned object must not outlive the window.
kx::Control TObnovitKonfiguraci::control()
{
    kx::Control control;
    control.pause = [this] { pause(); };
    control.progress = [this](size_t done, size_t total) { showProgress(id("ProgressBar1"), int(done), int(total)); };
    control.cancelled = [this] { return stopRequested(); };
    return control;
}

void TObnovitKonfiguraci::onPressed(ControlId button)
{
    if (!data_)
        return;
    // Button3, the stop button, has no branch here: a running read or write asks stopRequested()
    // through control() instead.
    if (button == id("Button1"))
        openBackup();
    else if (button == id("Button2"))
        writeDifferences();
    else if (button == id("Button4"))
        close();
}

// Draws the table from check_ and backup_, so both must be up to date before the call. The write
// button follows the plan of registers, not the number of rows.
void TObnovitKonfiguraci::showDifferences()
{
    std::vector<std::vector<std::string>> rows;
    for (const kx::Difference &difference : check_.differences)
        rows.push_back({std::string(text::fieldCaption(difference.field)),
                        text::valueCaption(difference.field, check_.module),
                        text::valueCaption(difference.field, backup_.fields.values)});
    setRows(id("ListView1"), std::move(rows), -1);
    setEnabled(id("Button2"), !check_.plan.empty());
}

void TObnovitKonfiguraci::forget()
{
    loaded_ = false;
    // Emptied before showDifferences, which then clears the table and disables the write button.
    // The old backup_ stays in memory, but loaded_ keeps it from being written.
    check_ = {};
    setText(id("Label2"), "");
    showDifferences();
}

// The backup, then what the module holds of its fields: what differs.
void TObnovitKonfiguraci::openBackup()
{
    if (!connectionOpen())
        return status(text::kNotConnected);
    const auto path = ask_ ? ask_->fileToOpen(text::kOpenBackup, text::kBackupFile) : std::nullopt;
    // Leaving the file dialog without a choice returns before forget(), so the comparison already
    // shown stays usable.
    if (!path)
        return;
    forget();
    const auto bytes = kx::readTextFile(kx::pathFromUtf8(*path), kx::kChosenFileLimit).text;
    if (!bytes)
        return status(text::kCannotOpen);
    // Parsed into a local, which replaces backup_ only after the file, the module's identification
    // and the comparison have all succeeded.
    kx::Backup backup;
    std::optional<kx::Field> refused;
    // An empty result means the file was parsed. When one field is to blame, refused names it and
    // the message does too; otherwise the whole file is called unreadable.
    if (!kx::parseBackup(*bytes, backup, &refused).empty())
        return status(refused ? text::unrestorableValue(*refused, "") : std::string(text::kUnreadableBackup));
    // A restore writes none of a backup's values when set would refuse one.
    if (const auto unwritable = kx::firstUnwritable(backup.fields))
        return status(
            text::unrestorableValue(unwritable->field, text::valueCaption(unwritable->field, backup.fields.values)));

    {
        const Sequence sequence(*this);
        status(text::kComparing);
        showProgress(id("ProgressBar1"), 0, 1);
        const kx::Connection on = connection();
        // Kept in a member because writeDifferences later compares this type with the backup's.
        module_ = kx::identify(on);
        if (!module_.ok())
            return status(" " + kx::errorText(on.type, module_.status));
        check_ = kx::checkRestore(on, backup.fields, control());
        // What was read is what the next dialog starts from.
        kx::keepRead(kx::readOrder(backup.fields), check_.read, check_.module, data_->module);
        // Tested only after keepRead has run, so the outcome of a read that was cut short passes
        // through it as well.
        if (!check_.read.ok()) {
            // Copied first, because the next line clears the check that holds it. With the plan
            // empty and loaded_ still false, nothing can be written after a failed comparison.
            const kx::ReadOutcome read = check_.read;
            check_ = {};
            return status(read.cancelled() ? std::string(text::kStopped) : " " + kx::errorText(on.type, read.code));
        }
    }
    // After the sequence, which gives each button back the state it had.
    backup_ = std::move(backup);
    loaded_ = true;
    setText(id("Label2"), text::backupCaption(backup_.typeName, backup_.version, backup_.time));
    showDifferences();
    status(check_.differences.empty() ? text::kNoDifference : text::differences(int(check_.differences.size())));
}

// The register that failed and, when it was read back, what it holds; the
// table shows its field's value.
std::string TObnovitKonfiguraci::failure(const kx::WriteOutcome &outcome, uint8_t type,
                                         const std::vector<std::string> &names) const
{
    // Read without a test, so the outcome must have stopped at a register; the caller comes here
    // only after ruling out success and cancellation.
    const uint8_t r = *outcome.stoppedAt;
    // Only a failed read-back has a value to set beside the wanted one; other failures are
    // described by their error code.
    if (outcome.failure.failed != kx::SequenceResult::Failed::ReadBack)
        return text::restoreFailed(kx::errorText(type, outcome.failure.code), r, "", names);
    return text::restoreFailed(kx::kWriteMismatch, r,
                               text::readBackText(kx::registerByte(backup_.fields.values, r), outcome.failure.readBack),
                               names);
}

// Another type's backup only when the user says so twice; then the
// differences alone, after the user agrees.
void TObnovitKonfiguraci::writeDifferences()
{
    // The button acts only on a finished comparison with something left to write, over a
    // connection that is still open and with someone to ask.
    if (!loaded_ || check_.plan.empty() || !connectionOpen() || !ask_)
        return;
    if (!kx::sameType(module_, backup_)) {
        // The module's type name is in code page 1250 and is converted for the question; the
        // backup's is passed as it is.
        const std::string question =
            text::otherTypeQuestion(backup_.typeName, kx4860::cp1250::toUtf8(module_.typeName));
        if (!ask_->yesNo(text::kRestoreTitle, question) || !ask_->yesNo(text::kRestoreTitle, text::kOtherTypeAgain))
            return status(text::kOtherType);
    }
    if (!ask_->yesNo(text::kRestoreTitle, text::writeQuestion(int(check_.differences.size()))))
        return;

    const kx::Connection on = connection();
    kx::WriteOutcome outcome;
    {
        // The inner block ends the sequence before showDifferences sets the write button, because
        // the end of a sequence puts back the earlier button states.
        const Sequence sequence(*this);
        status(text::kRestoring);
        outcome = kx::restore(on, check_, backup_.fields, control());
    }
    // What the module holds now: in the record for the next dialog, and in
    // the table beside what is left to write.
    kx::keepWritten(outcome, backup_.fields.values, data_->module);
    kx::keepWritten(outcome, backup_.fields.values, check_.module);
    std::vector<std::string> names;
    std::vector<kx::Difference> left;
    // Each difference is a copy that can be changed and moved away, while the original list stays
    // whole until the loop is done.
    for (kx::Difference difference : check_.differences) {
        // A field can cover several registers. If the restore stopped after some of them, the
        // result is Part and the field is named as partly written.
        const kx::FieldWrite written = kx::fieldWritten(difference.field, check_.plan, outcome.written);
        if (written != kx::FieldWrite::None)
            names.push_back(std::string(text::fieldCaption(difference.field)) +
                            (written == kx::FieldWrite::Part ? std::string(text::kPartly) : ""));
        difference.module = kx::valueText(difference.field, check_.module);
        // Compared again as text after the write, so a partly written field stays in the table as
        // long as its value still differs.
        if (difference.module != difference.wanted)
            left.push_back(std::move(difference));
    }
    // What is written is no longer to write: the plan keeps the rest.
    std::vector<uint8_t> plan;
    for (const uint8_t registerIndex : check_.plan) {
        // With a plan of 10, 11, 12 and registers 10 and 11 written, only 12 is kept for the next
        // press.
        if (std::find(outcome.written.begin(), outcome.written.end(), registerIndex) == outcome.written.end())
            plan.push_back(registerIndex);
    }
    // Replaced only now, because fieldWritten above needs the complete plan to tell a whole field
    // from a part.
    check_.differences = std::move(left);
    check_.plan = std::move(plan);
    showDifferences();
    if (outcome.ok())
        status(text::restored(names));
    else if (outcome.cancelled())
        status(text::restoreStopped(names));
    else
        status(failure(outcome, on.type, names));
}

} // namespace forms
