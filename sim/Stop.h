// Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console's
// closing) end the server's run, so that the program ends as it should.
#pragma once

#include "Server.h"

namespace sim {

// For the rest of the process; `server` must outlive it or be the last.
void stopOnSignals(const Server &server);

} // namespace sim
