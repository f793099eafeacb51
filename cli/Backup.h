// The backup file, as the module link reads and writes it (BackupFile.h):
// the same file from the tool and the windows.
#pragma once

#include "BackupFile.h"
#include "Fields.h"

#include <ctime>
#include <string>

namespace cli {

using kx::Backup;
using kx::backupJson;
using kx::kBackupFormat;
using kx::parseBackup;

// "2026-12-15T10:52:07Z"
std::string utcTime(std::time_t when);

} // namespace cli
