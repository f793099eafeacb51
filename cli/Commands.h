// Running a plan: binding the driver library, then each command to its
// family (FieldCommands, BackupCommands, ScanCommands, TargetCommands).
#pragma once

#include "Output.h"
#include "Resolve.h"
#include "Session.h"

#include <functional>
#include <string>

namespace cli {

// One command on one module. progress: percent done, may be empty.
Report runOne(const Plan &plan, const Endpoint &endpoint, const kx::FieldValues &fields,
              const std::function<void(int)> &progress);

// The whole run: binds the driver library, runs the plan, prints; the exit code.
int run(const Plan &plan, Console &console);

} // namespace cli
