// What kx4860 reads from users and files: a targets file, a backup, host
// and address ranges, FIELD=VALUE. Any bytes: no crash, a reason for each
// refusal, and what is taken reads back the same.
#include "BackupFile.h"
#include "Printable.h"
#include "Targets.h"

#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    const cli::TargetList list = cli::parseTargets(text);
    check(list.error.empty() || list.targets.empty());
    for (const cli::Target &target : list.targets)
        check(target.host.empty() || cli::checkHost(target.host).empty());

    kx::Backup backup;
    if (kx::parseBackup(text, backup).empty()) {
        // A backup taken writes itself out and reads back the same.
        kx::Backup again;
        check(kx::parseBackup(kx::backupJson(backup).dump(), again).empty());
        check(again.fields == backup.fields && again.typeName == backup.typeName && again.time == backup.time);
    }

    std::string error;
    if (const auto range = cli::parseHostRange(text, error))
        check(range->first <= range->last && range->count() <= cli::kMaxHosts);
    else
        check(!error.empty());
    if (const auto range = cli::parseAddressRange(text, error))
        check(range->first <= range->last && range->first >= 0 && range->last <= 255);

    kx::FieldValues values;
    const std::string refused = cli::parseAssignment(text, values);
    check(refused.empty() != values.empty());

    for (const unsigned char c : kx::printable(text))
        check(c >= 0x20 && c != 0x7F);
    return 0;
}
