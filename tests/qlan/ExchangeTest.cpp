// QLAN_Send over real loopback UDP against the software module.
#include "../support/Eventually.h"
#include "../support/QlanFixture.h"
#include "Instance.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

qlan::TData &record(KxHandle handle)
{
    return *reinterpret_cast<qlan::TData *>(handle);
}

class Exchange : public ::testing::Test {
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

std::vector<int32_t> head(const std::array<int32_t, KX_ARRAY_SIZE> &response, size_t count)
{
    return {response.begin(), response.begin() + ptrdiff_t(count)};
}

bool zeroFrom(const std::array<int32_t, KX_ARRAY_SIZE> &response, size_t from)
{
    return std::all_of(response.begin() + ptrdiff_t(from), response.end(), [](int32_t v) { return v == 0; });
}

TEST_F(Exchange, SuccessDeliversTheDataBytes)
{
    ASSERT_EQ(instance.initResult, 0);
    const auto out = instance.send({1, 102, 0, 0, 63, 63, 0, 0, 99, -5});
    EXPECT_EQ(out.own, 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{63, 63, 1, 0}));
    EXPECT_TRUE(zeroFrom(out.response, 4));
    const qlan::TData &data = record(instance.handle);
    EXPECT_EQ(data.lastResult, 0u);
    EXPECT_EQ(data.lastRequest[9], -5) << "the whole request array is recorded";
    EXPECT_EQ(data.lastResponse[2], 1);
    EXPECT_EQ(data.counter, 1u);
    EXPECT_EQ(data.received.substr(0, 13), "[VERUD]016600");
}

TEST_F(Exchange, EntriesBeyondSevenAndHighBitsDoNotReachTheDatagram)
{
    // 300 is sent as 2C: module 2C does not exist, so it is silent.
    EXPECT_EQ(instance.send({300, 102, 0, 0, 63, 63}).result, 12);
    EXPECT_EQ(instance.send({0x101, 102 + 0x300, 0, 0, 63, 63, 0, 0, 7, 7}).result, 0);
}

TEST_F(Exchange, NoReplyTimesOutAfterTheReplyTimeout)
{
    ASSERT_EQ(instance.send({1, 200, 0}).result, 0);
    qlan::TData &data = record(instance.handle);
    const uint16_t duration = data.duration;
    const uint32_t stamp = data.timeStamp;
    faults([](auto &f) { f.drop = true; });
    QElapsedTimer timer;
    timer.start();
    const auto out = instance.send({1, 200, 1});
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(out.own, 0);
    EXPECT_EQ(out.result, 12);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(zeroFrom(out.response, 0));
    EXPECT_GE(data.udpWait, 200u);
    EXPECT_EQ(data.duration, duration);
    EXPECT_EQ(data.timeStamp, stamp);
    EXPECT_EQ(data.lastResult, 12u);
}

TEST_F(Exchange, ZeroTimeoutStillLooksOnce)
{
    QlanInstance quick("127.0.0.1", module.server.port(), 0);
    faults([](auto &f) { f.drop = true; });
    EXPECT_EQ(quick.send({1, 200, 0}).result, 12);
}

struct FaultCase {
    const char *name;
    void (*set)(sim::Faults &);
    int32_t result;
};

class ExchangeFault : public Exchange, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExchangeFault, EndsWithItsCode)
{
    faults(GetParam().set);
    // Register 62 reads back with a letter in its checksum in either case.
    const auto out = instance.send({1, 102, 0, 0, 62, 62, 0, 0});
    EXPECT_EQ(out.result, GetParam().result);
    if (out.result != 0) {
        EXPECT_EQ(out.status, 0);
        EXPECT_TRUE(zeroFrom(out.response, 0));
    } else {
        EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{62, 62, 4, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeFault,
    ::testing::Values(FaultCase{"wrongEcho", [](auto &f) { f.wrongEcho = true; }, 5},
                      FaultCase{"nonHex", [](auto &f) { f.nonHex = true; }, 5},
                      FaultCase{"badChecksum", [](auto &f) { f.badChecksum = true; }, 9},
                      FaultCase{"lowerCaseChecksum", [](auto &f) { f.letterCase = sim::Faults::Case::LowerAll; }, 9},
                      FaultCase{"lowerCaseData", [](auto &f) { f.letterCase = sim::Faults::Case::LowerData; }, 0},
                      FaultCase{"reply24", [](auto &f) { f.replyLength = 24; }, 9},
                      FaultCase{"reply25", [](auto &f) { f.replyLength = 25; }, 0},
                      FaultCase{"sixteenWhereFourAreDue", [](auto &f) { f.sixteenBytes = true; }, 9},
                      FaultCase{"strayFromElsewhere", [](auto &f) { f.strayFrom = "127.0.0.2"; }, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Exchange, CommandCAHasSixteenDataBytes)
{
    const auto out = instance.send({1, 0xCA});
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(head(out.response, 16),
              (std::vector<int32_t>{192, 168, 0, 99, 255, 255, 255, 0, 192, 168, 0, 123, 0, 0, 0, 0}));
    EXPECT_TRUE(zeroFrom(out.response, 16));
}

TEST_F(Exchange, StrayDatagramDoesNotEndTheWait)
{
    // Only the stray comes: the exchange must not take it.
    faults([](auto &f) {
        f.strayFrom = "127.0.0.2";
        f.delayMs = 10000;
    });
    EXPECT_EQ(instance.send({1, 102, 0, 0, 63, 63}).result, 12);
}

TEST_F(Exchange, LateReplyDoesNotAnswerTheNextRequest)
{
    faults([](auto &f) { f.delayMs = 600; });
    EXPECT_EQ(instance.send({1, 200, 0}).result, 12);
    ASSERT_TRUE(eventually([&] { return module.server.replies() == 1; }));
    faults([](auto &f) { f.drop = true; });
    EXPECT_EQ(instance.send({1, 200, 0}).result, 12) << "the late reply to the same request was taken";
    faults([](auto &) {});
    EXPECT_EQ(instance.send({1, 200, 0}).result, 0);
}

TEST_F(Exchange, UnreachableHostsFailAtOnce)
{
    for (const char *host : {"0.0.0.0", "bad name"}) {
        QlanInstance unreachable(host, module.server.port(), 5000);
        ASSERT_EQ(unreachable.initResult, 0) << "the host is only looked at when sending";
        QElapsedTimer timer;
        timer.start();
        const auto out = unreachable.send({1, 200, 0});
        EXPECT_LT(timer.elapsed(), 5000) << host;
        EXPECT_EQ(out.result, 13) << host;
        EXPECT_EQ(record(unreachable.handle).udpWait, 0u);
        EXPECT_EQ(record(unreachable.handle).counter, 1u);
    }
}

TEST_F(Exchange, HostNameIsLookedUp)
{
    QlanInstance named("localhost", module.server.port(), 1000);
    EXPECT_EQ(named.send({1, 200, 0}).result, 0);
}

TEST_F(Exchange, CounterGrowsOnEveryCall)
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

} // namespace
