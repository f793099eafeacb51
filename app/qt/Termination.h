// A stop from outside (SIGTERM at the end of a session or from a script,
// SIGINT from a terminal, SIGHUP when the terminal goes) closes the program
// as its close box does: open dialogs first, then the main window, which
// saves the settings and closes the connection. A dialog busy with the
// module is closed once its sequence has ended. A second signal ends the
// program at once.
#pragma once

namespace app {

class MainWindow;

// Once per process, after the QApplication exists.
void closeOnTermination(MainWindow &form);

} // namespace app
