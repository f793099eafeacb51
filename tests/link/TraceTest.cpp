// The trace of transactions: its header, one whole line for each
// transaction through ModuleTransaction while it is on and none while it
// is off, each naming the host and port a LAN request went to, and lines
// that stay whole when several threads write at once.
#include "Trace.h"
#include "CoreFixture.h"
#include "DriverInstance.h"
#include "Server.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace kx;

// Binary mode keeps a CR, if there is one, at the end of its line, where the whole-line patterns
// would then fail to match.
std::vector<std::string> fileLines(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        found.push_back(line);
    return found;
}

// Gives each test a folder for its trace file, on top of the module and connection that StandIn
// supplies. The process number in the folder's name keeps test processes running side by side out
// of each other's files.
class Tracing : public kxtest::StandIn {
protected:
    void SetUp() override
    {
        StandIn::SetUp();
        folder = std::filesystem::temp_directory_path() / ("kx-trace-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = folder / "trace.txt";
    }
    void TearDown() override
    {
        // The trace belongs to the whole process, not to the fixture. A test that stops early at
        // an ASSERT would leave it on for the next one, so it is ended here, before its folder is
        // removed.
        stopTrace();
        std::filesystem::remove_all(folder);
        StandIn::TearDown();
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

// Four lines are due: the header, the reads of registers 63 and 62 made by readAddressAndBaud, and
// the read of 62 that fails.
TEST_F(Tracing, OneLineForEachTransactionWhileOn)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "test 1.0", "USB-4860/1", error)) << error;
    EXPECT_TRUE(tracing());
    // This 7 comes back as the value in the reply of the second transaction, "0 62 62 7 0".
    module->setRegister(62, 7);
    TKonfigurace into;
    ASSERT_TRUE(readAddressAndBaud(connection, {}, into).ok());
    // A failed exchange gets its line as well, with zeros for the reply and result 12.
    module->faults.failAt = 62;
    EXPECT_FALSE(readRegister(connection, 62).status == kx4860::kOk);
    stopTrace();
    EXPECT_FALSE(tracing());
    readRegister(connection, 63); // not in the file
    const auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 4u);
    std::ifstream raw(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(raw), {}};
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << "lines end in LF here (CR LF on Windows)";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("# test 1\\.0, USB-4860/1, " + kTime))) << lines[0];
    // The duration differs from run to run, so only its form is matched: digits, a point and one
    // decimal.
    const std::string tail = R"(  \d+\.\d ms)";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kTime +
                                                      "  USB-4860  address 1  request 1 102 0 0 63 63 0 0  "
                                                      "reply 0 63 63 1 0  result 0 V pořádku" +
                                                      tail)))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(kTime +
                                                      "  USB-4860  address 1  request 1 102 0 0 62 62 0 0  "
                                                      "reply 0 62 62 7 0  result 0 V pořádku" +
                                                      tail)))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(kTime +
                                                      "  USB-4860  address 1  request 1 102 0 0 62 62 0 0  "
                                                      "reply 0 0 0 0 0  result 12 Chyba spojení s modulem "
                                                      "KX-4860" +
                                                      tail)))
        << lines[3];
}

// Two modules on loopback through the real QLAN: one reached as the
// windows' connection is (DriverInit), one as a scan's worker (an
// instance of its own); each line names where its request went.
TEST(TracingLan, EachLineNamesTheHostAndPortItsRequestWentTo)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kx-trace-lan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "trace.txt";
    // Port 0 lets the system pick a free port, so the expected lines below are built from port()
    // once the servers run.
    sim::Server first("127.0.0.2", 0);
    sim::Server second("127.0.0.3", 0);
    for (sim::Server *server : {&first, &second}) {
        // Both modules have the same address, which leaves only host and port to tell their lines
        // apart.
        server->setAddress(1);
        server->start();
    }
    // The block carries the host as a bare pointer and does not own the text. The named strings
    // firstHost and secondHost keep it alive for as long as the block is in use.
    const auto initFor = [](const std::string &host, uint16_t port) {
        InitBlock init{};
        init[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(host.c_str());
        init[KX_INIT_PORT] = port;
        init[KX_INIT_TIMEOUT] = 2000;
        return init;
    };
    std::string error;
    ASSERT_TRUE(startTrace(file, "test", "LAN", error)) << error;
    const std::string firstHost = "127.0.0.2";
    KxHandle handle = 0;
    ASSERT_EQ(DriverInit(kPcLan, handle, initFor(firstHost, first.port())), kx4860::kOk);
    EXPECT_EQ(readRegister({kPcLan, handle, 1}, 48).status, kx4860::kOk);
    {
        const std::string secondHost = "127.0.0.3";
        const Instance instance(kPcLan, initFor(secondHost, second.port()), kx4860::kDefaultBaudIndex, secondHost);
        ASSERT_EQ(instance.code(), kx4860::kOk);
        EXPECT_EQ(readRegister(instance.connection(1), 48).status, kx4860::kOk);
    }
    // The first connection once more, after another instance has opened and closed: its line must
    // still name the first place.
    EXPECT_EQ(readRegister({kPcLan, handle, 1}, 48).status, kx4860::kOk);
    // Copied before closing, so the number is at hand whatever DriverDone does to the variable.
    const KxHandle closed = handle;
    DriverDone(kPcLan, handle);
    TraceRecord after; // a line for the closed handle: its place is forgotten
    after.type = kPcLan;
    after.handle = closed;
    traceTransaction(after);
    stopTrace();

    const auto lines = fileLines(file);
    const std::string firstPlace = "  LAN 127.0.0.2:" + std::to_string(first.port()) + "  address 1  ";
    const std::string secondPlace = "  LAN 127.0.0.3:" + std::to_string(second.port()) + "  address 1  ";
    // In the order of the requests. The last line has no host or port, and address 0 because its
    // record was given no request.
    const std::string expected[] = {firstPlace, secondPlace, firstPlace, "  LAN  address 0  "};
    // Fatal on a wrong count, since the loop below indexes lines without a check of its own.
    ASSERT_EQ(lines.size(), 1 + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NE(lines[1 + i].find(expected[i]), std::string::npos) << lines[1 + i];
    std::filesystem::remove_all(folder);
}

// The second start comes without a stopTrace between. One line is left, so the first header and
// the transaction after it are gone.
TEST_F(Tracing, StartingAgainMakesTheFileAnewAndAFolderIsRefused)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "first", "c", error));
    readRegister(connection, 48);
    ASSERT_TRUE(startTrace(file, "second", "c", error));
    // Read while the trace is still on, so the header must have reached the file by the time
    // startTrace returns.
    auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("# second, c, ")) << lines[0];
    // The failed start also ends the second trace, which was running until now.
    EXPECT_FALSE(startTrace(folder, "third", "c", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(tracing()) << "a trace that cannot be written is off";
}

TEST_F(Tracing, LinesOfManyThreadsStayWhole)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "test", "many", error)) << error;
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                TraceRecord record;
                record.type = kLanConverter;
                // Numbers are repeated within a record so that a mixed line gives itself away.
                // Thread 2 at i = 299 writes address 2, request 2 102 0 0 43 43 0 0 (299 % 256 =
                // 43) and 299 four times in the reply.
                record.request = {t, 102, 0, 0, i % 256, i % 256, 0, 0};
                record.reply = {i, i, i, i};
                traceTransaction(record);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    stopTrace();
    const auto lines = fileLines(file);
    // The header and 4 * 300 transactions make 1201 lines; one lost or split changes the count.
    ASSERT_EQ(lines.size(), size_t(1 + kThreads * kEach));
    // The back references tie the repeated numbers together: \1 the address to the request's first
    // entry, \2 the pair in the request, \3 the four values of the reply. Pieces of two records
    // joined in one line fail here unless their numbers agree.
    const std::regex whole(kTime +
                           R"(  KX-4860  address (\d)  request \1 102 0 0 (\d+) \2 0 0  reply 0 (\d+) \3 \3 \3  )"
                           R"(result 0 V pořádku  0\.0 ms)");
    std::vector<int> perThread(kThreads);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, whole)) << lines[i];
        // The pattern lets any digit through as the address; at() throws for 4 to 9 where [] would
        // write outside the vector.
        ++perThread.at(size_t(std::stoi(match[1])));
    }
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kEach));
}

} // namespace
