// A command against every module of a targets file, on workers over the
// LAN; each module's report in the file's order.
#pragma once

#include "Options.h"
#include "Output.h"

namespace cli {

int runTargets(const Plan &plan, Console &console);

} // namespace cli
