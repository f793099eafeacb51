// A stop from outside (SIGTERM at the end of a session or from a script,
// SIGINT from a terminal, SIGHUP when the terminal goes) closes the program
// as its close box does: open dialogs first, then the main window, which
// saves the settings and closes the connection. A running search or
// restore is stopped at its next step, as its stop button stops it; a
// window busy with the module is closed once its sequence has ended. A
// second signal ends the program at once.
#pragma once

namespace app {

class MainWindow;

// After the QApplication exists; a second main window takes the first's
// place.
void closeOnTermination(MainWindow &form);

} // namespace app
