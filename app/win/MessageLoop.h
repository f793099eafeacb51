// The program's message loops: one message dispatched as the windows'
// keyboard needs it, the pending ones during a pause, a modal dialog's own
// loop, and the one catch where a fault of the program meets Windows.
#pragma once

#include "Form.h"

#include <windows.h>

namespace app::win {

// One message of a loop of the program: Enter on a focused button presses
// it (there is no default button, so Enter elsewhere presses nothing), the
// windows' keyboard (Tab, Esc, access keys) goes through IsDialogMessage,
// everything else is dispatched.
void dispatch(MSG &message);
// Dispatches the waiting messages. False when a WM_QUIT came: it is posted
// again, for the outermost loop.
bool processPending();
// The one catch where events enter from Windows (the window procedure): a
// fault of the program itself (an exception out of the form layer) must not
// unwind through the system's code. It is reported in a message box, and
// the program goes on with the next message.
void reportFault(const char *what);
// Runs the form as a modal dialog of `owner`: the owner disabled, a loop of
// its own until the dialog closes, which destroys it.
void runModal(forms::Form &form, HWND owner);

} // namespace app::win
