// A command against every module of a targets file, on workers over the
// LAN; each module's report in the file's order.
#pragma once

#include "Output.h"
#include "Resolve.h"

namespace cli {

int runTargets(const Plan &plan, Console &console);

} // namespace cli
