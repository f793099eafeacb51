// QLAN_Send over real loopback UDP against the software module.
#include "../support/Eventually.h"
#include "../support/QlanFixture.h"
#include "Instance.h"
#include "kx4860/ResultCodes.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using namespace kx4860;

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
    ASSERT_EQ(instance.initResult, kOk);
    const auto out = instance.send({1, 102, 0, 0, 63, 63, 0, 0, 99, -5});
    EXPECT_EQ(out.own, 0);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{63, 63, 1, 0}));
    EXPECT_TRUE(zeroFrom(out.response, 4));
    const qlan::TData &data = record(instance.handle);
    EXPECT_EQ(data.lastResult, uint32_t(kOk));
    EXPECT_EQ(data.lastRequest[9], -5) << "the whole request array is recorded";
    EXPECT_EQ(data.lastResponse[2], 1);
    EXPECT_EQ(data.counter, 1u);
    EXPECT_EQ(data.received.substr(0, 13), "[VERUD]016600");
}

TEST_F(Exchange, EntriesBeyondSevenAndHighBitsDoNotReachTheDatagram)
{
    // 300 is sent as 2C: module 2C does not exist, so it is silent.
    EXPECT_EQ(instance.send({300, 102, 0, 0, 63, 63}).result, kNoConnection);
    EXPECT_EQ(instance.send({0x101, 102 + 0x300, 0, 0, 63, 63, 0, 0, 7, 7}).result, kOk);
}

TEST_F(Exchange, NoReplyTimesOutAfterTheReplyTimeout)
{
    ASSERT_EQ(instance.send({1, 200, 0}).result, kOk);
    qlan::TData &data = record(instance.handle);
    const uint16_t duration = data.duration;
    const uint32_t stamp = data.timeStamp;
    faults([](auto &f) { f.drop = true; });
    QElapsedTimer timer;
    timer.start();
    const auto out = instance.send({1, 200, 1});
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(out.own, 0);
    EXPECT_EQ(out.result, kNoConnection);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(zeroFrom(out.response, 0));
    EXPECT_GE(data.udpWait, 200u);
    EXPECT_EQ(data.duration, duration);
    EXPECT_EQ(data.timeStamp, stamp);
    EXPECT_EQ(data.lastResult, uint32_t(kNoConnection));
}

TEST_F(Exchange, ZeroTimeoutStillLooksOnce)
{
    QlanInstance quick("127.0.0.1", module.server.port(), 0);
    faults([](auto &f) { f.drop = true; });
    EXPECT_EQ(quick.send({1, 200, 0}).result, kNoConnection);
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
    if (out.result != kOk) {
        EXPECT_EQ(out.status, 0);
        EXPECT_TRUE(zeroFrom(out.response, 0));
    } else {
        EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{62, 62, 4, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeFault,
    ::testing::Values(FaultCase{"wrongEcho", [](auto &f) { f.wrongEcho = true; }, kWrongReply},
                      FaultCase{"nonHex", [](auto &f) { f.nonHex = true; }, kWrongReply},
                      FaultCase{"badChecksum", [](auto &f) { f.badChecksum = true; }, kChecksumError},
                      FaultCase{"lowerCaseChecksum", [](auto &f) { f.letterCase = sim::Faults::Case::LowerAll; },
                                kChecksumError},
                      FaultCase{"lowerCaseData", [](auto &f) { f.letterCase = sim::Faults::Case::LowerData; }, kOk},
                      FaultCase{"reply24", [](auto &f) { f.replyLength = 24; }, kChecksumError},
                      FaultCase{"reply25", [](auto &f) { f.replyLength = 25; }, kOk},
                      FaultCase{"sixteenWhereFourAreDue", [](auto &f) { f.sixteenBytes = true; }, kChecksumError},
                      FaultCase{"strayFromElsewhere", [](auto &f) { f.strayFrom = "127.0.0.2"; }, kOk}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Exchange, CommandCAHasSixteenDataBytes)
{
    const auto out = instance.send({1, 0xCA});
    ASSERT_EQ(out.result, kOk);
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
    EXPECT_EQ(instance.send({1, 102, 0, 0, 63, 63}).result, kNoConnection);
}

TEST_F(Exchange, LateReplyDoesNotAnswerTheNextRequest)
{
    faults([](auto &f) { f.delayMs = 600; });
    EXPECT_EQ(instance.send({1, 200, 0}).result, kNoConnection);
    ASSERT_TRUE(eventually([&] { return module.server.replies() == 1; }));
    faults([](auto &f) { f.drop = true; });
    EXPECT_EQ(instance.send({1, 200, 0}).result, kNoConnection) << "the late reply to the same request was taken";
    faults([](auto &) {});
    EXPECT_EQ(instance.send({1, 200, 0}).result, kOk);
}

TEST_F(Exchange, UnreachableHostsFailAtOnce)
{
    // A label of 64 characters cannot be put into a name-service question:
    // its lookup fails here without asking anyone.
    const std::string unnamable = std::string(64, 'x') + ".invalid";
    for (const std::string &host : {std::string("0.0.0.0"), unnamable}) {
        QlanInstance unreachable(host, module.server.port(), 5000);
        ASSERT_EQ(unreachable.initResult, kOk) << "the host is only looked at when sending";
        QElapsedTimer timer;
        timer.start();
        const auto out = unreachable.send({1, 200, 0});
        EXPECT_LT(timer.elapsed(), 5000) << host;
        EXPECT_EQ(out.result, kNetworkError) << host;
        EXPECT_EQ(record(unreachable.handle).udpWait, 0u);
        EXPECT_EQ(record(unreachable.handle).counter, 1u);
    }
}

TEST_F(Exchange, HostNameIsLookedUp)
{
    QlanInstance named("localhost", module.server.port(), 1000);
    EXPECT_EQ(named.send({1, 200, 0}).result, kOk);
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
