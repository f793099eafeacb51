// The kx4860-sim program as a user starts it: a real process on an
// ephemeral loopback port, stopped with Ctrl+C.
#include "../support/Process.h"
#include "Framing.h"
#include "kx4860/ResultCodes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the simulator as a child process and talks to it over UDP. The constructor learns the port
// from the program's first line. If that line is missing or different, port stays 0, so tests
// check it before they ask anything.
class SimProgram {
public:
    explicit SimProgram(std::vector<std::string> extra)
        : process_(SIM_PATH, [&] {
            // Port 0 lets the system pick a free one, so test programs running side by side do not
            // collide. It goes first, before the test's own options.
            extra.insert(extra.begin(), {"--port", "0"});
            return extra;
        }())
    {
        // Reading this line also makes the constructor wait until the program says it is
        // listening, so a request sent afterwards is not too early.
        const auto line = process_.readLine();
        const std::string prefix = "kx4860-sim listening on 127.0.0.1:";
        if (line && line->starts_with(prefix))
            port = uint16_t(std::stoi(line->substr(prefix.size())));
    }

    // The value of register R as module `address` answers it; none without a reply.
    std::optional<int> registerValue(uint8_t r, uint8_t address = 1) const
    {
        const auto reply = ask({address, 102, 0, 0, r, r, 0, 0});
        if (!reply)
            return std::nullopt;
        const auto check = qlan::checkReply(qlan::requestText({address, 102, 0, 0, r, r, 0, 0}), *reply, 4);
        // A reply that fails the library's check counts as none too, so a value returned from here
        // has passed the checksum.
        return check.result == 0 ? std::optional<int>(check.data[2]) : std::nullopt;
    }

    // Sends the request from a fresh socket; the reply, or none within a second.
    std::optional<std::string> ask(const qlan::RequestBytes &bytes) const
    {
        // A new socket has its own port, so a late reply to an earlier request cannot be taken for
        // the answer to this one.
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const std::string datagram = qlan::requestDatagram(bytes);
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        pollfd entry{fd, POLLIN, 0};
        std::optional<std::string> reply;
        char buffer[2048];
        // poll returns 1 when a datagram has arrived and 0 when the 1000 ms run out, and in that
        // case the reply stays empty.
        if (poll(&entry, 1, 1000) == 1) {
            // An error gives a negative size and no reply. A datagram of no bytes would still
            // count as one, with an empty text.
            const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
            if (size >= 0)
                reply = std::string(buffer, size_t(size));
        }
        close(fd);
        return reply;
    }

    Process process_;
    uint16_t port = 0;
};

// Command 200 with sub-index 0, which asks for the first four characters of the identification.
const qlan::RequestBytes kIdentify = {1, 200, 0, 0, 0, 0, 0, 0};

TEST(SimProgram, AnswersLogsAndStopsOnCtrlC)
{
    SimProgram sim({"--verbose"});
    ASSERT_NE(sim.port, 0);
    const auto reply = sim.ask(kIdentify);
    ASSERT_TRUE(reply);
    EXPECT_EQ(qlan::checkReply(qlan::requestText(kIdentify), *reply, 4).result, kx4860::kOk);
    // The data starts at character 15, after 7 of header and 8 hex digits for the four leading
    // bytes 01, C8, 00 and 00. 4B, 58, 2D and 34 are the codes of K, X, - and 4.
    EXPECT_EQ(reply->substr(15, 8), "4B582D34") << "\"KX-4\"";
    const auto log = sim.process_.readLine();
    ASSERT_TRUE(log);
    // The log writes the request's CR, LF and zero byte as visible escapes, so an exchange stays
    // on one line. Only the beginning is compared: the reply's checksum and what follows it are
    // left open.
    EXPECT_TRUE(log->starts_with("[VERUD]01C8000000000000E4\\r\\n\\x00 -> [VERUD]01C800004B582D34")) << *log;

    // Ctrl+C in a terminal sends this signal. The program must end by itself with code 0, because
    // being killed by the signal would not count as a normal exit.
    sim.process_.signal(SIGINT);
    EXPECT_EQ(sim.process_.finish(std::chrono::seconds(5)), 0);
}

TEST(SimProgram, FaultsFromTheCommandLine)
{
    SimProgram silent({"--drop"});
    ASSERT_NE(silent.port, 0);
    // Silence can only be seen by waiting, so this line takes the full second that ask() allows.
    EXPECT_FALSE(silent.ask(kIdentify));

    // Both faults apply to the same reply: it is cut to 25 characters, which still include the
    // whole checksum, and that checksum is wrong.
    SimProgram broken({"--bad-checksum", "--reply-length", "25"});
    const auto reply = broken.ask(kIdentify);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 25u);
    EXPECT_EQ(qlan::checkReply(qlan::requestText(kIdentify), *reply, 4).result, kx4860::kChecksumError);
}

TEST(SimProgram, AddressAndRegistersFromTheCommandLine)
{
    SimProgram sim({"--address", "7", "--set", "0=10", "--set", "33=200", "--set", "0=11"});
    ASSERT_NE(sim.port, 0);
    EXPECT_FALSE(sim.registerValue(63, 1)) << "no longer at address 1";
    // --address sets register 63 as well as the address the module answers at.
    EXPECT_EQ(sim.registerValue(63, 7), 7);
    EXPECT_EQ(sim.registerValue(0, 7), 11) << "the last --set of a register counts";
    EXPECT_EQ(sim.registerValue(33, 7), 200);
    EXPECT_EQ(sim.registerValue(1, 7), 168) << "the others keep their defaults";

    // Register 63 alone: the module answers at its old address until a restart.
    SimProgram written({"--set", "63=9"});
    EXPECT_EQ(written.registerValue(63, 1), 9);
    EXPECT_FALSE(written.registerValue(63, 9));
}

TEST(SimProgram, RefusesBadArgumentsInOneLineThatNamesTheOptionAndTheValue)
{
    // Every message with an exact text ends with this hint and one line break, so the comparison
    // below also proves that nothing else was printed to the error output.
    const std::string help = " (kx4860-sim --help lists the options)\n";
    const struct {
        std::vector<std::string> args;
        std::string err; // empty: any message
    } cases[] = {
        {{"--port", "70000"}, "--port: \"70000\" is not a number 0-65535"},
        {{"--bind", "nowhere"}, ""},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--delay"}, "--delay needs a value"},
        {{"--address", "256"}, "--address: \"256\" is not a number 0-255"},
        {{"--address", "-1"}, "--address: \"-1\" is not a number 0-255"},
        {{"--set", "5"}, "--set: \"5\" is not R=V"},
        {{"--set", "256=1"}, "--set: \"256\" is not a number 0-255"},
        {{"--set", "1=256"}, "--set: \"256\" is not a number 0-255"},
        {{"--set", "=1"}, "--set: \"\" is not a number 0-255"},
        {{"--set", "1="}, "--set: \"\" is not a number 0-255"},
        {{"--set"}, "--set needs a value"},
    };
    for (const auto &c : cases) {
        // Names the option in any failure, since the checks below are the same lines for every
        // case.
        SCOPED_TRACE(c.args[0]);
        Process process(SIM_PATH, c.args);
        const auto code = process.finish(std::chrono::seconds(5));
        // Must hold before the code is read: there is none to compare if the program did not
        // finish within the five seconds.
        ASSERT_TRUE(code);
        EXPECT_NE(*code, 0);
        if (c.err.empty())
            EXPECT_FALSE(process.err().empty());
        else
            EXPECT_EQ(process.err(), "kx4860-sim: " + c.err + help);
    }
}

TEST(SimProgram, AnAddressItCannotBindIsNamedWithTheReason)
{
    // Holds its port until the test ends, so the second program is certain to find it taken.
    SimProgram first({});
    const std::string port = std::to_string(first.port);
    Process second(SIM_PATH, {"--bind", "127.0.0.1", "--port", port});
    EXPECT_EQ(second.finish(std::chrono::seconds(5)), 1);
    EXPECT_EQ(second.err(), "kx4860-sim: cannot bind to 127.0.0.1 port " + port + ": Address already in use\n");
}

} // namespace
