/*
 * Declares the tool's options and commands to CLI11, parses argv and turns the outcome, CLI11's
 * exceptions included, into a ParsedArguments. Option texts go first into local strings and reach
 * Arguments only after a parse that succeeded, so that an option typed empty stays apart from one
 * left out; flags and positional words are bound to Arguments directly. The callback of the chosen
 * command records which one it was. Help and version come back without arguments and with exit
 * code 0, a usage error with its text and kExitUsage. Option values stay text here: their ranges
 * are not checked.
 */
#include "Options.h"

#include "Dekl.h"
#include "FieldJson.h"
#include "Help.h"
#include "Printable.h"
#include "TextFile.h"

#include <CLI/CLI.hpp>

#include <array>
#include <list>
#include <sstream>

namespace cli {

namespace {

std::string_view commandName(Command command)
{
    // The enumerator's number is the index, so the names must keep the order of Command: Set is 2
    // and gives "set". A new command needs its name at the same position and a larger array, or
    // the index runs past the end.
    constexpr std::array<std::string_view, 9> names = {
        "identify", "get", "set", "restart", "backup", "restore", "scan-addresses", "scan-hosts", "discover"};
    return names[size_t(command)];
}

// The arguments CLI11 lists after its text, each cut as a value is.
std::string cutWords(const std::string &words)
{
    // Each word brings its own leading blank, so the result can follow a colon directly: "a  b"
    // becomes " a b", and no words give an empty text.
    std::string cut;
    std::istringstream list(words);
    for (std::string word; list >> word;)
        cut += " " + kx::printableCut(word, kx::kQuotedLength);
    return cut;
}

// --json among the options, before any "--": also where parsing failed.
bool givesJson(int argc, const char *const *argv)
{
    // Starts at 1 because argv[0] is the program's name. After "--" everything is positional, so a
    // "--json" there is not the option.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        if (std::string_view(argv[i]) == "--json")
            return true;
    }
    return false;
}

} // namespace

std::string missingArgument(std::string_view command)
{
    if (command == "backup")
        return "backup: name the file, or - for standard output";
    if (command == "restore")
        return "restore: name the backup file, or - for standard input";
    if (command == "scan-hosts")
        return "scan-hosts: name the hosts, as 10.0.0.0/24, 10.0.0.1-10.0.0.9 or 10.0.0.7";
    // The empty text tells parseArguments that there is no wording for this command and that
    // CLI11's own message serves.
    return {};
}

ParsedArguments parseArguments(int argc, const char *const *argv, std::ostream &out)
{
    Arguments a;
    CLI::App app(help::kDescription, "kx4860");
    app.footer(help::kFooter);
    // Lets the program's options also be typed after the command, as in "get --port 5001". It has
    // to be set before the commands are added, since each takes this setting over when it is
    // created; the formatter below likewise.
    app.fallthrough();
    app.require_subcommand(1);

    // The file W_KX4860 itself uses: beside the program, or the user's own.
    const std::string settings = kx::utf8Path(kx::settingsReadPath());
    const std::string connection = "Connection (each option overrides the settings file, which is only read)";
    const std::string run = "Running";
    // The settings path stays whole, blanks and all, to be copied from the help.
    app.formatter(help::formatter(run, settings));
    app.get_formatter()->label("SUBCOMMAND", "COMMAND [ARGS]");
    // Each option's text, and whether it was given at all: "--port ''" is
    // a value to refuse, not a port left out.
    std::list<std::pair<std::string, Arguments::Given *>> texts;
    // Pairs each option with its text, so that after the parse the option's count can decide
    // whether the text is copied.
    std::vector<std::pair<CLI::Option *, std::pair<std::string, Arguments::Given *> *>> given;
    const auto option = [&](const char *names, Arguments::Given &to, const char *type, const char *text,
                            const std::string &group) {
        // CLI11 keeps a reference to this string, and `given` a pointer to the pair. Both hold
        // because a list never moves its elements as it grows; a vector would leave them dangling.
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

    // Also has to come before the commands: each one copies the help flag that the program has
    // when the command is created.
    app.set_help_flag("-h,--help", "print this help and exit")->group(run);
    app.set_version_flag("--version", std::string("kx4860 ") + KX_VERSION, "print the version and exit")->group(run);

    const auto command = [&](Command which, const char *text) {
        CLI::App *sub = app.add_subcommand(std::string(commandName(which)), text);
        sub->footer(help::commandFooter(which));
        sub->group("Commands");
        // Holds `a` by reference, as it outlives the parse, but `which` by value, as it ends with
        // this call. A parse that fails may never get here, so a.command then still has its
        // default.
        sub->callback([&a, which] { a.command = which; });
        return sub;
    };
    command(Command::Identify, "the module's type name and firmware version");
    CLI::App *get = command(Command::Get, "read fields; one \"field value\" a line");
    // get, set and restore share a.words, as other commands share a.file and a.range. Only one
    // command is accepted in a run, so their values cannot mix.
    get->add_option("FIELD", a.words, "address baud ip mask gateway udp-port udp-timeout (default: all)")
        ->type_name("");

    CLI::App *set = command(Command::Set, "write fields, each register read back: network fields, baud, address");
    // Not marked as required: set without a change passes the parse and comes back with no words.
    set->add_option("CHANGE", a.words, "the new values, e.g. ip=10.0.0.8 udp-port=5001")->type_name("FIELD=VALUE");

    command(Command::Restart, "restart the module; it takes a new ip, udp-port, address or baud then");
    CLI::App *backup =
        command(Command::Backup, "identification and every field into a JSON file (--targets: a file each)");
    backup->add_option("FILE", a.file, "the backup file, replaced whole; - for standard output")
        ->type_name("")
        ->required();

    CLI::App *restore =
        command(Command::Restore, "write what differs from a backup, register by register, each read back");
    restore->add_option("FILE", a.file, "a backup made by kx4860 backup; - reads standard input")
        ->type_name("")
        ->required();
    restore->add_option("CHANGE", a.words, "values that replace the backup's, e.g. ip=10.0.0.9")
        ->type_name("FIELD=VALUE");
    restore->add_flag("--dry-run", a.dryRun, "print what differs (\"field old -> new\") and write nothing");
    restore->add_flag("--force", a.force, "restore a backup of another module type too");

    CLI::App *scanAddresses =
        command(Command::ScanAddresses, "bus addresses that answer the identification; one module a line");
    scanAddresses->add_option("RANGE", a.range, "FROM-TO or one address, e.g. 0-31 (default 0-255)")->type_name("");

    CLI::App *scanHosts = command(Command::ScanHosts, "lan only: hosts whose module answers at --address");
    // Required, so leaving it out raises the RequiredError that missingArgument words. For
    // scan-addresses and discover the range is optional, and a.range stays empty.
    scanHosts->add_option("RANGE", a.range, "A.B.C.D-E.F.G.H, A.B.C.D/N or A.B.C.D; at most 65536 addresses")
        ->type_name("")
        ->required();

    CLI::App *discover =
        command(Command::Discover, "lan only: modules on the PC's networks by broadcast, their IP unknown");
    discover->add_option("ADDRESSES", a.range, "FROM-TO or one bus address, e.g. 0-31 (default: --address)")
        ->type_name("");
    // Belongs to discover alone, so it is not added through `option`, which adds to the program;
    // it is copied by the same rule after the parse.
    std::string via;
    CLI::Option *viaOption = discover->add_option("--via", via, "only the PC's interface holding this address")
                                 ->type_name("A.B.C.D")
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::ostringstream helpErrors; // CLI11 writes nothing there for the calls caught
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        // The help and version exceptions derive from ParseError, so their handlers must stand
        // before its own.
        app.exit(e, out, helpErrors);
        return {};
    } catch (const CLI::CallForVersion &e) {
        // The exception cut the parse short, so the raw arguments are searched instead of relying
        // on a.json.
        if (givesJson(argc, argv)) {
            kx::Json version = kx::Json::object();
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
        // Lists the commands met in the parse. a.command cannot tell, since it says Identify until
        // a callback has run.
        if (!app.get_subcommands().empty())
            result.command = app.get_subcommands().front()->get_name();
        const std::string what = e.what();
        const bool noCommand = result.command.empty() && e.get_name() == "RequiredError";
        // The first case that fits gives the text. "kx4860 foo" names no command and leaves foo
        // over, so foo is quoted as unknown. Further down, a message such as "--port: 1 required N
        // missing" is cut at its colon and becomes "--port needs a value"; surplus arguments are
        // shortened word by word.
        if (noCommand && !app.remaining().empty())
            result.error = kx::inQuotes(app.remaining().front()) + " is no command; the commands: " + help::kCommands;
        else if (noCommand)
            result.error = std::string("name a command: ") + help::kCommands;
        else if (const std::string missing = missingArgument(result.command);
                 e.get_name() == "RequiredError" && !missing.empty())
            result.error = missing;
        else if (e.get_name() == "ArgumentMismatch" && what.find(" required ") != std::string::npos &&
                 what.find(':') != std::string::npos)
            result.error = kx::printable(what.substr(0, what.find(':'))) + " needs a value";
        else if (const size_t colon = what.find(": ");
                 dynamic_cast<const CLI::ExtrasError *>(&e) && colon != std::string::npos)
            result.error = what.substr(0, colon + 1) + cutWords(what.substr(colon + 1));
        else
            result.error = kx::printable(what);
        // result.arguments is still none, which tells the caller to stop with the exit code.
        return result;
    }
    for (const auto &[added, text] : given) {
        // The count is what tells an empty value from no option. "--port 1 --port 2" counts 2 and
        // leaves the text "2".
        if (added->count() > 0)
            *text->second = text->first;
    }
    if (viaOption->count() > 0)
        a.via = via;
    ParsedArguments result;
    result.arguments = a;
    result.json = a.json;
    // Reliable here: a parse without exactly one command has thrown, so the callback has run.
    result.command = commandName(a.command);
    return result;
}

} // namespace cli
