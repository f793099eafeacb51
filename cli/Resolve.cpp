/*
 * Turns the parsed command line and the settings file into one Plan to carry out, or into a
 * failure with its exit code, message and kind; nothing is sent to a module from here. resolve()
 * runs connectionFrom, commandFrom and, with --targets, targetsFrom, in that order, all filling
 * the same Plan. The order matters: commandFrom tests the interface that connectionFrom settled,
 * and targetsFrom copies the connection and the fields into each job. The steps return an optional
 * Failure, empty when all is well, and the first one found ends the work. A typed value wins over
 * the one in the settings file, and a bad typed value is a usage error where a bad stored one is a
 * settings failure.
 */
#include "Resolve.h"

#include "InitBlock.h"
#include "InterfaceType.h"
#include "Printable.h"
#include "Qxxx860.h"
#include "SafeWrite.h"
#include "TextFile.h"
#include "kx4860/BaudRates.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace cli {

namespace fs = std::filesystem;

namespace {

// The position in this list is the interface type number: interfaceFromText returns the index and
// interfaceName reads by it, so "pci" is 2. Reordering the names would change what a number in
// --interface or in the settings file means.
constexpr std::array<std::string_view, 6> kInterfaceNames = {"com", "isa", "pci", "usb", "kx", "lan"};
constexpr int kMaxJobs = 256;
// In milliseconds, as Plan::pauseMs takes it.
constexpr int kMaxPause = 10000;
constexpr int kMaxTimeout = 65535; // ms

// "--port: "70000" is not a number 0-65535"
std::string rangeError(std::string_view option, std::string_view text, int low, int high)
{
    return std::string(option) + ": " + kx::inQuotes(text) + " is not a number " + std::to_string(low) + "-" +
           std::to_string(high);
}

// Takes a name in any letter case or the type number as text: "PCI" and "2" both give 2. Numbers
// are compared as text, so "02" matches nothing.
std::optional<uint8_t> interfaceFromText(std::string_view text)
{
    std::string lower(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char holds for non-ASCII bytes on many platforms.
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
    // At most one marker is taken off, so "0x300h" loses its h and then fails the length check
    // below. The size test keeps a lone "h" from becoming an empty number; it fails as a non-digit
    // instead.
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        text.remove_suffix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    else if (text.starts_with("$"))
        text.remove_prefix(1);
    // Checking length and digits first means std::stoi can neither throw nor stop early: the
    // largest value left is FFF, 4095, which fits 16 bits.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
        return std::nullopt;
    return uint16_t(std::stoi(std::string(text), nullptr, 16));
}

// Writes the base in a form isaBaseFromText reads back: 768 becomes "300h", and 47 becomes "02Fh".
std::string hex3(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03Xh", unsigned(value));
    return text;
}

// Why a step stopped. The steps return it in an optional, where empty means go on, and failed()
// turns it into the Resolution the caller gets.
struct Failure {
    int code;
    std::string text;
    // What a script tells apart: "usage", "settings" or "file"; empty for
    // what the code says (2 usage, 3 file).
    std::string kind = {};
};

// The resolution made here carries no plan, and the notes gathered so far are not passed on.
// ofCommand is kept only for usage errors: a file failure found while reading the command's
// arguments does not set it.
Resolution failed(const Failure &failure, bool ofCommand = false)
{
    Resolution resolution;
    resolution.exitCode = failure.code;
    resolution.error = failure.text;
    resolution.kind = !failure.kind.empty() ? failure.kind : failure.code == kExitUsage ? "usage" : "file";
    resolution.ofCommand = ofCommand && failure.code == kExitUsage;
    return resolution;
}

// Shares the exit code of a file failure; the kind "settings" is what tells the two apart.
Failure settingsFailure(std::string text)
{
    return {kExitFile, std::move(text), "settings"};
}

std::string shownPath(const fs::path &path)
{
    return kx::quotedPath(kx::utf8Path(path));
}

// For names still as typed, in UTF-8, which need no conversion from a path first.
std::string shownPath(const std::string &name)
{
    return kx::quotedPath(name);
}

// The whole file as UTF-8 text (kx::readTextFile), or the reason it cannot
// be read.
std::optional<std::string> readFile(const std::string &name, std::string &error)
{
    const std::string broken = " is UTF-16 that breaks off inside a character";
    // Standard input is read to its end here, so it can serve only one file in a run; commandFrom
    // refuses a restore that wants both the backup and the targets from it.
    if (name == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        auto decoded = kx::textOfFile(text.str());
        if (!decoded)
            error = "(standard input)" + broken;
        return decoded;
    }
    kx::TextRead read = kx::readTextFile(kx::pathFromUtf8(name));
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
    // A missing file is accepted in one case only: it is the default one and --interface is given.
    // The function then returns without a failure, with present false and data left at the
    // record's defaults. A file named with --settings has to exist even when --interface is typed.
    const bool given = a.settings.has_value();
    used = given ? kx::pathFromUtf8(*a.settings) : defaultSettings;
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
    // The encoding is looked at before LoadSettings, so that a UTF-16 file gets a message saying
    // how to save it rather than one about a missing interface.
    const kx::SettingsText text = kx::checkSettingsText(used);
    if (text.fault == kx::SettingsTextFault::Unreadable)
        return settingsFailure("settings file " + shownPath(used) + " cannot be read");
    if (text.fault == kx::SettingsTextFault::Utf16)
        return settingsFailure("settings file " + shownPath(used) + " is saved in " + std::string(text.encoding) +
                               " (\"Unicode\"); W_KX4860 reads it in Windows-1250 or UTF-8 only: save it in one of "
                               "those");
    // 255 is no interface type. Set before loading, it shows afterwards whether the file gave a
    // type the program knows: still 255 with named true means that the file has the entry but its
    // value is unknown.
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
    // Reached with 255 only when --interface is given, and that type replaces this one in
    // connectionFrom. The marker must not leave this function as if it were a type.
    if (data.interfaceType == 255)
        data.interfaceType = 0;
    return std::nullopt;
}

// A function of its own because resolve() builds the same text again to find this note and take it
// out of the list.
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
                       "--interface: " + kx::inQuotes(*a.interface) + " is none of com, isa, pci, usb, kx, lan"};
    // One row for each numeric option. The text is a reference into the arguments, and value stays
    // empty when the option was not typed, which lets value_or below fall back to the settings.
    struct Number {
        const Arguments::Given &text;
        const char *option;
        int low;
        int high;
        std::optional<int> value;
    };
    // The rows are read by position further down: 0 is the port, 1 the timeout, 2 the COM port and
    // 3 the address. A new option belongs at the end, or those indexes have to move with it. Pause
    // and jobs are only checked here; resolve() converts them again with the same limits.
    Number numbers[] = {
        {a.port, "--port", 1, kx::kMaxUdpPort, {}},
        {a.timeout, "--timeout", 0, kMaxTimeout, {}},
        {a.comPort, "--com-port", kx::kComPortLow, kx::kComPortHigh, {}},
        {a.address, "--address", kx::ruleOf(kx::Field::Address).low, kx::ruleOf(kx::Field::Address).high, {}},
        {a.pause, "--pause", 0, kMaxPause, {}},
        {a.jobs, "--jobs", 1, kMaxJobs, {}}};
    for (Number &n : numbers) {
        if (!n.text)
            continue;
        n.value = kx::decimalIn(*n.text, n.low, n.high);
        if (!n.value)
            return Failure{kExitUsage, rangeError(n.option, *n.text, n.low, n.high)};
    }
    std::optional<uint8_t> baudIndex;
    if (a.baud) {
        // The limit keeps the number in range, and isBaudRate then wants an exact match: 9601
        // passes the first test and fails the second.
        const auto rate = kx::decimalIn(*a.baud, 0, kx4860::kBaudRates.back());
        if (!rate || !kx4860::isBaudRate(*rate))
            return Failure{kExitUsage, "--baud: " + kx::inQuotes(*a.baud) +
                                           " is not one of 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"};
        baudIndex = kx::BaudToIndex(*rate);
    }
    std::optional<uint16_t> isaBase;
    // The assignment inside the condition keeps the parsed base for later, and the failure is
    // returned only when text was given that could not be read.
    if (a.isaBase && !(isaBase = isaBaseFromText(*a.isaBase)))
        return Failure{kExitUsage,
                       "--isa-base: " + kx::inQuotes(*a.isaBase) + " is not a hexadecimal base 0h-FFFh, as 300h"};
    if (a.host) {
        if (std::string error = checkHost(*a.host); !error.empty())
            return Failure{kExitUsage, "--host: " + error};
    }

    kx::TData data;
    bool named = false;
    bool present = false;
    fs::path used;
    // From here on the interface is known, typed or from the file, so options can be held against
    // it. Without a file it is always the typed one, as loadSettings fails otherwise.
    if (auto failure = loadSettings(a, defaultSettings, data, named, used, present))
        return failure;
    endpoint.type = type.value_or(data.interfaceType);
    const std::string source = type ? std::string("from --interface") : "from " + shownPath(used);
    const std::string typeName(interfaceName(endpoint.type));
    // Gives a failure when an option was typed that the chosen interface has no use for, so that
    // it is not silently ignored. With the com interface, --port answers that it applies to the
    // lan and kx interfaces only. The source tells the user whether the option or the settings
    // file chose the interface.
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
        // These take their hosts from a range, a search or the targets file, so the missing
        // default host does not stop them.
        const bool namesHosts = a.command == Command::ScanHosts || a.command == Command::Discover || a.targets;
        if (udp && !a.host && !namesHosts)
            return Failure{kExitUsage,
                           "no settings file " + shownPath(used) + " gives the module's host: name it with --host"};
        // These walk through addresses of their own and do not depend on the default one, so no
        // note about it is due. A discover without a range does use the default address and gets
        // the note.
        const bool namesAddresses =
            a.command == Command::ScanAddresses || (a.command == Command::Discover && !a.range.empty());
        if (!a.address && !namesAddresses)
            notes.push_back(addressNote(data.moduleAddress));
    }

    // What the settings give, checked as the connection dialog checks it.
    const std::string settingsProblem = "settings file " + shownPath(used) + ": ";
    // The stored rate matters only when --baud does not replace it. The same holds for the host,
    // port and timeout below: a bad value in the file is no failure when the command line gives
    // another.
    if (named && !baudIndex && !kx4860::isBaudRate(data.baudRate))
        return settingsFailure(settingsProblem + "Rychlost " + std::to_string(data.baudRate) + " is no baud rate");
    endpoint.baudIndex = baudIndex.value_or(kx::BaudToIndex(int32_t(data.baudRate)));
    endpoint.address = uint8_t(numbers[3].value.value_or(data.moduleAddress));
    endpoint.comPort = numbers[2].value.value_or(data.comPort);
    endpoint.isaBase = isaBase.value_or(data.isaBase);
    if (udp) {
        const kx::UdpParameters &settings = kx::udpParameters(data, endpoint.type);
        // The section name goes into the messages because the lan and kx interfaces each have
        // their own UDP settings, and the user has to know which to correct.
        const std::string section = "[" + std::string(kx::kInterfaceTypes[endpoint.type].section) + "] ";
        endpoint.host = a.host.value_or(settings.ip);
        if (!a.host) {
            if (std::string error = checkHost(endpoint.host); !error.empty())
                return settingsFailure(settingsProblem + section + "IP adresa: " + error);
        }
        // Port 0 reaches nothing; --port gives another.
        if (!numbers[0].value && (settings.port < 1 || settings.port > kx::kMaxUdpPort))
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
    // Both maps lead from a key to the first line that claimed it. The state after the writes is
    // compared, not the steps on the way: two lines that swap addresses 4 and 5 pass, while one
    // that moves from 4 to 5 clashes with another that stays at 5 on the same line.
    std::map<std::string, int> ips;
    std::map<std::string, int> addresses;
    for (const TargetJob &job : plan.targets) {
        const auto clash = [&](std::map<std::string, int> &seen, const std::string &key, const std::string &what,
                               const std::string &remedy) -> std::optional<Failure> {
            // emplace leaves an entry that is already there as it is, so on a clash it->second is
            // still the earlier line, and the message can name both.
            const auto [it, fresh] = seen.emplace(key, job.line);
            if (fresh)
                return std::nullopt;
            return Failure{kExitUsage, where + ", lines " + std::to_string(it->second) + " and " +
                                           std::to_string(job.line) + " would leave two modules " + what + "; " +
                                           remedy};
        };
        // Only an IP about to be written is compared; a line that leaves the IP alone has none to
        // give here.
        if (job.fields.contains(kx::Field::Ip)) {
            const std::string ip = kx::valueText(kx::Field::Ip, job.fields.values);
            if (auto failure = clash(ips, ip, "with the ip " + ip, "give each line its own ip="))
                return failure;
        }
        // The address the module will have afterwards: the one written, if any, otherwise the one
        // it is reached at.
        const int address = job.fields.contains(kx::Field::Address) ? job.fields.values.address : job.endpoint.address;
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
std::optional<Failure> unwritable(const kx::FieldValues &fields, const std::string &where)
{
    // The callers merge the typed overrides first, so a bad value in the backup that FIELD=VALUE
    // replaces no longer counts. The failure has the file exit code, not the usage one.
    const auto refusal = kx::firstUnwritable(fields);
    if (!refusal)
        return std::nullopt;
    return Failure{kExitFile, where + refusal->text + " (" + std::string(kx::fieldName(refusal->field)) +
                                  "=VALUE after the file replaces it); nothing was sent"};
}

// Builds one job for each line of the targets file. The connection and fields already in the plan
// are the starting point, and whatever the line gives replaces them, so commandFrom must have run
// before. The first bad line ends it.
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
        // Without UDP there is one bus and nothing to tell hosts apart, so such a line can only
        // name an address.
        if ((!target.host.empty() || target.port) && !usesUdp(plan.connection.type))
            return Failure{kExitUsage, line + "the " + std::string(interfaceName(plan.connection.type)) +
                                           " interface takes no host or port; write /ADDRESS"};
        if (!target.host.empty())
            job.endpoint.host = target.host;
        if (target.port)
            job.endpoint.port = *target.port;
        if (target.address)
            job.endpoint.address = uint8_t(*target.address);
        // Remembered apart from the address itself, which may be the default: resolve() drops its
        // note about the default address only when no line relies on it.
        job.ownAddress = target.address.has_value();
        // Other commands leave a line's fields alone, so that the file that
        // commissioned the modules also serves to read them.
        job.fields = plan.fields;
        if (takesFields) {
            // One backup for many modules: each keeps its own bus address
            // unless an address is typed for it.
            if (plan.command == Command::Restore && job.fields.contains(kx::Field::Address) &&
                !plan.typed.contains(kx::Field::Address)) {
                // The address field is overwritten with the one the module is reached at. A backup
                // taken at address 3 and restored to a line naming /7 thus writes 7, and the
                // module stays at 7.
                kx::TKonfigurace own = job.fields.values;
                own.address = job.endpoint.address;
                job.fields.take(kx::Field::Address, own);
            }
            // Merged last, so the line's own values win over those typed after the command and
            // those of the backup, the address set just above included.
            job.fields.merge(target.fields);
            if (plan.command == Command::Restore) {
                if (auto failure = unwritable(job.fields, line + "the backup cannot be written as it is: "))
                    return failure;
            }
        }
        // Checked for each line, since commandFrom lets an empty set pass when there are targets
        // whose lines may carry the fields.
        if (plan.command == Command::Set && job.fields.empty())
            return Failure{kExitUsage, line + "nothing to set: give FIELD=VALUE on the line or after set"};
        // The label is made after the defaults are filled in, so a line that writes out the
        // default host and one that leaves it out count as the same module. This holds for reading
        // commands too, which do not go through clashes().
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

// The bus addresses typed, if any, into the plan.
std::optional<Failure> addressesFrom(const Arguments &a, const std::string &command, Plan &plan)
{
    // With no range typed, plan.addresses keeps what it had; discover relies on this and sets its
    // single address before calling.
    if (a.range.empty())
        return std::nullopt;
    std::string error;
    const auto range = parseAddressRange(a.range, error);
    if (!range)
        return Failure{kExitUsage, command + error};
    plan.addresses = *range;
    return std::nullopt;
}

std::optional<Failure> commandFrom(const Arguments &a, Plan &plan)
{
    switch (plan.command) {
    case Command::Get:
        for (const std::string &word : a.words) {
            const auto field = kx::fieldNamed(word);
            if (!field)
                return Failure{kExitUsage,
                               "get: " + kx::inQuotes(word) + " is no field (fields: " + kx::fieldNames() + ")"};
            plan.fields.has[size_t(*field)] = true;
        }
        // Without names, get reads every field.
        if (plan.fields.empty())
            plan.fields.has.fill(true);
        break;
    case Command::Set:
        for (const std::string &word : a.words) {
            if (std::string error = parseAssignment(word, plan.fields); !error.empty())
                return Failure{kExitUsage, "set: " + error};
        }
        if (plan.fields.empty() && !a.targets)
            return Failure{kExitUsage, "set: nothing to set; give FIELD=VALUE (fields: " + kx::fieldNames() + ")"};
        break;
    case Command::Backup:
        if (a.file.empty())
            return Failure{kExitUsage, missingArgument("backup")};
        if (a.targets && a.file == "-")
            return Failure{kExitUsage, "backup with --targets: name a folder for the files, not -"};
        // Asked now, so that a file that cannot be written stops the command before any module is
        // read. With --targets the name is a folder, and it may be missing; only something else in
        // its place is refused.
        if (a.file != "-" && !a.targets) {
            if (std::string problem = kx::SafeWrite::problem(kx::pathFromUtf8(a.file)); !problem.empty())
                return Failure{kExitFile, "backup: " + problem};
        }
        if (a.targets) {
            std::error_code code;
            const fs::path folder = kx::pathFromUtf8(a.file);
            if (fs::exists(folder, code) && !fs::is_directory(folder, code))
                return Failure{kExitFile, "backup with --targets: " + shownPath(a.file) + " is a file, not a folder"};
        }
        plan.file = a.file;
        break;
    case Command::Restore: {
        if (a.file.empty())
            return Failure{kExitUsage, missingArgument("restore")};
        // a.targets is an optional: with no --targets the comparison is simply false.
        if (a.file == "-" && a.targets == "-")
            return Failure{kExitUsage, "restore: the backup and the targets cannot both come from standard input"};
        // What was typed first, then the file.
        kx::FieldValues overrides;
        for (const std::string &word : a.words) {
            if (std::string problem = parseAssignment(word, overrides); !problem.empty())
                return Failure{kExitUsage, "restore: " + problem};
        }
        std::string error;
        const auto text = readFile(a.file, error);
        if (!text)
            return Failure{kExitFile, "restore: backup " + error};
        // plan.backup keeps the file as parsed, while plan.fields below becomes what is to be
        // written: the backup with the typed values over it.
        if (std::string problem = kx::parseBackup(*text, plan.backup); !problem.empty())
            return Failure{kExitFile, "restore: " + shownPath(a.file) + " is no usable backup: " + problem};
        plan.fields = plan.backup.fields;
        plan.fields.merge(overrides);
        // With --targets each module's own values are checked.
        if (!a.targets) {
            if (auto failure =
                    unwritable(plan.fields, "restore: " + shownPath(a.file) + " cannot be written as it is: "))
                return failure;
        }
        // Kept apart from the merged fields so that targetsFrom can tell a typed address from one
        // that only came with the backup.
        plan.typed = overrides;
        plan.file = a.file;
        plan.dryRun = a.dryRun;
        plan.force = a.force;
        break;
    }
    case Command::ScanAddresses:
        if (auto failure = addressesFrom(a, "scan-addresses: ", plan))
            return failure;
        break;
    case Command::ScanHosts: {
        // Stricter than usesUdp: the kx interface uses UDP as well but is refused here, and for
        // discover below.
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
    case Command::Discover: {
        if (plan.connection.type != kx::kPcLan)
            return Failure{kExitUsage, "discover works over the lan interface only, and the interface is " +
                                           std::string(interfaceName(plan.connection.type))};
        // One address, the connection's, as a range with equal ends; a typed range replaces it.
        plan.addresses = {plan.connection.address, plan.connection.address};
        if (auto failure = addressesFrom(a, "discover: ", plan))
            return failure;
        if (a.via) {
            plan.via = kx::parseDottedAddress(*a.via);
            if (!plan.via)
                return Failure{kExitUsage, "--via: " + kx::inQuotes(*a.via) + " is not an IPv4 address A.B.C.D"};
        }
        // The settings' port is a known module's; a module whose IP is not
        // known is looked for at the factory's.
        if (!a.port)
            plan.connection.port = kx4860::initial::kUdpPort;
        // Its datagrams do not pass through the driver library.
        if (a.trace)
            return Failure{kExitUsage, "discover takes no --trace: its datagrams do not pass through the driver "
                                       "library"};
        break;
    }
    case Command::Identify:
    case Command::Restart:
        break;
    }
    // Tested after the switch, so a wrong interface or a bad range is reported first. It also
    // means targetsFrom never runs for the scans or discover.
    const bool scan = plan.command == Command::ScanAddresses || plan.command == Command::ScanHosts;
    if (scan && a.targets)
        return Failure{kExitUsage, "the scans take no --targets"};
    if (plan.command == Command::Discover && a.targets)
        return Failure{kExitUsage, "discover takes no --targets"};
    return std::nullopt;
}

} // namespace

// A type beyond the list gives "?", so messages can be built for any number.
std::string_view interfaceName(uint8_t type)
{
    return type < kInterfaceNames.size() ? kInterfaceNames[type] : "?";
}

// An unknown type has no row and counts as not using UDP.
bool usesUdp(uint8_t type)
{
    const kx::InterfaceType *row = kx::interfaceType(type);
    return row && row->fields == kx::InterfaceFields::Udp;
}

// Gives HOST:PORT/5 over UDP and just /5 on the other interfaces. targetsFrom uses it as the
// identity of a module, so two endpoints with the same label count as one.
std::string endpointLabel(const Endpoint &e)
{
    const std::string address = "/" + std::to_string(e.address);
    return usesUdp(e.type) ? e.host + ":" + std::to_string(e.port) + address : address;
}

// Writes the endpoint as options that this tool reads back, with the baud index turned into its
// rate again. The pci and usb interfaces have no parameters to add, and the timeout is left out.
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

Resolution resolve(const Arguments &a, const fs::path &defaultSettings)
{
    Plan plan;
    plan.command = a.command;
    plan.json = a.json;
    std::vector<std::string> notes;
    if (auto failure = connectionFrom(a, defaultSettings, plan.connection, notes))
        return failed(*failure);
    // Dereferenced without a test because connectionFrom has already refused text outside these
    // same limits. Loosening the limits there alone would leave an empty optional here.
    plan.pauseMs = a.pause ? *kx::decimalIn(*a.pause, 0, kMaxPause) : 1;
    plan.jobs = a.jobs ? *kx::decimalIn(*a.jobs, 1, kMaxJobs) : 32;
    if (a.trace) {
        if (a.trace->empty())
            return failed({kExitUsage, "--trace: name the file"});
        plan.trace = *a.trace;
    }
    // The only step whose usage errors are marked as the command's own; those of the connection
    // and of the targets file are not.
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

// How many workers to run for this many items. Only the lan interface works in parallel; the
// others, kx included, get one. There are never more workers than items: 32 jobs and 5 modules
// give 5. No work still gives 1, so the result is never zero.
int effectiveJobs(const Plan &plan, size_t work)
{
    if (plan.connection.type != kx::kPcLan || work == 0)
        return 1;
    return int(std::min<size_t>(size_t(plan.jobs), work));
}

} // namespace cli
