// The dialogs the main window's menu opens: which window each command
// brings, made here for every renderer, and how a renderer shows one.
#pragma once

#include "Ask.h"
#include "Dekl.h"
#include "Form.h"

#include <memory>

namespace forms {

enum class Dialog { Connection, AddressAndBaud, Network, FindModules, Restore };

// How the main window's renderer shows a dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A new dialog of the kind on the record (makeDialog), shown modally;
    // returns when it has closed.
    virtual void run(Dialog dialog, kx::TData &data) = 0;
};

// The window of that kind on the main window's record, never owning it;
// `ask` answers what the window asks beyond its controls (a backup to open).
std::unique_ptr<Form> makeDialog(Dialog dialog, kx::TData &data, Ask &ask);

} // namespace forms
