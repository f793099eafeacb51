// The command line and what it comes to with the settings file, a targets
// file and a backup; nothing here sends anything.
#include "Options.h"
#include "CliSupport.h"
#include "Commands.h"
#include "Printable.h"
#include "Qxxx860.h"
#include "Resolve.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace cli;
using namespace kx;

// Follows a command line through two stages. parseArguments turns the words into Arguments, or
// into an exit code with an error, and still keeps the values as text; resolve then checks them
// and merges them with the settings file, the targets file and the backup into a Plan. Without a
// plan a Resolution carries the error, its kind and an exit code, which separates wrong usage from
// trouble with a file. Most tests pass through parse and the Resolving fixture, whose files live
// in a scratch folder. The last ones take a finished Endpoint or Plan and check its labels, its
// init block and the number of workers.
struct Parsed {
    ParsedArguments result;
    std::string out;
    std::string err;
};

// Puts the program name in front, as a real argv has it, and captures what would go to the
// terminal. The pointers in argv refer to the strings in args, so args must not change once they
// are collected.
Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "kx4860");
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out;
    Parsed parsed{parseArguments(int(argv.size()), argv.data(), out), {}, {}};
    // Read after parseArguments has returned, since the help text is written to the stream during
    // that call.
    parsed.out = out.str();
    parsed.err = parsed.result.error;
    return parsed;
}

// Gives each test its own settings file path in a fresh folder. GoogleTest builds a new fixture
// object for each test, so nothing written by one is seen by the next.
class Resolving : public ::testing::Test {
protected:
    // Parses and resolves in one go. A line that does not even parse is recorded as a failure and
    // gives an empty Resolution, so that the missing arguments are never dereferenced.
    Resolution resolveArgs(const std::vector<std::string> &args) const
    {
        const Parsed parsed = parse(args);
        EXPECT_TRUE(parsed.result.arguments) << parsed.err;
        if (!parsed.result.arguments)
            return {};
        // The settings path is passed in, so a settings file that the user of this machine may
        // have is not read.
        return resolve(*parsed.result.arguments, settings());
    }
    std::filesystem::path settings() const { return folder / "W_kx4860.ini"; }
    // Takes readable UTF-8 with plain line feeds and stores it as Windows-1250 with CR LF, the
    // form the reader expects. Calling it again replaces the file.
    void writeSettings(const std::string &utf8) const { writeFile(settings(), settingsText(utf8)); }

    ScratchFolder folder;
};

TEST(CommandLine, HelpNamesEveryOptionAndTheSettingsFile)
{
    const Parsed help = parse({"--help"});
    // Help leaves no arguments to run, yet its exit code is 0: the caller has to look at the code
    // to tell it from an error.
    EXPECT_FALSE(help.result.arguments);
    EXPECT_EQ(help.result.exitCode, 0);
    // The help prints the path that applies on this machine, so the expected text is computed and
    // not written out.
    const std::string settingsFile = kx::settingsReadPath().string();
    // c_str() keeps the elements of the list one type, const char *, and settingsFile lives until
    // the loop is over.
    for (const std::string text : {"--settings FILE",
                                   "--interface NAME",
                                   "--host TEXT",
                                   "--port N",
                                   "--timeout MS",
                                   "--com-port N",
                                   "--isa-base HEX",
                                   "-a,--address N",
                                   "-b,--baud RATE",
                                   "--pause MS",
                                   "--json",
                                   "-j,--jobs N",
                                   "--targets FILE",
                                   settingsFile.c_str(),
                                   "identify",
                                   "get",
                                   "set",
                                   "restart",
                                   "backup",
                                   "restore",
                                   "scan-addresses",
                                   "scan-hosts",
                                   "discover",
                                   "Exit codes"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_EQ(help.err, "");
    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.result.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("kx4860 1.")) << version.out;

    // One or more words per command that its own --help must contain, mainly the form of its
    // arguments. A command may stand here several times and its help is then produced again.
    const std::pair<const char *, const char *> commands[] = {{"get", "FIELD"},
                                                              {"set", "FIELD=VALUE"},
                                                              {"restore", "--dry-run"},
                                                              {"restore", "--force"},
                                                              {"backup", "FILE"},
                                                              {"scan-addresses", "RANGE"},
                                                              {"scan-hosts", "A.B.C.D/N"},
                                                              {"discover", "--via A.B.C.D"},
                                                              {"discover", "ADDRESSES"},
                                                              {"identify", "version"},
                                                              {"restart", "kx4860 --help"}};
    for (const auto &[command, text] : commands) {
        const Parsed own = parse({command, "--help"});
        EXPECT_EQ(own.result.exitCode, 0) << command;
        EXPECT_NE(own.out.find(text), std::string::npos) << command << " --help lacks " << text << ":\n" << own.out;
    }
}

TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        const char *error;
        const char *command; // whose help the pointer names
        // Whether --json was recognised although the line failed, so that the error can still be
        // reported in that form.
        bool json;
    };
    // The command is recorded even when the fault stands before it, as in --bogus identify, so the
    // hint can point to that command's help. An unknown word such as frob gives no command, and
    // the hint is the general one.
    const Case cases[] = {
        {{},
         "name a command: identify, get, set, restart, backup, restore, scan-addresses, scan-hosts, discover",
         "",
         false},
        {{"frob"},
         "\"frob\" is no command; the commands: identify, get, set, restart, backup, restore, scan-addresses, "
         "scan-hosts, discover",
         "",
         false},
        {{"--bogus", "identify"}, "The following argument was not expected: --bogus", "identify", false},
        {{"--json", "identify", "--bogus"}, "The following argument was not expected: --bogus", "identify", true},
        {{"--port"}, "--port needs a value", "", false},
        {{"get", "--json", "--port"}, "--port needs a value", "get", true},
        {{"identify", "extra"}, "The following argument was not expected: extra", "identify", false},
        // --via is discover's own: it stands after the command.
        {{"--via", "10.2.0.1", "discover"},
         "The following arguments were not expected: 10.2.0.1 --via",
         "discover",
         false},
        {{"discover", "--via"}, "--via needs a value", "discover", false},
        {{"backup"}, "backup: name the file, or - for standard output", "backup", false},
        {{"restore", "--dry-run"}, "restore: name the backup file, or - for standard input", "restore", false},
        {{"scan-hosts"},
         "scan-hosts: name the hosts, as 10.0.0.0/24, 10.0.0.1-10.0.0.9 or 10.0.0.7",
         "scan-hosts",
         false},
    };
    for (const Case &c : cases) {
        const Parsed parsed = parse(c.args);
        EXPECT_FALSE(parsed.result.arguments) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.result.exitCode, kExitUsage) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.result.error, c.error);
        EXPECT_EQ(parsed.result.command, c.command);
        EXPECT_EQ(parsed.result.json, c.json) << ::testing::PrintToString(c.args);
        // The error travels in the result and nothing is written to the output stream.
        EXPECT_EQ(parsed.out, "");
    }
    // An empty command name selects the general help; any other name is put into the hint.
    EXPECT_EQ(usageHint(""), "Nothing was sent. Run kx4860 --help for the commands and options.");
    EXPECT_EQ(usageHint("set"), "Nothing was sent. Run kx4860 set --help for its arguments.");
}

TEST(CommandLine, EveryHelpLineFitsAnEightyColumnTerminal)
{
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const char *command :
         {"identify", "get", "set", "restart", "backup", "restore", "scan-addresses", "scan-hosts", "discover"})
        helps.push_back({command, "--help"});
    for (const auto &args : helps) {
        const Parsed help = parse(args);
        size_t start = 0;
        // Cuts the output at each line feed; start moves one past it so that the next line does
        // not begin with it.
        for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = help.out.substr(start, end - start);
            // The settings file's name is the machine's; the rest is ours.
            if (line.find(kx::settingsReadPath().string()) == std::string::npos) {
                // size() counts bytes, so a character outside ASCII would weigh more than one
                // column. The limit is 79, one below the width of eighty.
                EXPECT_LE(line.size(), 79u) << args[0] << ": " << line;
            }
        }
    }
}

TEST(CommandLine, OptionsBeforeOrAfterTheCommandTheLastOneCounting)
{
    // The address is given twice, once on each side of the command, and the later 4 replaces 3.
    // The fields ip and mask are separated by options and still end up together in words, in the
    // order typed.
    const Parsed parsed = parse({"-a", "3", "get", "ip", "--json", "--address", "4", "mask", "-j", "8"});
    ASSERT_TRUE(parsed.result.arguments) << parsed.err;
    const Arguments &a = *parsed.result.arguments;
    EXPECT_EQ(a.command, Command::Get);
    EXPECT_EQ(a.words, (std::vector<std::string>{"ip", "mask"}));
    EXPECT_TRUE(a.json);
    // Still text at this stage: parsing does not convert or check ranges, which is left to
    // resolve.
    EXPECT_EQ(a.address, "4");
    EXPECT_EQ(a.jobs, "8");
}

TEST_F(Resolving, TheSettingsFileGivesTheConnection)
{
    // The two network sections hold different hosts and ports, so the result shows which of them
    // was read.
    writeSettings("[Připojení]\nRozhraní=LAN\nAdresa=7\nRychlost=19200\n"
                  "[LAN]\nIP adresa=127.0.0.9\nUDP port=5009\nUDP timeout=250\n"
                  "[KX-4860]\nIP adresa=127.0.0.8\nUDP port=5008\nUDP timeout=80\n");
    const Resolution fromFile = resolveArgs({"identify"});
    ASSERT_TRUE(fromFile.plan) << fromFile.error;
    const Endpoint &e = fromFile.plan->connection;
    // LAN in the file comes out as type 5, the number that --interface also accepts.
    EXPECT_EQ(e.type, 5);
    EXPECT_EQ(e.host, "127.0.0.9");
    EXPECT_EQ(e.port, 5009);
    EXPECT_EQ(e.timeout, 250);
    EXPECT_EQ(e.address, 7);
    // The endpoint stores an index, so it is turned back into a rate before it is compared with
    // the file's 19200.
    EXPECT_EQ(kx::BaudFromIndex(e.baudIndex), 19200);
    // Pause and jobs are not in the file; 1 and 32 are what applies when no option names them.
    EXPECT_EQ(fromFile.plan->pauseMs, 1);
    EXPECT_EQ(fromFile.plan->jobs, 32);

    // The option replaces the interface named in the file, and with it the section from which host
    // and port are taken.
    const Resolution converter = resolveArgs({"--interface", "kx", "identify"});
    ASSERT_TRUE(converter.plan) << converter.error;
    EXPECT_EQ(converter.plan->connection.host, "127.0.0.8") << "the converter's own section";
    EXPECT_EQ(converter.plan->connection.port, 5008);

    // Every value the file gives is overridden here except the interface. Zero is a valid pause,
    // and the rate 600 is index 0, so neither zero may be mistaken for "not given".
    const Resolution overridden = resolveArgs({"--host", "127.0.0.3", "--port", "6000", "--timeout", "50", "-a", "16",
                                               "-b", "600", "--pause", "0", "-j", "4", "identify"});
    ASSERT_TRUE(overridden.plan) << overridden.error;
    const Endpoint &o = overridden.plan->connection;
    EXPECT_EQ(o.host, "127.0.0.3");
    EXPECT_EQ(o.port, 6000);
    EXPECT_EQ(o.timeout, 50);
    EXPECT_EQ(o.address, 16);
    EXPECT_EQ(o.baudIndex, 0);
    EXPECT_EQ(overridden.plan->pauseMs, 0);
    EXPECT_EQ(overridden.plan->jobs, 4);
    // Compared with the full encoded text after three resolutions: options take effect for the run
    // and are not stored.
    EXPECT_EQ(readFile(settings()), settingsText("[Připojení]\nRozhraní=LAN\nAdresa=7\nRychlost=19200\n"
                                                 "[LAN]\nIP adresa=127.0.0.9\nUDP port=5009\nUDP timeout=250\n"
                                                 "[KX-4860]\nIP adresa=127.0.0.8\nUDP port=5008\nUDP timeout=80\n"))
        << "read only";
}

TEST_F(Resolving, SettingsProblemsExitWithThree)
{
    struct Case {
        const char *settings; // null: no file
        std::vector<std::string> args;
        const char *error;
    };
    // The default file may be absent when options name the interface, but a file named with
    // --settings must exist: the second case fails although --interface lan is given. Values
    // inside the file are checked like options, so port 0 and port 70000 are both errors, reported
    // with their section and key.
    const Case cases[] = {
        {nullptr, {"identify"}, "no settings file"},
        {nullptr, {"--settings", (folder / "other.ini").string(), "--interface", "lan", "identify"}, "no such file"},
        {"[Připojení]\nAdresa=1\n", {"identify"}, "names no interface ([Připojení] Rozhraní)"},
        {"[Připojení]\nRozhraní=Modem\n", {"identify"}, "names no known interface"},
        {"[Připojení]\nRozhraní=LAN\nRychlost=1234\n", {"identify"}, "Rychlost 1234 is no baud rate"},
        {"[Připojení]\nRozhraní=LAN\n[LAN]\nUDP port=70000\n", {"identify"}, "[LAN] UDP port 70000"},
        {"[Připojení]\nRozhraní=LAN\n[LAN]\nUDP port=0\n", {"identify"}, "[LAN] UDP port 0 is not a number 1-65535"},
        {"[Připojení]\nRozhraní=LAN\n[LAN]\nIP adresa=a b\n", {"identify"}, "[LAN] IP adresa: \"a b\""},
    };
    for (const Case &c : cases) {
        // Removes the previous case's file first, so a null entry really runs without one.
        std::filesystem::remove(settings());
        if (c.settings)
            writeSettings(c.settings);
        const Resolution r = resolveArgs(c.args);
        EXPECT_FALSE(r.plan) << c.error;
        EXPECT_EQ(r.exitCode, kExitFile) << c.error;
        EXPECT_EQ(r.kind, "settings") << c.error;
        // A search within the message and not a comparison, because the full text may also hold
        // the path of the scratch folder.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // Saved as "Unicode" by a Windows editor: said so, not "names no interface".
    writeFile(settings(), std::string("\xFF\xFE[\0P\0]\0", 8));
    // The bytes were written without settingsText, as the encoding is the point here. They are
    // eight: the two of the mark, then three characters of two bytes each.
    const Resolution utf16 = resolveArgs({"identify"});
    EXPECT_EQ(utf16.exitCode, kExitFile);
    EXPECT_NE(utf16.error.find("is saved in UTF-16LE (\"Unicode\")"), std::string::npos) << utf16.error;
    std::filesystem::remove(settings());
    // A folder exists under the name but cannot be read as settings. It is an error even with
    // --interface lan and is not treated like an absent file.
    std::filesystem::create_directory(settings());
    EXPECT_EQ(resolveArgs({"--interface", "lan", "identify"}).exitCode, kExitFile) << "a folder by that name";
}

TEST_F(Resolving, WithoutASettingsFileTheOptionsAlone)
{
    // baud is named twice and accepted, as get just collects the fields to read; set refuses a
    // field given twice.
    const Resolution r = resolveArgs({"--interface", "usb", "-a", "2", "get", "baud", "ip", "baud"});
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_EQ(r.plan->connection.type, 3);
    EXPECT_EQ(r.plan->connection.address, 2);
    EXPECT_TRUE(r.plan->fields.contains(Field::Baud));
    EXPECT_TRUE(r.plan->fields.contains(Field::Ip));
    EXPECT_FALSE(r.plan->fields.contains(Field::Mask));
    // The interface may be given by its number, 3 for usb. A get without field names means all
    // fields.
    const Resolution all = resolveArgs({"--interface", "3", "get"});
    ASSERT_TRUE(all.plan);
    for (const Field field : kFields)
        EXPECT_TRUE(all.plan->fields.contains(field));
    // Address 0 is a choice made for the user, so a note says so; naming the address with -a
    // removes the note.
    EXPECT_EQ(all.notes, std::vector<std::string>{"no settings file: module address 0 (-a names another)"});
    EXPECT_TRUE(r.notes.empty()) << "-a was given";

    // Over the LAN the defaults would send to somebody's network: the host
    // must be named, but where the command names its hosts itself.
    const Resolution noHost = resolveArgs({"--interface", "lan", "-a", "1", "identify"});
    EXPECT_FALSE(noHost.plan);
    // A usage error and not a file error: the missing file is allowed, and it is the --host option
    // that would complete the line.
    EXPECT_EQ(noHost.exitCode, kExitUsage);
    EXPECT_EQ(noHost.error,
              "no settings file " + quotedPath(settings().string()) + " gives the module's host: name it with --host");
    const Resolution withHost = resolveArgs({"--interface", "kx", "--host", "127.0.0.2", "get"});
    ASSERT_TRUE(withHost.plan) << withHost.error;
    // The single note is again the one about the address, since --host was given but -a was not.
    EXPECT_EQ(withHost.notes.size(), 1u);
    // The range on the command line names the hosts, so neither --host nor a settings file is
    // needed.
    const Resolution hosts = resolveArgs({"--interface", "lan", "scan-hosts", "127.0.0.2-127.0.0.4"});
    ASSERT_TRUE(hosts.plan) << hosts.error;
    const Resolution addresses = resolveArgs({"--interface", "lan", "--host", "127.0.0.2", "scan-addresses"});
    ASSERT_TRUE(addresses.plan) << addresses.error;
    EXPECT_TRUE(addresses.notes.empty()) << "a scan of addresses uses none";
}

// discover: the connection's bus address and time-out unless given, the
// factory's port rather than a known module's, and no host asked for.
TEST_F(Resolving, DiscoverTakesTheAddressAndTimeOutButNotThePortOfTheSettings)
{
    // Port 5009 is deliberately not 5000, so a discover that took the port from the file would
    // fail in the cases below.
    writeSettings("[Připojení]\nRozhraní=LAN\nAdresa=7\n[LAN]\nIP adresa=127.0.0.9\nUDP port=5009\nUDP timeout=250\n");
    struct Case {
        std::vector<std::string> args;
        AddressRange addresses;
        int port;
        int timeout;
        // Empty when --via is not given, which the comparison tells apart from an address of 0.
        std::optional<uint32_t> via;
    };
    const Case cases[] = {
        {{"discover"}, {7, 7}, 5000, 250, {}},
        {{"-a", "3", "--port", "5001", "--timeout", "40", "discover"}, {3, 3}, 5001, 40, {}},
        {{"discover", "0-255", "--via", "10.2.0.1"}, {0, 255}, 5000, 250, 0x0A020001},
        {{"discover", "9", "--port", "6000"}, {9, 9}, 6000, 250, {}},
    };
    for (const Case &c : cases) {
        const Resolution r = resolveArgs(c.args);
        ASSERT_TRUE(r.plan) << r.error;
        EXPECT_EQ(r.plan->command, Command::Discover);
        EXPECT_EQ(r.plan->addresses.first, c.addresses.first) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.plan->addresses.last, c.addresses.last) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.plan->connection.port, c.port) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.plan->connection.timeout, c.timeout) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.plan->via, c.via) << ::testing::PrintToString(c.args);
    }
    // Without a settings file no host is needed; the bus address chosen for
    // the user is said only where the command has no range.
    std::filesystem::remove(settings());
    const Resolution bare = resolveArgs({"--interface", "lan", "discover"});
    ASSERT_TRUE(bare.plan) << bare.error;
    // The same note as for other commands, because without a range discover falls back on address
    // 0.
    EXPECT_EQ(bare.notes, std::vector<std::string>{"no settings file: module address 0 (-a names another)"});
    // The range decides the addresses, so no default was chosen and there is nothing to note.
    const Resolution ranged = resolveArgs({"--interface", "lan", "discover", "0-31"});
    ASSERT_TRUE(ranged.plan) << ranged.error;
    EXPECT_TRUE(ranged.notes.empty());
}

TEST_F(Resolving, InvalidValuesExitWithTwo)
{
    // A usable connection, so that each case below fails for its own words and not for a missing
    // interface or host. It also makes lan the interface wherever a case names no other.
    writeSettings("[Připojení]\nRozhraní=LAN\n[LAN]\nIP adresa=127.0.0.2\n");
    // Each text is the beginning of the expected message; null checks the exit code and the kind
    // alone. Options that belong to another interface are refused rather than ignored, as with
    // --com-port on lan. The size of a /8 is 2 to the power of 24 less 2, that is 16777214.
    // Standard input can serve one reader only, so restore cannot take both its backup and the
    // targets from "-".
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {{"--interface", "serial", "identify"}, "--interface: \"serial\" is none of com, isa, pci, usb, kx, lan"},
        {{"--interface", "6", "identify"}, "--interface: \"6\" is none"},
        {{"--port", "65536", "identify"}, "--port: \"65536\" is not a number 1-65535"},
        {{"--port", "0", "identify"}, "--port: \"0\" is not a number 1-65535"},
        {{"--port", "0x10", "identify"}, "--port: \"0x10\" is not a number 1-65535"},
        {{"-a", "$1F", "identify"}, "--address: \"$1F\" is not a number 0-255"},
        {{"-a", "+10", "identify"}, "--address: \"+10\" is not a number 0-255"},
        {{"-a", "-0", "identify"}, "--address: \"-0\" is not a number 0-255"},
        {{"-a", "007", "identify"}, "--address: \"007\" is not a number 0-255"},
        {{"-b", "09600", "identify"}, "--baud: \"09600\" is not one of 600"},
        {{"set", "udp-port=0"}, "set: udp-port: \"0\" is not a number 1-65535"},
        {{"set", "address=0x10"}, "set: address: \"0x10\" is not a number 0-255"},
        {{"backup", ""}, "backup: name the file, or - for standard output"},
        {{"--port", "", "identify"}, nullptr},
        {{"--timeout", "-5", "identify"}, "--timeout: \"-5\" is not a number 0-65535"},
        {{"-a", "256", "identify"}, "--address: \"256\" is not a number 0-255"},
        {{"-b", "9601", "identify"}, "--baud: \"9601\" is not one of 600"},
        {{"--pause", "10001", "identify"}, "--pause: \"10001\" is not a number 0-10000"},
        {{"-j", "0", "identify"}, "--jobs: \"0\" is not a number 1-256"},
        {{"-j", "257", "identify"}, "--jobs: \"257\" is not a number 1-256"},
        {{"--host", "127.0.0.256", "identify"}, "--host: \"127.0.0.256\" is not an IPv4 address or host name"},
        {{"--com-port", "2", "identify"}, "--com-port applies to the com interface only, and the interface is lan"},
        {{"--interface", "com", "--com-port", "0", "identify"}, "--com-port: \"0\" is not a number 1-255"},
        {{"--interface", "com", "--port", "1", "identify"}, "--port applies to the lan and kx interfaces only"},
        {{"--interface", "isa", "--isa-base", "1000h", "identify"}, "--isa-base: \"1000h\" is not a hexadecimal"},
        {{"--interface", "isa", "--isa-base", "h", "identify"}, "--isa-base: \"h\""},
        {{"--isa-base", "300h", "identify"}, "--isa-base applies to the isa interface only"},
        {{"get", "speed"}, "get: \"speed\" is no field"},
        {{"set"}, "set: nothing to set"},
        {{"set", "ip=10.0.0.1", "ip=10.0.0.2"}, "set: ip is given twice"},
        {{"set", "udp-timeout=0"}, "set: udp-timeout: \"0\" is not a number 1-255"},
        {{"scan-addresses", "0-256"}, "scan-addresses: \"0-256\" is not an address range"},
        {{"scan-hosts", "127.0.0.0/8"}, "scan-hosts: range \"127.0.0.0/8\" holds 16777214 addresses"},
        {{"--interface", "usb", "scan-hosts", "127.0.0.1"}, "scan-hosts works over the lan interface only"},
        {{"--targets", "-", "scan-addresses"}, "the scans take no --targets"},
        {{"--interface", "kx", "discover"}, "discover works over the lan interface only, and the interface is kx"},
        {{"--interface", "usb", "discover", "1"},
         "discover works over the lan interface only, and the interface is usb"},
        {{"discover", "1-0"}, "discover: address range \"1-0\" ends before it starts"},
        {{"discover", "--via", "10.2.0"}, "--via: \"10.2.0\" is not an IPv4 address A.B.C.D"},
        {{"discover", "--via", "host.example"}, "--via: \"host.example\" is not an IPv4 address A.B.C.D"},
        {{"--targets", "-", "discover"}, "discover takes no --targets"},
        {{"--trace", "-", "discover"}, "discover takes no --trace"},
        {{"--targets", "-", "backup", "-"}, "backup with --targets: name a folder"},
        {{"--targets", "-", "restore", "-"}, "restore: the backup and the targets cannot both"},
    };
    for (const auto &[args, error] : cases) {
        const Resolution r = resolveArgs(args);
        EXPECT_FALSE(r.plan) << ::testing::PrintToString(args);
        EXPECT_EQ(r.exitCode, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(r.kind, "usage");
        if (error) {
            EXPECT_TRUE(r.error.starts_with(error)) << r.error;
        }
    }
    // An error in a command's own words points to that command's help.
    EXPECT_TRUE(resolveArgs({"set", "udp-port=0"}).ofCommand);
    // Here set and its word are fine and the fault lies in a general option, so the hint must not
    // send the user to the help of set.
    EXPECT_FALSE(resolveArgs({"--port", "0", "set", "udp-port=1"}).ofCommand);
    const Resolution hex = resolveArgs({"--interface", "isa", "--isa-base", "2a0H", "identify"});
    ASSERT_TRUE(hex.plan) << hex.error;
    // The base is read as hexadecimal with a trailing h, and upper or lower case makes no
    // difference: 2a0H is 0x2A0.
    EXPECT_EQ(hex.plan->connection.isaBase, 0x2A0);
}

TEST_F(Resolving, TargetsTakeTheConnectionForWhatTheyLeaveOut)
{
    writeSettings("[Připojení]\nRozhraní=LAN\nAdresa=1\n[LAN]\nIP adresa=127.0.0.2\nUDP port=5000\n");
    // One line with a host alone, one with an address alone, and one with host, port and address.
    // The fields that follow a target belong to that line.
    writeFile(folder / "targets.txt", "127.0.0.3\n/4 ip=10.0.0.4\n127.0.0.5:5005/5 ip=10.0.0.5 udp-timeout=9\n");
    const Resolution r = resolveArgs({"--targets", (folder / "targets.txt").string(), "set", "udp-timeout=20"});
    ASSERT_TRUE(r.plan) << r.error;
    ASSERT_EQ(r.plan->targets.size(), 3u);
    const auto &t = r.plan->targets;
    // Port 5000 and address 1 are filled in from the settings; the next line, /4, takes the host
    // and port from there and replaces just the address.
    EXPECT_EQ(endpointLabel(t[0].endpoint), "127.0.0.3:5000/1");
    EXPECT_EQ(endpointLabel(t[1].endpoint), "127.0.0.2:5000/4");
    EXPECT_EQ(endpointLabel(t[2].endpoint), "127.0.0.5:5005/5");
    EXPECT_EQ(t[0].fields.values.udpTimeout, 20);
    // The ip of the second and third lines must not leak into the first, as each target has its
    // own set of fields.
    EXPECT_FALSE(t[0].fields.contains(Field::Ip));
    EXPECT_EQ(t[1].fields.values.ip, (std::array<uint8_t, 4>{10, 0, 0, 4}));
    // The field from the command line applies to each target that does not set it itself.
    EXPECT_EQ(t[1].fields.values.udpTimeout, 20);
    EXPECT_EQ(t[2].fields.values.udpTimeout, 9) << "the line over the command line";
    // Lines are counted from 1, so a message can name the line as an editor shows it.
    EXPECT_EQ(t[2].line, 3);
}

TEST_F(Resolving, TargetsFileProblems)
{
    writeSettings("[Připojení]\nRozhraní=LAN\nAdresa=1\n[LAN]\nIP adresa=127.0.0.2\nUDP port=5000\n");
    // Writes the targets, then puts --targets in front of the words. args is taken by value
    // because it is extended here.
    const auto withTargets = [&](const std::string &text, std::vector<std::string> args) {
        writeFile(folder / "t.txt", text);
        args.insert(args.begin(), {"--targets", (folder / "t.txt").string()});
        return resolveArgs(args);
    };
    const struct {
        const char *text;
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        {"127.0.0.3\n127.0.0.3:5000/1\n", {"get"}, "line 2: module 127.0.0.3:5000/1 is named twice"},
        {"127.0.0.3\n", {"set"}, "line 1: nothing to set"},
        {"# none\n", {"get"}, "names no module"},
        {"127.0.0.3:x\n", {"get"}, "line 1: UDP port \"x\""},
    };
    for (const auto &c : cases) {
        const Resolution r = withTargets(c.text, c.args);
        EXPECT_EQ(r.exitCode, kExitUsage) << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    const Resolution missing = resolveArgs({"--targets", (folder / "none.txt").string(), "get"});
    // A file that is not there has the file exit code, whereas wrong text inside a targets file
    // counts as wrong usage.
    EXPECT_EQ(missing.exitCode, kExitFile);
    EXPECT_NE(missing.error.find("no such file"), std::string::npos) << missing.error;

    writeFile(folder / "t.txt", "127.0.0.3 ip=10.0.0.1\n");
    // One targets file can serve set and get alike: get reads the fields named on the command line
    // and drops the line's ip value.
    const Resolution get = resolveArgs({"--targets", (folder / "t.txt").string(), "get", "address"});
    ASSERT_TRUE(get.plan) << "a line's fields are passed over by get";
    EXPECT_FALSE(get.plan->targets[0].fields.contains(Field::Ip));
    EXPECT_TRUE(get.plan->targets[0].fields.contains(Field::Address));
    writeFile(folder / "t.txt", "127.0.0.3 ip=10.0.0\n");
    // The incomplete ip would not be used by get, yet the line is refused, so the same file cannot
    // pass here and fail under set.
    EXPECT_EQ(resolveArgs({"--targets", (folder / "t.txt").string(), "get"}).exitCode, kExitUsage) << "but checked";

    writeFile(folder / "t.txt", "127.0.0.3\n");
    // Over usb a target is the bus address alone, so a line with a host is refused with the form
    // to write instead.
    const Resolution usb = resolveArgs({"--interface", "usb", "--targets", (folder / "t.txt").string(), "get"});
    EXPECT_EQ(usb.exitCode, kExitUsage);
    EXPECT_NE(usb.error.find("the usb interface takes no host or port; write /ADDRESS"), std::string::npos)
        << usb.error;
}

TEST_F(Resolving, RestoreReadsItsBackupFirst)
{
    writeSettings("[Připojení]\nRozhraní=LAN\n[LAN]\nIP adresa=127.0.0.2\n");
    const std::string backup = (folder / "b.json").string();
    // The file does not exist yet, which is a file error already while resolving, before a plan
    // could be carried out.
    EXPECT_EQ(resolveArgs({"restore", backup}).exitCode, kExitFile);
    writeFile(backup, "{\"format\": 1}");
    const Resolution broken = resolveArgs({"restore", backup});
    EXPECT_EQ(broken.exitCode, kExitFile);
    // The format number is accepted, so the message comes from the next check, which finds that
    // "time" is missing. The reason from parseBackup is carried into the message.
    EXPECT_NE(broken.error.find("is no usable backup: \"time\" is missing"), std::string::npos) << broken.error;

    writeFile(backup, R"({"format": 1, "time": "t", "type": "KX-4860 ", "version": "2.01", "address": 1,
                         "baud": 9600, "ip": "10.0.0.1", "mask": "255.0.0.0", "gateway": "10.0.0.254",
                         "udp-port": 5000, "udp-timeout": 10})");
    // A bad FIELD=VALUE is a usage error even though the backup itself is now good, so the two
    // causes keep different exit codes.
    EXPECT_EQ(resolveArgs({"restore", backup, "ip=10.0.0"}).exitCode, kExitUsage);
    const Resolution r = resolveArgs({"restore", backup, "ip=10.0.0.2", "--dry-run"});
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_TRUE(r.plan->dryRun);
    EXPECT_FALSE(r.plan->force);
    EXPECT_EQ(r.plan->fields.values.ip, (std::array<uint8_t, 4>{10, 0, 0, 2}));
    EXPECT_EQ(r.plan->fields.values.mask, (std::array<uint8_t, 4>{255, 0, 0, 0}));
    // The type name is kept with its trailing space, just as the file holds it.
    EXPECT_EQ(r.plan->backup.typeName, "KX-4860 ");
}

TEST_F(Resolving, OneBackupForManyKeepsEachAddressAndRefusesClashes)
{
    writeFile(folder / "b.json", R"({"format": 1, "time": "t", "type": "KX-4860 ", "version": "2.01", "address": 1,
                                    "baud": 9600, "ip": "10.0.0.1", "mask": "255.0.0.0", "gateway": "10.0.0.254",
                                    "udp-port": 5000, "udp-timeout": 10})");
    const std::string backup = (folder / "b.json").string();
    // Names usb explicitly because this test writes no settings file. Each call overwrites t.txt,
    // which is fine as the targets are already read when resolveArgs returns.
    const auto withTargets = [&](const std::string &text, std::vector<std::string> args) {
        writeFile(folder / "t.txt", text);
        args.insert(args.begin(), {"--interface", "usb", "--targets", (folder / "t.txt").string()});
        return resolveArgs(args);
    };
    // The backup holds address 1. Giving it to all three modules would make them answer at one
    // address, so each keeps the address of its line unless address= says otherwise.
    const Resolution each = withTargets("/1 ip=10.0.0.11\n/2 ip=10.0.0.12\n/3 ip=10.0.0.13\n", {"restore", backup});
    ASSERT_TRUE(each.plan) << each.error;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(each.plan->targets[i].fields.values.address, i + 1) << "its own, not the backup's 1";
        EXPECT_EQ(each.plan->targets[i].fields.values.ip[3], 11 + i);
    }
    // A module may still be moved on purpose: the one at /2 gets address 7, which collides with
    // nobody.
    const Resolution moved = withTargets("/1 ip=10.0.0.11\n/2 ip=10.0.0.12 address=7\n", {"restore", backup});
    ASSERT_TRUE(moved.plan) << moved.error;
    EXPECT_EQ(moved.plan->targets[1].fields.values.address, 7);

    const std::pair<Resolution, std::string> refused[] = {
        {withTargets("/1 ip=10.0.0.11\n/2\n/3\n", {"restore", backup}),
         "lines 2 and 3 would leave two modules with the ip 10.0.0.1; give each line its own ip="},
        {withTargets("/1 ip=10.0.0.11\n/2 ip=10.0.0.12\n", {"restore", backup, "address=4"}),
         "lines 1 and 2 would leave two modules at address 4 on the usb line; give each line its own address="},
        {withTargets("/1\n/2 address=1\n", {"set", "udp-timeout=9"}),
         "lines 1 and 2 would leave two modules at address 1 on the usb line"},
        {withTargets("/1\n/2\n", {"set", "ip=10.0.0.9"}), "lines 1 and 2 would leave two modules with the ip"},
    };
    for (const auto &[r, error] : refused) {
        EXPECT_EQ(r.exitCode, kExitUsage);
        EXPECT_NE(r.error.find(error), std::string::npos) << r.error;
    }
    EXPECT_TRUE(withTargets("/1\n/2\n", {"set", "udp-timeout=9"}).plan) << "the same time-out for all is fine";
}

TEST(Endpoints, LabelsOptionsAndInitBlocks)
{
    Endpoint lan;
    lan.type = 5;
    lan.host = "127.0.0.2";
    lan.port = 5001;
    lan.timeout = 70;
    lan.address = 3;
    EXPECT_EQ(endpointLabel(lan), "127.0.0.2:5001/3");
    // The baud rate comes from the default index, as none was set. The time-out of 70 does not
    // appear among the options.
    EXPECT_EQ(endpointOptions(lan), "--interface lan --host 127.0.0.2 --port 5001 --address 3 --baud 9600");
    // Declared outside the call because the block holds the host as a pointer stored in a number.
    // The text behind that pointer must live as long as the block is used.
    std::string hostText;
    const kx::InitBlock block = initBlockFor(lan, hostText);
    EXPECT_STREQ(reinterpret_cast<const char *>(block[KX_INIT_HOST]), "127.0.0.2");
    EXPECT_EQ(block[KX_INIT_PORT], 5001);
    EXPECT_EQ(block[KX_INIT_TIMEOUT], 70);
    EXPECT_EQ(block[KX_INIT_FLAGS], 0) << "no window";

    // The type is left at its default, which is com. Its label has no host and shows the address
    // alone, the same form a targets file uses.
    Endpoint com;
    com.comPort = 4;
    com.address = 9;
    com.baudIndex = 8;
    EXPECT_EQ(endpointLabel(com), "/9");
    EXPECT_EQ(endpointOptions(com), "--interface com --com-port 4 --address 9 --baud 115200");
    // For com the first entry of the block is the port number; for isa, below, the same entry
    // holds the base address.
    EXPECT_EQ(initBlockFor(com, hostText)[0], 4);

    Endpoint isa;
    isa.type = 1;
    isa.isaBase = 0x2A0;
    // The base is printed in hexadecimal with a trailing h, a form that --isa-base reads back.
    EXPECT_EQ(endpointOptions(isa), "--interface isa --isa-base 2A0h --address 0 --baud 9600");
    EXPECT_EQ(initBlockFor(isa, hostText)[0], 0x2A0);
    Endpoint usb;
    usb.type = 3;
    // A usb endpoint puts nothing into the block. hostText was already passed for the other
    // endpoints, so this also shows that no host carries over.
    EXPECT_EQ(initBlockFor(usb, hostText), kx::InitBlock{});
}

TEST(Endpoints, WorkersOverTheLanAloneInParallel)
{
    Plan plan;
    plan.jobs = 32;
    // Types 0 to 4 get one worker, whatever the number of jobs asked for and however many targets
    // there are.
    for (uint8_t type = 0; type < 5; ++type) {
        plan.connection.type = type;
        EXPECT_EQ(effectiveJobs(plan, 256), 1) << int(type);
    }
    plan.connection.type = 5;
    EXPECT_EQ(effectiveJobs(plan, 256), 32);
    // The smaller of the jobs and the targets counts, so three targets do not start 32 workers.
    EXPECT_EQ(effectiveJobs(plan, 3), 3);
    // Never below one: an empty list still gives one worker and not zero.
    EXPECT_EQ(effectiveJobs(plan, 0), 1);
}

} // namespace
