// The tool's run from its arguments as UTF-8, the program's name first:
// the exit code. Each system's main() gives them as it receives them.
#pragma once

#include <string>
#include <vector>

namespace cli {

int toolMain(const std::vector<std::string> &args);

} // namespace cli
