// What the command line comes to with the settings file, the targets file
// and a backup (resolve): every value checked, before anything is sent.
#pragma once

#include "BackupFile.h"
#include "Dekl.h"
#include "Fields.h"
#include "Options.h"
#include "Targets.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// One module and how it is reached.
struct Endpoint {
    uint8_t type = 0; // 0 com .. 5 lan
    std::string host; // lan, kx
    int port = kx4860::initial::kUdpPort;
    int timeout = kx::kDefaultUdpTimeout; // ms
    int comPort = kx::kDefaultComPort;
    uint16_t isaBase = kx::kDefaultIsaBase;
    uint8_t address = 0;
    uint8_t baudIndex = kx4860::kDefaultBaudIndex;
    bool operator==(const Endpoint &) const = default;
};

// The interface names of the command line, by type: com isa pci usb kx lan.
std::string_view interfaceName(uint8_t type);
bool usesUdp(uint8_t type);
// HOST:PORT/ADDRESS for lan and kx, /ADDRESS for the others: as a targets
// file line names it.
std::string endpointLabel(const Endpoint &endpoint);
// The options that reach the module as `endpoint` does.
std::string endpointOptions(const Endpoint &endpoint);

struct TargetJob {
    Endpoint endpoint;
    kx::FieldValues fields; // set: what to write; restore: the backup's with the line's over it
    int line = 0;
    bool ownAddress = false; // the line names the module's address
};

// Everything a run needs, checked.
struct Plan {
    Command command = Command::Identify;
    Endpoint connection;
    int pauseMs = 1;
    int jobs = 32;
    bool json = false;
    kx::FieldValues fields; // get: which; set: the values; restore: the backup's with overrides
    std::string file;       // backup: the file, "-" or (with targets) the folder; restore: the backup
    bool dryRun = false;    // restore
    bool force = false;     // restore
    kx::Backup backup;      // restore
    kx::FieldValues typed;  // restore: the values typed after the backup's name
    AddressRange addresses; // scan-addresses, discover
    HostRange hosts;
    std::optional<uint32_t> via; // discover: only the interface holding it
    bool withTargets = false;
    std::vector<TargetJob> targets;
    std::string trace; // --trace: the file every transaction goes to, empty for none
};

struct Resolution {
    std::optional<Plan> plan;
    int exitCode = kExitOk;
    std::string error;              // without the program's name
    std::string kind;               // of the error: "usage", "settings" or "file"
    bool ofCommand = false;         // the error is in the command's own arguments
    std::vector<std::string> notes; // for standard error, with a plan
};

// With the settings file: --settings, or `defaultSettings` (the one beside
// the program) when it exists. Nothing is written.
Resolution resolve(const Arguments &arguments, const std::filesystem::path &defaultSettings);

// How many workers run at once: --jobs over the LAN interface, one
// transaction at a time through an outside driver library.
int effectiveJobs(const Plan &plan, size_t work);

} // namespace cli
