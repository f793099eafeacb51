/*
 * Lends the tool the module link's backup time text, unchanged.
 */
#include "Backup.h"

namespace cli {

std::string utcTime(std::time_t when)
{
    return kx::backupTime(when);
}

} // namespace cli
