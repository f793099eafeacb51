// "Obnovit konfiguraci": opens a backup, reads the module, shows what
// differs and, once the user agrees, writes that and nothing else.
#pragma once

#include "Ask.h"
#include "Dekl.h"
#include "Form.h"
#include "Restore.h"

#include <string>
#include <vector>

namespace forms {

extern const Description kRestoreDialog;

class TObnovitKonfiguraci : public Form {
public:
    // The main window's record, never owned; null: the window does nothing.
    TObnovitKonfiguraci(kx::TData *data, Ask *ask);

private:
    void onPressed(ControlId button) override;

    void openBackup();
    void writeDifferences();
    void showDifferences();
    // What the status panel says of a write that failed: the register, and
    // what it holds when it was read back.
    std::string failure(const kx::WriteOutcome &outcome, uint8_t type, const std::vector<std::string> &names) const;
    // No backup open.
    void forget();
    void status(std::string_view text);
    bool connectionOpen() const;
    kx::Connection connection() const;
    // The pause, the progress bar, the stop button.
    kx::Control control();

    kx::TData *data_;
    Ask *ask_;
    bool loaded_ = false;
    kx::Backup backup_;
    kx::Identification module_;
    kx::RestoreCheck check_; // what differs, and the registers left to write
};

} // namespace forms
