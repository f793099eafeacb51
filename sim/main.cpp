// kx4860-sim: a software KX-4860 module on UDP, for trying the program and
// the driver library without hardware.
#include "Server.h"
#include "Stop.h"
#include "kx4860/Commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// One string, joined from the literals, so each line needs its own line end. The defaults in
// parentheses are plain text here; a change to a starting value in main() needs one here too.
const char kUsage[] = "usage: kx4860-sim [--bind ADDRESS] [--port PORT] [--verbose] [registers] [faults]\n"
                      "  --bind ADDRESS         IPv4 address to listen on (127.0.0.1); 0.0.0.0: every\n"
                      "                         interface, broadcasts included; a reply leaves from\n"
                      "                         the address of the interface it goes out on\n"
                      "  --port PORT            UDP port, 0 for any free one (5000)\n"
                      "  --verbose              print each request and reply on one line\n"
                      "  -h, --help             print this help and exit\n"
                      "registers at start:\n"
                      "  --address N            the module's bus address, 0-255 (1): register 63 and\n"
                      "                         the address it answers to\n"
                      "  --set R=V              register R (0-255) holds V (0-255); may be repeated;\n"
                      "                         --set 63=V changes the register, not the address\n"
                      "faults, for tests:\n"
                      "  --drop                 never reply\n"
                      "  --delay MS             reply MS milliseconds late\n"
                      "  --wrong-echo           echo another sub-index\n"
                      "  --bad-checksum         reply with a wrong checksum\n"
                      "  --lower-case           lower-case hexadecimal, checksum included\n"
                      "  --lower-case-data      lower-case hexadecimal in status and data only\n"
                      "  --non-hex              a data byte that is not hexadecimal\n"
                      "  --sixteen              sixteen data bytes in every reply\n"
                      "  --reply-length N       cut every reply to N bytes\n"
                      "  --ignore-writes-to R   do not keep writes to register R\n"
                      "  --fail-from R          no reply for registers R and above\n"
                      "  --fail-at R            no reply for register R\n"
                      "  --stray-from ADDRESS   first send a bogus reply from ADDRESS\n"
                      "  --flood N SIZE         with --stray-from, also N junk datagrams of SIZE bytes\n"
                      "  --pad-to N             fill every reply with junk to N bytes\n"
                      "  --garbage              reply with random bytes\n";

// An option's value that is not what it takes, in one line that names both.
std::invalid_argument wrongValue(const std::string &option, const std::string &text, const std::string &wanted)
{
    return std::invalid_argument(option + ": \"" + text + "\" is not " + wanted);
}

// Decimal only, and the whole text must be the number: "12x" stops at the x and an empty text has
// no digits, so both are refused. A number too large for long comes back from strtol as the
// largest long, which the range check then refuses.
int number(const std::string &option, const char *text, long low, long high)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high)
        throw wrongValue(option, text, "a number " + std::to_string(low) + "-" + std::to_string(high));
    return int(value);
}

// "R=V": a register and its value, each 0 to 255.
std::pair<int, int> assignment(const std::string &option, const char *text)
{
    const std::string pair = text;
    // Split at the first equals sign: "63=9" gives 63 and 9. With "1=2=3" the second part is
    // "2=3", which number() refuses, as it does an empty part.
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
        throw wrongValue(option, text, "R=V");
    // Braces evaluate from left to right, so with both parts wrong the error names the register's.
    return {number(option, pair.substr(0, equals).c_str(), 0, 255),
            number(option, pair.substr(equals + 1).c_str(), 0, 255)};
}

} // namespace

// Reads the whole command line before any socket is opened, then serves in this thread until a
// signal. Exit status 2 means a wrong command line, 1 a failure of the server at run time, and 0
// an ordinary end or the help.
int main(int argc, char **argv)
{
    std::string bind = "127.0.0.1";
    uint16_t port = kx4860::initial::kUdpPort;
    bool verbose = false;
    // Stays -1 when the option is not given, since 0 is an address one may ask for.
    int address = -1;
    // Kept in the order given, as the server to put them into does not exist yet.
    std::vector<std::pair<int, int>> registers;
    sim::Faults faults;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Moves i on to the value, so that the loop does not take it for an option next.
            // Whatever follows counts as the value: in "--port --verbose" number() is given
            // "--verbose" and refuses it.
            const auto value = [&]() -> const char * {
                if (i + 1 >= argc)
                    throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            // Of an option given twice the later one stands, except for --set, which adds up. The
            // two lower-case options share one field, so there too the last one given wins.
            if (arg == "--bind")
                bind = value();
            else if (arg == "--port")
                port = uint16_t(number(arg, value(), 0, 65535));
            else if (arg == "--verbose")
                verbose = true;
            else if (arg == "--address")
                address = number(arg, value(), 0, 255);
            else if (arg == "--set")
                registers.push_back(assignment(arg, value()));
            else if (arg == "--drop")
                faults.drop = true;
            else if (arg == "--delay")
                faults.delayMs = number(arg, value(), 0, 600000);
            else if (arg == "--wrong-echo")
                faults.wrongEcho = true;
            else if (arg == "--bad-checksum")
                faults.badChecksum = true;
            else if (arg == "--lower-case")
                faults.letterCase = sim::Faults::Case::LowerAll;
            else if (arg == "--lower-case-data")
                faults.letterCase = sim::Faults::Case::LowerData;
            else if (arg == "--non-hex")
                faults.nonHex = true;
            else if (arg == "--sixteen")
                faults.sixteenBytes = true;
            else if (arg == "--reply-length")
                faults.replyLength = number(arg, value(), 0, 65535);
            else if (arg == "--ignore-writes-to")
                faults.ignoreWritesTo = number(arg, value(), 0, 255);
            else if (arg == "--fail-from")
                faults.failFrom = number(arg, value(), 0, 255);
            else if (arg == "--fail-at")
                faults.failAt = number(arg, value(), 0, 255);
            else if (arg == "--stray-from")
                faults.strayFrom = value();
            else if (arg == "--flood") {
                // Two statements, because each call of value() takes the next argument: the count
                // has to be read before the size.
                faults.floodCount = number(arg, value(), 0, 100000);
                // 65507 is the most a UDP datagram carries over IPv4: 65535 less 20 bytes of IP
                // header and 8 of UDP header.
                faults.floodSize = number(arg, value(), 0, 65507);
            } else if (arg == "--pad-to")
                faults.padTo = number(arg, value(), 0, 65507);
            else if (arg == "--garbage")
                faults.garbage = true;
            else if (arg == "--help" || arg == "-h") {
                // Ends at once, so options after it are not looked at, while a wrong one before it
                // has already led to status 2.
                std::fputs(kUsage, stdout);
                return 0;
            } else
                throw std::invalid_argument("unknown option " + arg);
        }
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "kx4860-sim: %s (kx4860-sim --help lists the options)\n", error.what());
        return 2;
    }

    // A try of its own: std::runtime_error and std::invalid_argument are unrelated types, and each
    // leads to its own exit status.
    try {
        sim::Server server(bind, port);
        server.setVerbose(verbose);
        server.setFaults(faults);
        // The address goes before the registers, wherever the options stood on the command line,
        // so that with --address 5 and --set 63=9 the 9 is written last.
        if (address >= 0)
            server.setAddress(uint8_t(address));
        for (const auto &[index, value] : registers)
            server.setRegister(index, uint8_t(value));
        // Before the line that tells of listening, so that whoever waits for that line can send a
        // signal at once. One that comes before run() is not lost, as the wake-up stays pending
        // until the first wait.
        sim::stopOnSignals(server);
        // The port comes from the socket and not from the option: with --port 0 this is where the
        // chosen one is told.
        std::printf("kx4860-sim listening on %s:%u\n", bind.c_str(), unsigned(server.port()));
        // Into a pipe or a file the output is buffered, and the line would stay unseen while run()
        // serves.
        std::fflush(stdout);
        server.run();
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "kx4860-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
