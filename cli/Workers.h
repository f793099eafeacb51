// Parallel jobs, as the module link runs them.
#pragma once

#include "Jobs.h"

namespace cli {

using kx::Job;
using kx::runJobs;

} // namespace cli
