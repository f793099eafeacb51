/*
 * Holds the tool's help texts and lays out the option and command descriptions that CLI11 prints.
 * The long texts are broken into lines by hand, while HelpFormatter wraps the descriptions in the
 * column beside the names. commandFooter() joins a command's own words to the footer shared by the
 * commands, and formatter() hands out the layout. usageHint() stands apart: it makes the line that
 * points a user to the right help after a usage error.
 */
#include "Help.h"

#include <array>
#include <cctype>
#include <sstream>

namespace cli::help {

// Help.h declares this extern, as it does kFooter and kCommands; without that, a const at
// namespace scope would be visible in this source file only.
const char kDescription[] = "kx4860: the KX-4860 module from the command line, through the same driver\n"
                            "libraries as W_KX4860.";

// A raw string, so its quotes need no escapes, but a closing parenthesis followed directly by a
// quote would end it. wrapped() does not touch this text, so a new line must be kept within 80
// columns by hand. The last three exit codes follow interrupt::exitCode(): 128 + 2, 128 + 15 and
// 128 + 1.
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
     scan or discover: nothing answered; discover: no interface of the PC
     can broadcast); the driver's text and code on standard error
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
  kx4860 --interface lan discover 0-255

Run "kx4860 COMMAND --help" for a command's arguments.)";

// Appended by commandFooter() to each command's own text. It is not in Help.h, so it stays private
// to this source file.
const char kCommandFooter[] = "Connection and output options (--settings, --interface, --host, --port,\n"
                              "--timeout, --com-port, --isa-base, --address, --baud, --pause, --json, --jobs,\n"
                              "--targets, --trace) may stand before or after the command: see kx4860 --help.";

const char kCommands[] = "identify, get, set, restart, backup, restore, scan-addresses, scan-hosts, discover";

namespace {

// This and the own texts below end in two line ends, which leave one blank line before
// kCommandFooter.
const char kIdentifyFooter[] = "Prints \"type NAME\" and \"version V\"; with --json {\"type\", \"version\"}, the type\n"
                               "as the module's eight characters.\n\n";
// The order promised here is that of runGet's loop over kx::kFields, which passes over the fields
// not asked for.
const char kGetFooter[] = "Prints the fields in the order above, whatever the order asked; with --json\n"
                          "one object.\n\n";
// The lines runSet prints for fields written in full come before the failure it reports.
const char kSetFooter[] = "Every value is checked before the first transaction. The first failure stops\n"
                          "the run and names the field, the register and what was already written.\n\n";
const char kBackupFooter[] = "With --targets FILE names a folder (made if missing) that receives\n"
                             "HOST_PORT_ADDRESS.json (lan, kx) or address_ADDRESS.json for each module.\n\n";
const char kRestoreFooter[] = "A backup of another module type is refused unless --force. With --targets the\n"
                              "fields of each line replace the backup's for that module: one backup\n"
                              "commissions many. Each module then keeps its own bus address unless address=\n"
                              "is given; a run that would leave two modules with one ip, or two at one\n"
                              "address on one line, is refused.\n\n";
const char kScanAddressesFooter[] = "Asks each address on the connection's host, port or line; --timeout bounds\n"
                                    "the wait for each. Each module is printed as it answers.\n\n";
const char kScanHostsFooter[] = "A.B.C.D/N tries the network's hosts, without its own and its broadcast\n"
                                "address. Asks each host at --port and --address; prints a HOST:PORT/ADDRESS\n"
                                "line, a line of a targets file, for each module as it answers.\n\n";
const char kDiscoverFooter[] = "Sends the identification of each address, once to the broadcast address of\n"
                               "every network of the PC (or of --via's alone) and to 255.255.255.255, at\n"
                               "--port (5000 unless given), and gathers replies for --timeout after the last.\n"
                               "Prints a HOST:PORT/ADDRESS line, a line of a targets file, for each module as\n"
                               "it answers; --json adds \"reachable\", \"interface\" and \"via\". Routers pass\n"
                               "no broadcast: a module on a foreign subnet is found only on the PC's own link,\n"
                               "and is reached by its IP once the PC has an address in its network or a\n"
                               "route. A module's firmware may not answer a broadcast: scan-hosts then.\n\n";

// The help fits an 80-column terminal. CLI11 opens every group of options
// with a blank line and ends every group but the last with another: the
// group that follows another one gets one; and it wraps no description:
// each is wrapped beside the names' column here.
class HelpFormatter : public CLI::Formatter {
public:
    // One less than the terminal's 80 columns, so a full line leaves the last column free.
    static constexpr size_t kWidth = 79;
    static constexpr size_t kNames = 24;

    HelpFormatter(std::string followingGroup, std::string unbroken)
        : followingGroup_(std::move(followingGroup))
        , unbroken_(std::move(unbroken))
    {
        // CLI11 must indent by the same width that wrapped() subtracts, or the lines would run
        // past kWidth.
        column_width(kNames);
    }
    std::string make_group(std::string group, bool isPositional, std::vector<const CLI::Option *> opts) const override
    {
        // Compared before `group` is moved from in the next statement.
        const bool following = group == followingGroup_;
        const std::string text = CLI::Formatter::make_group(std::move(group), isPositional, std::move(opts));
        // Drops the leading line end, since the group before has already left a blank line.
        return following ? text.substr(1) : text;
    }
    std::string make_option_desc(const CLI::Option *option) const override
    {
        return wrapped(CLI::Formatter::make_option_desc(option));
    }
    // Writes the entry itself so that the command's description can pass through wrapped() first;
    // the names keep the same column as the options.
    std::string make_subcommand(const CLI::App *command) const override
    {
        std::stringstream out;
        CLI::detail::format_help(out, command->get_display_name(true), wrapped(command->get_description()), kNames);
        return out.str();
    }

private:
    // Words into lines of the room beside the names; CLI11 indents each.
    // `unbroken_` is one word, blanks and all: a path cut at its blank
    // could not be copied.
    std::string wrapped(const std::string &text) const
    {
        // 79 - 24 leaves 55 characters a line.
        const size_t room = kWidth - kNames;
        std::string out;
        // Where the current line begins in `out`; out.size() - lineStart is thus its length so
        // far, and equal values mean an empty line.
        size_t lineStart = 0;
        // The cast matters: isspace is undefined for a negative char, which a byte of a UTF-8 path
        // can be.
        const auto blank = [&](size_t at) { return std::isspace(static_cast<unsigned char>(text[at])) != 0; };
        for (size_t at = 0; at < text.size();) {
            // Runs of blanks, line ends among them, are skipped here and come out as one blank or
            // one line break.
            if (blank(at)) {
                ++at;
                continue;
            }
            size_t end = at;
            // Tried only where a word starts. An empty `unbroken_` must be ruled out, as it would
            // match everywhere with length 0 and `at` would never advance.
            if (!unbroken_.empty() && text.compare(at, unbroken_.size(), unbroken_) == 0) {
                end = at + unbroken_.size();
            } else {
                while (end < text.size() && !blank(end))
                    ++end;
            }
            const std::string_view word(text.data() + at, end - at);
            // The 1 is the blank before the word: after 50 characters a word of 4 makes 55 and
            // fits, one of 5 makes 56 and starts a new line. The first test keeps a word longer
            // than the room from leaving an empty line before it; such a word stands whole and
            // overhangs.
            if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > room) {
                out += '\n';
                lineStart = out.size();
            } else if (out.size() > lineStart) {
                out += ' ';
            }
            out += word;
            at = end;
        }
        return out;
    }

    std::string followingGroup_;
    std::string unbroken_;
};

} // namespace

// The enum's value is the index, so a new Command needs its text at the same place and a larger
// array. An entry left out would be a null pointer, from which no std::string can be made.
std::string commandFooter(Command command)
{
    // Each command's own words, in the order of Command; restart has none.
    constexpr std::array<const char *, 9> kOwn = {
        kIdentifyFooter,      kGetFooter,       kSetFooter,     "", kBackupFooter, kRestoreFooter,
        kScanAddressesFooter, kScanHostsFooter, kDiscoverFooter};
    return std::string(kOwn[size_t(command)]) + kCommandFooter;
}

// Both texts are copied into the formatter, so the caller's strings need not outlive the call.
std::shared_ptr<CLI::Formatter> formatter(std::string followingGroup, std::string unbroken)
{
    return std::make_shared<HelpFormatter>(std::move(followingGroup), std::move(unbroken));
}

} // namespace cli::help

namespace cli {

// `command` is empty when the mistake came before any command was recognised, and the hint then
// names the general help. Both forms say that nothing was sent, so this fits only errors found
// before the first exchange.
std::string usageHint(const std::string &command)
{
    if (command.empty())
        return "Nothing was sent. Run kx4860 --help for the commands and options.";
    return "Nothing was sent. Run kx4860 " + command + " --help for its arguments.";
}

} // namespace cli
