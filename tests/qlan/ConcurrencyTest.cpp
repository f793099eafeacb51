// Several QLAN instances used from several threads at once, in a host
// without a Qt application: the library loaded through the binding and the
// real loader, one instance per thread, each against a module of its own on
// a loopback address. A reply that went to the wrong instance, or a value
// mixed up between them, shows in the values; a data race shows under
// ThreadSanitizer (the tsan preset).
#include "Qxxx860.h"
#include "Sequences.h"
#include "Server.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kLan = kx::kPcLan;
constexpr int kThreads = 8;

struct Module {
    explicit Module(int index)
        : host("127.0.0." + std::to_string(2 + index))
        , server(host, 0)
        , address(uint8_t(10 + index))
        , value(uint8_t(100 + index))
    {
        server.setAddress(address);
        server.setRegister(48, value);
        server.start();
    }
    std::string host;
    sim::Server server;
    uint8_t address;
    uint8_t value;
};

class QlanConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(kx::driverBind(kLan), 0) << "QLAN.so beside the test";
        for (int i = 0; i < kThreads; ++i)
            modules.push_back(std::make_unique<Module>(i));
    }

    // An instance of the bound library for module i, opened in the calling thread.
    KxHandle open(int i, std::string &hostText) const
    {
        hostText = modules[size_t(i)]->host;
        kx::InitBlock init{};
        init[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(hostText.c_str());
        init[KX_INIT_PORT] = modules[size_t(i)]->server.port();
        init[KX_INIT_TIMEOUT] = 1000;
        KxHandle handle = 0;
        EXPECT_EQ(kx::driverOpenInstance(kLan, handle, init), 0);
        EXPECT_EQ(kx::configureLine(kLan, handle, 4), 0);
        return handle;
    }

    std::vector<std::unique_ptr<Module>> modules;
};

TEST_F(QlanConcurrency, OneInstancePerThreadEachGetsItsOwnModule)
{
    std::atomic<int> sound{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            std::string hostText;
            KxHandle handle = open(i, hostText);
            const Module &module = *modules[size_t(i)];
            const kx::Connection c{kLan, handle, module.address};
            for (int round = 0; round < 40; ++round) {
                const kx::Identification id = kx::identify(c);
                const kx::RegisterRead read = kx::readRegister(c, 48);
                const kx::RegisterWrite written = kx::writeAndReadBack(c, 0, uint8_t(round), kx::kNetworkReadBack, {});
                if (id.ok() && id.typeName == "KX-4860 " && read.status == kx4860::kOk && read.value == module.value &&
                    written.ok())
                    ++sound;
                else
                    ++wrong;
            }
            EXPECT_EQ(kx::driverCloseInstance(kLan, handle), 0);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(sound, kThreads * 40);
    EXPECT_EQ(wrong, 0);
    for (const auto &module : modules)
        EXPECT_EQ(module->server.registerValue(0), 39) << module->host;
}

TEST_F(QlanConcurrency, InstancesOpenAndCloseWhileOthersExchange)
{
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Half the threads exchange all along on one instance each...
    for (int i = 0; i < kThreads / 2; ++i) {
        threads.emplace_back([&, i] {
            std::string hostText;
            KxHandle handle = open(i, hostText);
            const Module &module = *modules[size_t(i)];
            int rounds = 0;
            while (!done || rounds < 20) {
                const kx::RegisterRead read = kx::readRegister({kLan, handle, module.address}, 48);
                if (read.status != kx4860::kOk || read.value != module.value)
                    ++failures;
                ++rounds;
            }
            kx::driverCloseInstance(kLan, handle);
        });
    }
    // ...while the others open an instance, use it once and close it again.
    std::vector<std::thread> churn;
    for (int i = kThreads / 2; i < kThreads; ++i) {
        churn.emplace_back([&, i] {
            for (int cycle = 0; cycle < 15; ++cycle) {
                std::string hostText;
                KxHandle handle = open(i, hostText);
                const kx::Identification id = kx::identify({kLan, handle, modules[size_t(i)]->address});
                if (!id.ok())
                    ++failures;
                if (kx::driverCloseInstance(kLan, handle) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread &thread : churn)
        thread.join();
    done = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(QlanConcurrency, ErrorTextsFromManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                right += kx::errorText(kLan, kx4860::kNoConnection) == "Chyba spojení s modulem KX-4860";
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(right, kThreads * 50);
}

} // namespace
