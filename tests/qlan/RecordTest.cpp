// What a QLAN instance keeps in its record (qlan::TData, which its
// diagnostics window shows) after exchanges against the software module on
// loopback. Linux only: it reads the record behind the handle, which a host
// never does; the contract itself is tested in ContractTest.cpp and
// ExchangeTest.cpp on every platform.
#include "../support/QlanFixture.h"
#include "Instance.h"
#include "OknoDLL.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kx4860;

qlan::TData &record(KxHandle handle)
{
    return *reinterpret_cast<qlan::TData *>(handle);
}

class InstanceRecord : public ::testing::Test {
protected:
    LoopbackModule module;
    // Long enough that a reply on a busy machine is never late, short enough
    // for the tests that wait it out.
    QlanInstance instance{"127.0.0.1", module.server.port(), 200};

    void faults(void (*set)(sim::Faults &))
    {
        sim::Faults f;
        set(f);
        module.server.setFaults(f);
    }
};

TEST_F(InstanceRecord, KeepsCopiesOfTheBlockAndTheText)
{
    QlanInstance copied("127.0.0.1", 5000, 250);
    ASSERT_EQ(copied.initResult, kOk);
    const auto init = copied.init;
    copied.hostText.assign("10.0.0.1");
    copied.init.fill(0);
    const qlan::TData &data = record(copied.handle);
    EXPECT_EQ(data.host, "127.0.0.1");
    EXPECT_EQ(data.port, 5000);
    EXPECT_EQ(data.replyTimeout, 250u);
    EXPECT_TRUE(std::equal(init.begin(), init.end(), data.init.begin()));
}

TEST_F(InstanceRecord, ASuccessIsRecorded)
{
    ASSERT_EQ(instance.initResult, kOk);
    ASSERT_EQ(instance.send({1, 102, 0, 0, 63, 63, 0, 0, 99, -5}).result, kOk);
    const qlan::TData &data = record(instance.handle);
    EXPECT_EQ(data.lastResult, uint32_t(kOk));
    EXPECT_EQ(data.lastRequest[9], -5) << "the whole request array is recorded";
    EXPECT_EQ(data.lastResponse[2], 1);
    EXPECT_EQ(data.counter, 1u);
    EXPECT_EQ(data.received.substr(0, 13), "[VERUD]016600");
}

TEST_F(InstanceRecord, NoReplyKeepsTheLastDurationAndStamp)
{
    ASSERT_EQ(instance.send({1, 200, 0}).result, kOk);
    qlan::TData &data = record(instance.handle);
    const uint16_t duration = data.duration;
    const uint32_t stamp = data.timeStamp;
    faults([](auto &f) { f.drop = true; });
    EXPECT_EQ(instance.send({1, 200, 1}).result, kNoConnection);
    EXPECT_GE(data.udpWait, 200u);
    EXPECT_EQ(data.duration, duration);
    EXPECT_EQ(data.timeStamp, stamp);
    EXPECT_EQ(data.lastResult, uint32_t(kNoConnection));
}

TEST_F(InstanceRecord, UnreachableHostsAreNotWaitedFor)
{
    const std::string unnamable = std::string(64, 'x') + ".invalid";
    for (const std::string &host : {std::string("0.0.0.0"), unnamable}) {
        QlanInstance unreachable(host, module.server.port(), 5000);
        ASSERT_EQ(unreachable.send({1, 200, 0}).result, kNetworkError) << host;
        EXPECT_EQ(record(unreachable.handle).udpWait, 0u) << host;
        EXPECT_EQ(record(unreachable.handle).counter, 1u) << host;
    }
}

TEST_F(InstanceRecord, CounterGrowsOnEveryCall)
{
    faults([](auto &f) { f.badChecksum = true; });
    instance.send({1, 200, 0});
    faults([](auto &f) { f.drop = true; });
    instance.send({1, 200, 0});
    faults([](auto &) {});
    instance.send({1, 200, 0});
    QLAN_Send(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(record(instance.handle).counter, 3u);
}

TEST_F(InstanceRecord, TwoInstancesKeepTheirOwn)
{
    QlanInstance other("127.0.0.1", module.server.port());
    ASSERT_EQ(instance.initResult, kOk);
    ASSERT_EQ(other.initResult, kOk);
    EXPECT_NE(record(instance.handle).window.get(), record(other.handle).window.get());
    EXPECT_EQ(instance.send({1, 200, 0}).result, kOk);
    EXPECT_EQ(instance.send({1, 200, 1}).result, kOk);
    EXPECT_EQ(other.send({1, 200, 2}).result, kOk);
    EXPECT_EQ(record(instance.handle).counter, 2u);
    EXPECT_EQ(record(other.handle).counter, 1u);
}

} // namespace
