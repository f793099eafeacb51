// The command line: what the user typed (parseArguments, with CLI11); the
// help's texts are in Help.cpp, and what the arguments come to with the
// settings file in Resolve.h.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The tool's exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a module or exchange failure
inline constexpr int kExitUsage = 2;  // a usage error or an invalid value: nothing was sent
inline constexpr int kExitFile = 3;   // a settings or file error

enum class Command { Identify, Get, Set, Restart, Backup, Restore, ScanAddresses, ScanHosts, Discover };

// The arguments as typed; an option not given is none (and one given empty
// is an empty text).
struct Arguments {
    using Given = std::optional<std::string>;
    Given settings, interface, host, port, timeout, comPort, isaBase, address, baud, pause, jobs, targets, trace;
    bool json = false;
    Command command = Command::Identify;
    std::vector<std::string> words; // get: fields; set: FIELD=VALUE; restore: FIELD=VALUE after the file
    std::string file;               // backup, restore
    std::string range;              // scan-addresses, scan-hosts, discover
    Given via;                      // discover: the PC's address whose interface alone is asked
    bool dryRun = false;
    bool force = false;
};

struct ParsedArguments {
    std::optional<Arguments> arguments; // none: stop with exitCode
    int exitCode = kExitOk;
    std::string error;   // a usage error, without the program's name
    std::string command; // the command named, if any
    bool json = false;   // --json was typed, even where the rest was not understood
};

// Help and the version go to `out` (exit 0); a usage error comes back
// (exit 2).
ParsedArguments parseArguments(int argc, const char *const *argv, std::ostream &out);

// What follows a usage error: nothing was sent, and where to read more:
// the command's own help for an error in its arguments.
std::string usageHint(const std::string &command);

// What a command lacks when its argument is missing ("backup: name the
// file, or - for standard output"); empty for one that needs none.
std::string missingArgument(std::string_view command);

} // namespace cli
