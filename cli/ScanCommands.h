// The scans: every bus address of a range, or one address at every host of
// a range, on the module link's workers; and the broadcast search. Each
// module printed as it answers.
#pragma once

#include "Output.h"
#include "Resolve.h"

namespace cli {

int scanAddresses(const Plan &plan, Console &console);
int scanHosts(const Plan &plan, Console &console);
// Every module of the PC's networks that answers a broadcast of the
// identification; a targets file line each.
int discover(const Plan &plan, Console &console);

} // namespace cli
