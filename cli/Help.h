// The tool's help: the texts around the options' own, and a layout that
// fits them to an 80-column terminal.
#pragma once

#include "Options.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace cli::help {

extern const char kDescription[];
extern const char kFooter[]; // kx4860 --help, after the options
extern const char kCommands[];

// What a command's help says after its arguments.
std::string commandFooter(Command command);

// Descriptions wrapped beside the names' column. `followingGroup` follows
// another group of options; `unbroken` (the settings path) is never cut.
std::shared_ptr<CLI::Formatter> formatter(std::string followingGroup, std::string unbroken);

} // namespace cli::help
