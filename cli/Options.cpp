#include "Options.h"

#include "InitBlock.h"
#include "InterfaceType.h"
#include "Qxxx860.h"
#include "SafeWrite.h"
#include "Text.h"
#include "kx4860/BaudRates.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <sstream>

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 6> kInterfaceNames = {"com", "isa", "pci", "usb", "kx", "lan"};
constexpr int kMaxJobs = 256;
constexpr int kMaxPause = 10000;
constexpr int kMaxTimeout = 65535; // ms

const char kDescription[] = "kx4860: the KX-4860 module from the command line, through the same driver\n"
                            "libraries as W_KX4860.";

const char kFooter[] =
    R"(Interfaces, and the driver library each loads (from the program's folder, else
the system's library path):
  com  a COM port (QCOM860)
  isa  the ISA card PCI-860 (QPCI860)
  pci  the PCI card PCI-4860 (QPCI4860)
  usb  the USB converter USB-4860 (QUSB4860)
  kx   the LAN converter KX-4860 (QKX4860)
  lan  this PC's LAN interface, UDP datagrams to the module (QLAN)

Fields (get, set, restore, targets lines):
  address      module address 0-255               (register 63)
  baud         600 1200 2400 4800 9600 19200 38400 57600 115200 (register 62)
  ip           module IP address A.B.C.D          (registers 0-3)
  mask         subnet mask A.B.C.D                (registers 4-7)
  gateway      gateway A.B.C.D                    (registers 8-11)
  udp-port     module UDP port 1-65535            (registers 32, 33)
  udp-timeout  module UDP time-out 1-255 s        (register 48)
  A new ip, udp-port, address or baud takes effect when the module restarts.
  Numbers, here and in the options, are decimal: no sign, no leading zero.

Targets file (--targets FILE, "-" for standard input): one module a line,
  HOST[:PORT][/ADDRESS] [FIELD=VALUE ...]
  A part left out comes from the connection options; "/5" is address 5 on
  the connection's host. '#' starts a comment. The fields of a line override
  those of set's command line and of restore's backup for that module; the
  other commands pass them over. The output of scan-hosts is a targets file.

Exit codes:
  0  success
  1  a module or exchange failure (with --targets: any target failed; a
     scan: nothing answered); the driver's text and code on standard error
  2  a usage error or an invalid value: nothing was sent; or a backup of
     another module type, refused without --force: nothing was written
  3  a settings or file error, or standard output could not be written
  130, 143, 129  stopped by SIGINT (Ctrl+C), SIGTERM or SIGHUP: the register
     being written was read back, nothing further was written or asked,
     and what was written is said

Examples:
  kx4860 identify
  kx4860 --interface lan --host 10.0.0.7 -a 1 get ip udp-port
  kx4860 set ip=10.0.0.8 udp-port=5001
  kx4860 backup before.json
  kx4860 --targets modules.txt restore before.json
  kx4860 --interface lan --host 10.0.0.7 --timeout 50 scan-addresses
  kx4860 --interface lan scan-hosts 10.0.0.0/24

Run "kx4860 COMMAND --help" for a command's arguments.)";

const char kCommandFooter[] = "Connection and output options (--settings, --interface, --host, --port,\n"
                              "--timeout, --com-port, --isa-base, --address, --baud, --pause, --json, --jobs,\n"
                              "--targets, --trace) may stand before or after the command: see kx4860 --help.";

const char kCommands[] = "identify, get, set, restart, backup, restore, scan-addresses, scan-hosts";

std::string_view commandName(Command command)
{
    constexpr std::array<std::string_view, 8> names = {
        "identify", "get", "set", "restart", "backup", "restore", "scan-addresses", "scan-hosts"};
    return names[size_t(command)];
}

// What a command lacks when its argument is missing; empty for one that
// needs none.
std::string missingArgument(std::string_view command)
{
    if (command == "backup")
        return "backup: name the file, or - for standard output";
    if (command == "restore")
        return "restore: name the backup file, or - for standard input";
    if (command == "scan-hosts")
        return "scan-hosts: name the hosts, as 10.0.0.0/24, 10.0.0.1-10.0.0.9 or 10.0.0.7";
    return {};
}

// "--port: "70000" is not a number 0-65535"
std::string rangeError(std::string_view option, std::string_view text, int low, int high)
{
    return std::string(option) + ": " + inQuotes(text) + " is not a number " + std::to_string(low) + "-" +
           std::to_string(high);
}

std::optional<uint8_t> interfaceFromText(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (size_t type = 0; type < kInterfaceNames.size(); ++type) {
        if (lower == kInterfaceNames[type] || lower == std::to_string(type))
            return uint8_t(type);
    }
    return std::nullopt;
}

// Hexadecimal: 300h, 0x300, $300 or 300; at most three digits.
std::optional<uint16_t> isaBaseFromText(std::string_view text)
{
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        text.remove_suffix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    else if (text.starts_with("$"))
        text.remove_prefix(1);
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
        return std::nullopt;
    return uint16_t(std::stoi(std::string(text), nullptr, 16));
}

std::string hex3(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03Xh", unsigned(value));
    return text;
}

struct Failure {
    int code;
    std::string text;
    // What a script tells apart: "usage", "settings" or "file"; empty for
    // what the code says (2 usage, 3 file).
    std::string kind = {};
};

Resolution failed(const Failure &failure, bool ofCommand = false)
{
    Resolution resolution;
    resolution.exitCode = failure.code;
    resolution.error = failure.text;
    resolution.kind = !failure.kind.empty() ? failure.kind : failure.code == kExitUsage ? "usage" : "file";
    resolution.ofCommand = ofCommand && failure.code == kExitUsage;
    return resolution;
}

Failure settingsFailure(std::string text)
{
    return {kExitFile, std::move(text), "settings"};
}

std::string shownPath(const fs::path &path)
{
    return quotedPath(utf8Path(path));
}

std::string shownPath(const std::string &name)
{
    return quotedPath(name);
}

// The whole file as UTF-8 text (kx::readTextFile), or the reason it cannot
// be read.
std::optional<std::string> readFile(const std::string &name, std::string &error)
{
    const std::string broken = " is UTF-16 that breaks off inside a character";
    if (name == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        auto decoded = textOfFile(text.str());
        if (!decoded)
            error = "(standard input)" + broken;
        return decoded;
    }
    kx::TextRead read = kx::readTextFile(pathFromUtf8(name));
    switch (read.fault) {
    case kx::TextFault::None:
        break;
    case kx::TextFault::Missing:
        error = shownPath(name) + ": no such file";
        break;
    case kx::TextFault::Folder:
        error = shownPath(name) + " is a folder, not a file";
        break;
    case kx::TextFault::BrokenUtf16:
        error = shownPath(name) + broken;
        break;
    case kx::TextFault::Unreadable:
    case kx::TextFault::TooLarge:
        error = shownPath(name) + " cannot be read";
        break;
    }
    return std::move(read.text);
}

// The settings file into `data`. The interface stays at 255 when the file
// names none the program knows. `present`: there was a file to read.
std::optional<Failure> loadSettings(const Arguments &a, const fs::path &defaultSettings, kx::TData &data, bool &named,
                                    fs::path &used, bool &present)
{
    const bool given = a.settings.has_value();
    used = given ? pathFromUtf8(*a.settings) : defaultSettings;
    std::error_code code;
    named = false;
    present = fs::exists(used, code);
    if (!present) {
        if (given)
            return settingsFailure("settings file " + shownPath(used) + ": no such file");
        if (!a.interface)
            return settingsFailure("no settings file " + shownPath(used) +
                                   "; name the interface with --interface (and its parameters) or a settings file "
                                   "with --settings");
        return std::nullopt;
    }
    if (fs::is_directory(used, code))
        return settingsFailure("settings file " + shownPath(used) + " is a folder");
    const auto mark = kx::byteOrderMarkOfFile(used);
    if (!mark)
        return settingsFailure("settings file " + shownPath(used) + " cannot be read");
    // W_KX4860 reads Windows-1250 and UTF-8 alone; a file saved as
    // "Unicode" would read as no settings at all.
    if (mark->starts_with("UTF-16"))
        return settingsFailure("settings file " + shownPath(used) + " is saved in " + std::string(*mark) +
                               " (\"Unicode\"); W_KX4860 reads it in Windows-1250 or UTF-8 only: save it in one of "
                               "those");
    data.interfaceType = 255;
    named = kx::LoadSettings(&data, used);
    if (!named) {
        data.interfaceType = 0;
        if (!a.interface)
            return settingsFailure("settings file " + shownPath(used) +
                                   " names no interface ([Připojení] Rozhraní); name it with --interface");
    } else if (data.interfaceType == 255 && !a.interface) {
        return settingsFailure("settings file " + shownPath(used) +
                               ": [Připojení] Rozhraní names no known interface; name it with --interface");
    }
    if (data.interfaceType == 255)
        data.interfaceType = 0;
    return std::nullopt;
}

std::string addressNote(int address)
{
    return "no settings file: module address " + std::to_string(address) + " (-a names another)";
}

// The connection from the settings and the options; a note for standard
// error where the tool chose what nobody gave.
std::optional<Failure> connectionFrom(const Arguments &a, const fs::path &defaultSettings, Endpoint &endpoint,
                                      std::vector<std::string> &notes)
{
    // Values typed on the command line first: a typo is a usage error
    // whatever the settings file holds.
    std::optional<uint8_t> type;
    if (a.interface && !(type = interfaceFromText(*a.interface)))
        return Failure{kExitUsage,
                       "--interface: " + inQuotes(*a.interface) + " is none of com, isa, pci, usb, kx, lan"};
    struct Number {
        const Arguments::Given &text;
        const char *option;
        int low;
        int high;
        std::optional<int> value;
    };
    Number numbers[] = {{a.port, "--port", 1, kMaxUdpPort, {}},
                        {a.timeout, "--timeout", 0, kMaxTimeout, {}},
                        {a.comPort, "--com-port", kx::kComPortLow, kx::kComPortHigh, {}},
                        {a.address, "--address", kx::ruleOf(Field::Address).low, kx::ruleOf(Field::Address).high, {}},
                        {a.pause, "--pause", 0, kMaxPause, {}},
                        {a.jobs, "--jobs", 1, kMaxJobs, {}}};
    for (Number &n : numbers) {
        if (!n.text)
            continue;
        n.value = decimalIn(*n.text, n.low, n.high);
        if (!n.value)
            return Failure{kExitUsage, rangeError(n.option, *n.text, n.low, n.high)};
    }
    std::optional<uint8_t> baudIndex;
    if (a.baud) {
        const auto rate = decimalIn(*a.baud, 0, kx4860::kBaudRates.back());
        if (!rate || !kx4860::isBaudRate(*rate))
            return Failure{kExitUsage, "--baud: " + inQuotes(*a.baud) +
                                           " is not one of 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"};
        baudIndex = kx::BaudToIndex(*rate);
    }
    std::optional<uint16_t> isaBase;
    if (a.isaBase && !(isaBase = isaBaseFromText(*a.isaBase)))
        return Failure{kExitUsage,
                       "--isa-base: " + inQuotes(*a.isaBase) + " is not a hexadecimal base 0h-FFFh, as 300h"};
    if (a.host) {
        if (std::string error = checkHost(*a.host); !error.empty())
            return Failure{kExitUsage, "--host: " + error};
    }

    kx::TData data;
    bool named = false;
    bool present = false;
    fs::path used;
    if (auto failure = loadSettings(a, defaultSettings, data, named, used, present))
        return failure;
    endpoint.type = type.value_or(data.interfaceType);
    const std::string source = type ? std::string("from --interface") : "from " + shownPath(used);
    const std::string typeName(interfaceName(endpoint.type));
    const auto appliesTo = [&](const Arguments::Given &text, const char *option, bool applies, const char *which) {
        return text && !applies ? std::optional<Failure>(Failure{
                                      kExitUsage, std::string(option) + " applies to " + which +
                                                      " only, and the interface is " + typeName + " (" + source + ")"})
                                : std::nullopt;
    };
    const bool udp = usesUdp(endpoint.type);
    for (const auto &check : {appliesTo(a.host, "--host", udp, "the lan and kx interfaces"),
                              appliesTo(a.port, "--port", udp, "the lan and kx interfaces"),
                              appliesTo(a.timeout, "--timeout", udp, "the lan and kx interfaces"),
                              appliesTo(a.comPort, "--com-port", endpoint.type == kx::kComPort, "the com interface"),
                              appliesTo(a.isaBase, "--isa-base", endpoint.type == kx::kIsaCard, "the isa interface")}) {
        if (check)
            return check;
    }

    // Without a settings file the record's defaults would stand in: a host
    // on somebody's network, and a bus address nobody gave.
    if (!present) {
        const bool namesHosts = a.command == Command::ScanHosts || a.targets;
        if (udp && !a.host && !namesHosts)
            return Failure{kExitUsage,
                           "no settings file " + shownPath(used) + " gives the module's host: name it with --host"};
        if (!a.address && a.command != Command::ScanAddresses)
            notes.push_back(addressNote(data.moduleAddress));
    }

    // What the settings give, checked as the connection dialog checks it.
    const std::string settingsProblem = "settings file " + shownPath(used) + ": ";
    if (named && !baudIndex && !kx4860::isBaudRate(data.baudRate))
        return settingsFailure(settingsProblem + "Rychlost " + std::to_string(data.baudRate) + " is no baud rate");
    endpoint.baudIndex = baudIndex.value_or(kx::BaudToIndex(int32_t(data.baudRate)));
    endpoint.address = uint8_t(numbers[3].value.value_or(data.moduleAddress));
    endpoint.comPort = numbers[2].value.value_or(data.comPort);
    endpoint.isaBase = isaBase.value_or(data.isaBase);
    if (udp) {
        const kx::UdpParameters &settings = kx::udpParameters(data, endpoint.type);
        const std::string section = "[" + std::string(kx::kInterfaceTypes[endpoint.type].section) + "] ";
        endpoint.host = a.host.value_or(settings.ip);
        if (!a.host) {
            if (std::string error = checkHost(endpoint.host); !error.empty())
                return settingsFailure(settingsProblem + section + "IP adresa: " + error);
        }
        // Port 0 reaches nothing; --port gives another.
        if (!numbers[0].value && (settings.port < 1 || settings.port > kMaxUdpPort))
            return settingsFailure(settingsProblem + section + "UDP port " + std::to_string(settings.port) +
                                   " is not a number 1-65535");
        if (!numbers[1].value && (settings.timeout < 0 || settings.timeout > kMaxTimeout))
            return settingsFailure(settingsProblem + section + "UDP timeout " + std::to_string(settings.timeout) +
                                   " is not a number 0-65535");
        endpoint.port = numbers[0].value.value_or(settings.port);
        endpoint.timeout = numbers[1].value.value_or(settings.timeout);
    }
    return std::nullopt;
}

// Writes that would leave two modules with one IP address, or two modules
// of one line (a host and port, or the bus of the other interfaces) at one
// bus address: refused before anything is sent.
std::optional<Failure> clashes(const Plan &plan, const std::string &where)
{
    std::map<std::string, int> ips;
    std::map<std::string, int> addresses;
    for (const TargetJob &job : plan.targets) {
        const auto clash = [&](std::map<std::string, int> &seen, const std::string &key, const std::string &what,
                               const std::string &remedy) -> std::optional<Failure> {
            const auto [it, fresh] = seen.emplace(key, job.line);
            if (fresh)
                return std::nullopt;
            return Failure{kExitUsage, where + ", lines " + std::to_string(it->second) + " and " +
                                           std::to_string(job.line) + " would leave two modules " + what + "; " +
                                           remedy};
        };
        if (job.fields.contains(Field::Ip)) {
            const std::string ip = valueText(Field::Ip, job.fields.values);
            if (auto failure = clash(ips, ip, "with the ip " + ip, "give each line its own ip="))
                return failure;
        }
        const int address = job.fields.contains(Field::Address) ? job.fields.values.address : job.endpoint.address;
        const std::string line = usesUdp(job.endpoint.type)
                                     ? "at " + job.endpoint.host + ":" + std::to_string(job.endpoint.port)
                                     : "on the " + std::string(interfaceName(job.endpoint.type)) + " line";
        if (auto failure =
                clash(addresses, line + "/" + std::to_string(address),
                      "at address " + std::to_string(address) + " " + line, "give each line its own address="))
            return failure;
    }
    return std::nullopt;
}

// Restore writes only what set takes, whatever a backup may hold; --force
// does not change that.
std::optional<Failure> unwritable(const FieldValues &fields, const std::string &where)
{
    const auto refusal = kx::firstUnwritable(fields);
    if (!refusal)
        return std::nullopt;
    return Failure{kExitFile, where + refusal->text + " (" + std::string(fieldName(refusal->field)) +
                                  "=VALUE after the file replaces it); nothing was sent"};
}

std::optional<Failure> targetsFrom(const Arguments &a, Plan &plan)
{
    std::string error;
    const auto text = readFile(*a.targets, error);
    if (!text)
        return Failure{kExitFile, "targets file " + error};
    const TargetList list = parseTargets(*text);
    const std::string where =
        "targets file " + (a.targets == "-" ? std::string("(standard input)") : shownPath(*a.targets));
    if (!list.error.empty())
        return Failure{kExitUsage, where + ", " + list.error};
    if (list.targets.empty())
        return Failure{kExitUsage, where + " names no module"};
    const bool takesFields = plan.command == Command::Set || plan.command == Command::Restore;
    std::set<std::string> seen;
    for (const Target &target : list.targets) {
        const std::string line = where + ", line " + std::to_string(target.line) + ": ";
        TargetJob job;
        job.line = target.line;
        job.endpoint = plan.connection;
        if ((!target.host.empty() || target.port) && !usesUdp(plan.connection.type))
            return Failure{kExitUsage, line + "the " + std::string(interfaceName(plan.connection.type)) +
                                           " interface takes no host or port; write /ADDRESS"};
        if (!target.host.empty())
            job.endpoint.host = target.host;
        if (target.port)
            job.endpoint.port = *target.port;
        if (target.address)
            job.endpoint.address = uint8_t(*target.address);
        job.ownAddress = target.address.has_value();
        // Other commands leave a line's fields alone, so that the file that
        // commissioned the modules also serves to read them.
        job.fields = plan.fields;
        if (takesFields) {
            // One backup for many modules: each keeps its own bus address
            // unless an address is typed for it.
            if (plan.command == Command::Restore && job.fields.contains(Field::Address) &&
                !plan.typed.contains(Field::Address)) {
                kx::TKonfigurace own = job.fields.values;
                own.address = job.endpoint.address;
                job.fields.take(Field::Address, own);
            }
            job.fields.merge(target.fields);
            if (plan.command == Command::Restore) {
                if (auto failure = unwritable(job.fields, line + "the backup cannot be written as it is: "))
                    return failure;
            }
        }
        if (plan.command == Command::Set && job.fields.empty())
            return Failure{kExitUsage, line + "nothing to set: give FIELD=VALUE on the line or after set"};
        const std::string label = endpointLabel(job.endpoint);
        if (!seen.insert(label).second)
            return Failure{kExitUsage, line + "module " + label + " is named twice"};
        plan.targets.push_back(std::move(job));
    }
    plan.withTargets = true;
    if (takesFields)
        return clashes(plan, where);
    return std::nullopt;
}

std::optional<Failure> commandFrom(const Arguments &a, Plan &plan)
{
    switch (plan.command) {
    case Command::Get:
        for (const std::string &word : a.words) {
            const auto field = fieldNamed(word);
            if (!field)
                return Failure{kExitUsage, "get: " + inQuotes(word) + " is no field (fields: " + fieldNames() + ")"};
            plan.fields.has[size_t(*field)] = true;
        }
        if (plan.fields.empty())
            plan.fields.has.fill(true);
        break;
    case Command::Set:
        for (const std::string &word : a.words) {
            if (std::string error = parseAssignment(word, plan.fields); !error.empty())
                return Failure{kExitUsage, "set: " + error};
        }
        if (plan.fields.empty() && !a.targets)
            return Failure{kExitUsage, "set: nothing to set; give FIELD=VALUE (fields: " + fieldNames() + ")"};
        break;
    case Command::Backup:
        if (a.file.empty())
            return Failure{kExitUsage, missingArgument("backup")};
        if (a.targets && a.file == "-")
            return Failure{kExitUsage, "backup with --targets: name a folder for the files, not -"};
        if (a.file != "-" && !a.targets) {
            if (std::string problem = kx::SafeWrite::problem(pathFromUtf8(a.file)); !problem.empty())
                return Failure{kExitFile, "backup: " + problem};
        }
        if (a.targets) {
            std::error_code code;
            const fs::path folder = pathFromUtf8(a.file);
            if (fs::exists(folder, code) && !fs::is_directory(folder, code))
                return Failure{kExitFile, "backup with --targets: " + shownPath(a.file) + " is a file, not a folder"};
        }
        plan.file = a.file;
        break;
    case Command::Restore: {
        if (a.file.empty())
            return Failure{kExitUsage, missingArgument("restore")};
        if (a.file == "-" && a.targets == "-")
            return Failure{kExitUsage, "restore: the backup and the targets cannot both come from standard input"};
        // What was typed first, then the file.
        FieldValues overrides;
        for (const std::string &word : a.words) {
            if (std::string problem = parseAssignment(word, overrides); !problem.empty())
                return Failure{kExitUsage, "restore: " + problem};
        }
        std::string error;
        const auto text = readFile(a.file, error);
        if (!text)
            return Failure{kExitFile, "restore: backup " + error};
        if (std::string problem = parseBackup(*text, plan.backup); !problem.empty())
            return Failure{kExitFile, "restore: " + shownPath(a.file) + " is no usable backup: " + problem};
        plan.fields = plan.backup.fields;
        plan.fields.merge(overrides);
        // With --targets each module's own values are checked.
        if (!a.targets) {
            if (auto failure =
                    unwritable(plan.fields, "restore: " + shownPath(a.file) + " cannot be written as it is: "))
                return failure;
        }
        plan.typed = overrides;
        plan.file = a.file;
        plan.dryRun = a.dryRun;
        plan.force = a.force;
        break;
    }
    case Command::ScanAddresses: {
        std::string error;
        if (!a.range.empty()) {
            const auto range = parseAddressRange(a.range, error);
            if (!range)
                return Failure{kExitUsage, "scan-addresses: " + error};
            plan.addresses = *range;
        }
        break;
    }
    case Command::ScanHosts: {
        if (plan.connection.type != kx::kPcLan)
            return Failure{kExitUsage, "scan-hosts works over the lan interface only, and the interface is " +
                                           std::string(interfaceName(plan.connection.type))};
        if (a.range.empty())
            return Failure{kExitUsage, missingArgument("scan-hosts")};
        std::string error;
        const auto range = parseHostRange(a.range, error);
        if (!range)
            return Failure{kExitUsage, "scan-hosts: " + error};
        plan.hosts = *range;
        break;
    }
    case Command::Identify:
    case Command::Restart:
        break;
    }
    const bool scan = plan.command == Command::ScanAddresses || plan.command == Command::ScanHosts;
    if (scan && a.targets)
        return Failure{kExitUsage, "the scans take no --targets"};
    return std::nullopt;
}

// The help fits an 80-column terminal. CLI11 opens every group of options
// with a blank line and ends every group but the last with another: the
// group that follows another one gets one; and it wraps no description:
// each is wrapped beside the names' column here.
class HelpFormatter : public CLI::Formatter {
public:
    static constexpr size_t kWidth = 79;
    static constexpr size_t kNames = 24;

    explicit HelpFormatter(std::string followingGroup)
        : followingGroup_(std::move(followingGroup))
    {
        column_width(kNames);
    }
    std::string make_group(std::string group, bool isPositional, std::vector<const CLI::Option *> opts) const override
    {
        const bool following = group == followingGroup_;
        const std::string text = CLI::Formatter::make_group(std::move(group), isPositional, std::move(opts));
        return following ? text.substr(1) : text;
    }
    std::string make_option_desc(const CLI::Option *option) const override
    {
        return wrapped(CLI::Formatter::make_option_desc(option));
    }
    std::string make_subcommand(const CLI::App *command) const override
    {
        std::stringstream out;
        CLI::detail::format_help(out, command->get_display_name(true), wrapped(command->get_description()), kNames);
        return out.str();
    }

private:
    // Words into lines of the room beside the names; CLI11 indents each.
    static std::string wrapped(const std::string &text)
    {
        const size_t room = kWidth - kNames;
        std::string out;
        size_t lineStart = 0;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > room) {
                out += '\n';
                lineStart = out.size();
            } else if (out.size() > lineStart) {
                out += ' ';
            }
            out += word;
        }
        return out;
    }

    std::string followingGroup_;
};

// The arguments CLI11 lists after its text, each cut as a value is.
std::string cutWords(const std::string &words)
{
    std::string cut;
    std::istringstream list(words);
    for (std::string word; list >> word;)
        cut += " " + kx::printableCut(word, kQuotedLength);
    return cut;
}

// --json among the options, before any "--": also where parsing failed.
bool givesJson(int argc, const char *const *argv)
{
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        if (std::string_view(argv[i]) == "--json")
            return true;
    }
    return false;
}

} // namespace

std::string_view interfaceName(uint8_t type)
{
    return type < kInterfaceNames.size() ? kInterfaceNames[type] : "?";
}

bool usesUdp(uint8_t type)
{
    const kx::InterfaceType *row = kx::interfaceType(type);
    return row && row->fields == kx::InterfaceFields::Udp;
}

std::string endpointLabel(const Endpoint &e)
{
    const std::string address = "/" + std::to_string(e.address);
    return usesUdp(e.type) ? e.host + ":" + std::to_string(e.port) + address : address;
}

std::string endpointOptions(const Endpoint &e)
{
    std::string options = "--interface " + std::string(interfaceName(e.type));
    if (usesUdp(e.type))
        options += " --host " + e.host + " --port " + std::to_string(e.port);
    else if (e.type == kx::kComPort)
        options += " --com-port " + std::to_string(e.comPort);
    else if (e.type == kx::kIsaCard)
        options += " --isa-base " + hex3(e.isaBase);
    return options + " --address " + std::to_string(e.address) + " --baud " +
           std::to_string(kx::BaudFromIndex(e.baudIndex));
}

ParsedArguments parseArguments(int argc, const char *const *argv, std::ostream &out)
{
    Arguments a;
    CLI::App app(kDescription, "kx4860");
    app.footer(kFooter);
    app.fallthrough();
    app.require_subcommand(1);

    // The file W_KX4860 itself uses: beside the program, or the user's own.
    const std::string settings = utf8Path(kx::settingsReadPath());
    const std::string connection = "Connection (each option overrides the settings file, which is only read)";
    const std::string run = "Running";
    app.formatter(std::make_shared<HelpFormatter>(run));
    app.get_formatter()->label("SUBCOMMAND", "COMMAND [ARGS]");
    // Each option's text, and whether it was given at all: "--port ''" is
    // a value to refuse, not a port left out.
    std::list<std::pair<std::string, Arguments::Given *>> texts;
    std::vector<std::pair<CLI::Option *, std::pair<std::string, Arguments::Given *> *>> given;
    const auto option = [&](const char *names, Arguments::Given &to, const char *type, const char *text,
                            const std::string &group) {
        texts.push_back({std::string(), &to});
        // A later one wins, so that a script can override what an alias gave.
        CLI::Option *added = app.add_option(names, texts.back().first, text);
        given.push_back({added, &texts.back()});
        return added->type_name(type)->group(group)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    option("--settings", a.settings, "FILE", ("read this settings file instead of W_KX4860's own: " + settings).c_str(),
           connection);
    option("--interface", a.interface, "NAME", "com | isa | pci | usb | kx | lan (interface types 0 to 5, see below)",
           connection);
    option("--host", a.host, "TEXT", "lan, kx: the module's IP address or host name", connection);
    option("--port", a.port, "N", "lan, kx: the module's UDP port 1-65535", connection);
    option("--timeout", a.timeout, "MS", "lan, kx: reply time-out in milliseconds 0-65535", connection);
    option("--com-port", a.comPort, "N", "com: the COM port number 1-255", connection);
    option("--isa-base", a.isaBase, "HEX", "isa: the card's base address, hexadecimal, e.g. 300h", connection);
    option("-a,--address", a.address, "N", "the module's bus address 0-255", connection);
    option("-b,--baud", a.baud, "RATE", "the module line's baud rate: 600 1200 2400 4800 9600 19200 38400 57600 115200",
           connection);
    option("--pause", a.pause, "MS",
           "pause between two transactions with a module, 0-10000 (default 1, as the windows)", run);
    app.add_flag("--json", a.json, "machine-readable output: one JSON document (with --targets one object a line)")
        ->group(run);
    option("-j,--jobs", a.jobs, "N", "parallel workers for scans and --targets over lan, 1-256 (default 32)", run);
    app.set_help_flag(); // again below, after the options, so that the groups keep their order
    option("--targets", a.targets, "FILE",
           "run the command against every module of FILE (see below); - reads standard input", run);
    option("--trace", a.trace, "FILE",
           "write every transaction with the modules into FILE, one line each, workers' included; - is standard "
           "error",
           run);

    app.set_help_flag("-h,--help", "print this help and exit")->group(run);
    app.set_version_flag("--version", std::string("kx4860 ") + KX_VERSION, "print the version and exit")->group(run);

    const auto command = [&](Command which, const char *text) {
        CLI::App *sub = app.add_subcommand(std::string(commandName(which)), text);
        sub->footer(kCommandFooter);
        sub->group("Commands");
        sub->callback([&a, which] { a.command = which; });
        return sub;
    };
    command(Command::Identify, "the module's type name and firmware version")
        ->footer(std::string("Prints \"type NAME\" and \"version V\"; with --json {\"type\", \"version\"}, the type\n"
                             "as the module's eight characters.\n\n") +
                 kCommandFooter);
    CLI::App *get = command(Command::Get, "read fields; one \"field value\" a line");
    get->add_option("FIELD", a.words, "address baud ip mask gateway udp-port udp-timeout (default: all)")
        ->type_name("");
    get->footer(std::string("Prints the fields in the order above, whatever the order asked; with --json\n"
                            "one object.\n\n") +
                kCommandFooter);
    CLI::App *set = command(Command::Set, "write fields, each register read back: network fields, baud, address");
    set->add_option("CHANGE", a.words, "the new values, e.g. ip=10.0.0.8 udp-port=5001")->type_name("FIELD=VALUE");
    set->footer(std::string("Every value is checked before the first transaction. The first failure stops\n"
                            "the run and names the field, the register and what was already written.\n\n") +
                kCommandFooter);
    command(Command::Restart, "restart the module; it takes a new ip, udp-port, address or baud then");
    CLI::App *backup =
        command(Command::Backup, "identification and every field into a JSON file (--targets: a file each)");
    backup->add_option("FILE", a.file, "the backup file, replaced whole; - for standard output")
        ->type_name("")
        ->required();
    backup->footer(std::string("With --targets FILE names a folder (made if missing) that receives\n"
                               "HOST_PORT_ADDRESS.json (lan, kx) or address_ADDRESS.json for each module.\n\n") +
                   kCommandFooter);
    CLI::App *restore =
        command(Command::Restore, "write what differs from a backup, register by register, each read back");
    restore->add_option("FILE", a.file, "a backup made by kx4860 backup; - reads standard input")
        ->type_name("")
        ->required();
    restore->add_option("CHANGE", a.words, "values that replace the backup's, e.g. ip=10.0.0.9")
        ->type_name("FIELD=VALUE");
    restore->add_flag("--dry-run", a.dryRun, "print what differs (\"field old -> new\") and write nothing");
    restore->add_flag("--force", a.force, "restore a backup of another module type too");
    restore->footer(std::string("A backup of another module type is refused unless --force. With --targets the\n"
                                "fields of each line replace the backup's for that module: one backup\n"
                                "commissions many. Each module then keeps its own bus address unless address=\n"
                                "is given; a run that would leave two modules with one ip, or two at one\n"
                                "address on one line, is refused.\n\n") +
                    kCommandFooter);
    CLI::App *scanAddresses =
        command(Command::ScanAddresses, "bus addresses that answer the identification; one module a line");
    scanAddresses->add_option("RANGE", a.range, "FROM-TO or one address, e.g. 0-31 (default 0-255)")->type_name("");
    scanAddresses->footer(std::string("Asks each address on the connection's host, port or line; --timeout bounds\n"
                                      "the wait for each. Each module is printed as it answers.\n\n") +
                          kCommandFooter);
    CLI::App *scanHosts = command(Command::ScanHosts, "lan only: hosts whose module answers at --address");
    scanHosts->add_option("RANGE", a.range, "A.B.C.D-E.F.G.H, A.B.C.D/N or A.B.C.D; at most 65536 addresses")
        ->type_name("")
        ->required();
    scanHosts->footer(std::string("A.B.C.D/N tries the network's hosts, without its own and its broadcast\n"
                                  "address. Asks each host at --port and --address; prints a HOST:PORT/ADDRESS\n"
                                  "line, a line of a targets file, for each module as it answers.\n\n") +
                      kCommandFooter);

    std::ostringstream helpErrors; // CLI11 writes nothing there for the calls caught
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        app.exit(e, out, helpErrors);
        return {};
    } catch (const CLI::CallForVersion &e) {
        if (givesJson(argc, argv)) {
            Json version = Json::object();
            version["program"] = "kx4860";
            version["version"] = KX_VERSION;
            out << version.dump(2) << "\n";
        } else {
            app.exit(e, out, helpErrors);
        }
        return {};
    } catch (const CLI::CallForAllHelp &e) {
        app.exit(e, out, helpErrors);
        return {};
    } catch (const CLI::ParseError &e) {
        // A command's own --help comes here as the command's CallForHelp.
        if (e.get_exit_code() == int(CLI::ExitCodes::Success)) {
            app.exit(e, out, helpErrors);
            return {};
        }
        ParsedArguments result;
        result.exitCode = kExitUsage;
        result.json = givesJson(argc, argv);
        if (!app.get_subcommands().empty())
            result.command = app.get_subcommands().front()->get_name();
        const std::string what = e.what();
        const bool noCommand = result.command.empty() && e.get_name() == "RequiredError";
        if (noCommand && !app.remaining().empty())
            result.error = inQuotes(app.remaining().front()) + " is no command; the commands: " + kCommands;
        else if (noCommand)
            result.error = std::string("name a command: ") + kCommands;
        else if (const std::string missing = missingArgument(result.command);
                 e.get_name() == "RequiredError" && !missing.empty())
            result.error = missing;
        else if (e.get_name() == "ArgumentMismatch" && what.find(" required ") != std::string::npos &&
                 what.find(':') != std::string::npos)
            result.error = printable(what.substr(0, what.find(':'))) + " needs a value";
        else if (const size_t colon = what.find(": ");
                 dynamic_cast<const CLI::ExtrasError *>(&e) && colon != std::string::npos)
            result.error = what.substr(0, colon + 1) + cutWords(what.substr(colon + 1));
        else
            result.error = printable(what);
        return result;
    }
    for (const auto &[added, text] : given) {
        if (added->count() > 0)
            *text->second = text->first;
    }
    ParsedArguments result;
    result.arguments = a;
    result.json = a.json;
    result.command = commandName(a.command);
    return result;
}

std::string usageHint(const std::string &command)
{
    if (command.empty())
        return "Nothing was sent. Run kx4860 --help for the commands and options.";
    return "Nothing was sent. Run kx4860 " + command + " --help for its arguments.";
}

Resolution resolve(const Arguments &a, const fs::path &defaultSettings)
{
    Plan plan;
    plan.command = a.command;
    plan.json = a.json;
    std::vector<std::string> notes;
    if (auto failure = connectionFrom(a, defaultSettings, plan.connection, notes))
        return failed(*failure);
    plan.pauseMs = a.pause ? *decimalIn(*a.pause, 0, kMaxPause) : 1;
    plan.jobs = a.jobs ? *decimalIn(*a.jobs, 1, kMaxJobs) : 32;
    if (a.trace) {
        if (a.trace->empty())
            return failed({kExitUsage, "--trace: name the file"});
        plan.trace = *a.trace;
    }
    if (auto failure = commandFrom(a, plan))
        return failed(*failure, true);
    if (a.targets) {
        if (auto failure = targetsFrom(a, plan))
            return failed(*failure);
        // Lines that name their address use no default one.
        if (std::all_of(plan.targets.begin(), plan.targets.end(), [](const TargetJob &job) { return job.ownAddress; }))
            std::erase(notes, addressNote(plan.connection.address));
    }
    Resolution resolution;
    resolution.plan = std::move(plan);
    resolution.notes = std::move(notes);
    return resolution;
}

int effectiveJobs(const Plan &plan, size_t work)
{
    if (plan.connection.type != kx::kPcLan || work == 0)
        return 1;
    return int(std::min<size_t>(size_t(plan.jobs), work));
}

} // namespace cli
