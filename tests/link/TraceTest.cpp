// The trace of transactions: its header, one whole line for each
// transaction through ModuleTransaction while it is on and none while it
// is off, and lines that stay whole when several threads write at once.
#include "Trace.h"
#include "CoreFixture.h"
#include "DriverInstance.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace kx;

std::vector<std::string> fileLines(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        found.push_back(line);
    return found;
}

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
        stopTrace();
        std::filesystem::remove_all(folder);
        StandIn::TearDown();
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

TEST_F(Tracing, OneLineForEachTransactionWhileOn)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "test 1.0", "USB-4860/1", error)) << error;
    EXPECT_TRUE(tracing());
    module->setRegister(62, 7);
    TKonfigurace into;
    ASSERT_TRUE(readAddressAndBaud(connection, {}, into).ok());
    module->faults.failAt = 62;
    EXPECT_FALSE(readRegister(connection, 62).status == kx4860::kOk);
    stopTrace();
    EXPECT_FALSE(tracing());
    readRegister(connection, 63); // not in the file
    const auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("# test 1\\.0, USB-4860/1, " + kTime))) << lines[0];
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

TEST_F(Tracing, AnInstanceNamedByItsPlace)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "test", "lan", error)) << error;
    {
        const Instance instance(kUsbConverter, InitBlock{}, kx4860::kDefaultBaudIndex, {}, "127.0.0.1:5000");
        readRegister(instance.connection(1), 48);
    }
    readRegister(connection, 48); // the same handle, its place forgotten
    const auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("  USB-4860 127.0.0.1:5000  address 1  request 1 102 0 0 48 48 0 0  "), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("  USB-4860  address 1  "), std::string::npos) << lines[2];
}

TEST_F(Tracing, StartingAgainMakesTheFileAnewAndAFolderIsRefused)
{
    std::string error;
    ASSERT_TRUE(startTrace(file, "first", "c", error));
    readRegister(connection, 48);
    ASSERT_TRUE(startTrace(file, "second", "c", error));
    auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("# second, c, ")) << lines[0];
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
    ASSERT_EQ(lines.size(), size_t(1 + kThreads * kEach));
    const std::regex whole(kTime +
                           R"(  KX-4860  address (\d)  request \1 102 0 0 (\d+) \2 0 0  reply 0 (\d+) \3 \3 \3  )"
                           R"(result 0 V pořádku  0\.0 ms)");
    std::vector<int> perThread(kThreads);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, whole)) << lines[i];
        ++perThread.at(size_t(std::stoi(match[1])));
    }
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kEach));
}

} // namespace
