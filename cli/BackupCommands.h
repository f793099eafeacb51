// The commands on a module's backup: backup and restore, with the module
// link's backup file, comparison and restore.
#pragma once

#include "Outcome.h"
#include "SafeWrite.h"

#include <filesystem>

namespace cli {

// Where a backup of the endpoint goes: the file, or with --targets a file
// named after the module in the folder.
std::filesystem::path backupPath(const Plan &plan, const Endpoint &endpoint);

void runBackup(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
               const kx::Identification &id, kx::SafeWrite *file, const std::filesystem::path &path, Tally &tally);
void runRestore(Report &report, const Plan &plan, const Session &session, const kx::Connection &c,
                const kx::Identification &id, const kx::FieldValues &wanted, Tally &tally);

} // namespace cli
