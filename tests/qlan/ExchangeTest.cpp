// QLAN_Send over real loopback UDP against the software module, from a
// thread that owns no window (it waits on the socket alone) and, on
// Windows, from one that owns a window (the host's messages are processed
// while it waits). One source for Linux and for both Windows builds.
#include "QlanLibrary.h"
#include "UdpSocket.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace kx4860;
using namespace qlantest;

std::vector<int32_t> head(const Codes &response, size_t count)
{
    return {response.begin(), response.begin() + ptrdiff_t(count)};
}

bool zeroFrom(const Codes &response, size_t from)
{
    return std::all_of(response.begin() + ptrdiff_t(from), response.end(), [](int32_t v) { return v == 0; });
}

constexpr uint32_t kLoopback = 0x7F000001; // 127.0.0.1

class Exchange : public ::testing::TestWithParam<HostKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded()) << "the library did not load: " << loadError();
        ASSERT_NE(simPort(), 0) << "no simulator: on Windows, run under ctest, whose sim fixtures start them";
    }
    // The test's body on a thread of the kind under test.
    void run(const std::function<void()> &body) { onHostThread(GetParam(), body); }
};

TEST_P(Exchange, SuccessDeliversTheDataBytes)
{
    run([] {
        Instance instance(simPort(), 1000);
        ASSERT_EQ(instance.initResult, kOk);
        const auto out = instance.send({1, 102, 0, 0, 63, 63, 0, 0, 99, -5});
        EXPECT_EQ(out.own, 0);
        EXPECT_EQ(out.result, kOk);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{63, 63, 1, 0}));
        EXPECT_TRUE(zeroFrom(out.response, 4));
    });
}

TEST_P(Exchange, EntriesBeyondSevenAndHighBitsDoNotReachTheDatagram)
{
    run([] {
        Instance instance(simPort(), 50);
        // 300 is sent as 2C: module 2C does not exist, so it is silent.
        EXPECT_EQ(instance.send({300, 102, 0, 0, 63, 63}).result, kNoConnection);
        EXPECT_EQ(instance.send({0x101, 102 + 0x300, 0, 0, 63, 63, 0, 0, 7, 7}).result, kOk);
    });
}

TEST_P(Exchange, CommandCAHasSixteenDataBytes)
{
    run([] {
        Instance instance(simPort(), 1000);
        const auto out = instance.send({1, 0xCA});
        ASSERT_EQ(out.result, kOk);
        EXPECT_EQ(head(out.response, 16),
                  (std::vector<int32_t>{192, 168, 0, 99, 255, 255, 255, 0, 192, 168, 0, 123, 0, 0, 0, 0}));
        EXPECT_TRUE(zeroFrom(out.response, 16));
    });
}

// A zero time-out still looks once; none ends before its time.
TEST_P(Exchange, TimeOutsNeverEndEarly)
{
    run([] {
        ASSERT_NE(simPort("drop"), 0);
        for (const intptr_t timeout : {0, 1, 10, 16, 50, 120, 200}) {
            Instance instance(simPort("drop"), timeout);
            ASSERT_EQ(instance.initResult, kOk);
            const auto out = instance.send({1, 200, 1});
            EXPECT_GE(out.ms, double(timeout)) << "time-out " << timeout;
            EXPECT_EQ(out.own, 0);
            EXPECT_EQ(out.result, kNoConnection) << "time-out " << timeout;
            EXPECT_EQ(out.status, 0);
            EXPECT_TRUE(zeroFrom(out.response, 0));
        }
    });
}

TEST_P(Exchange, NoModuleOnThePortTimesOut)
{
    run([] {
        uint16_t port = 0;
        {
            // A port just given up: nothing listens there.
            sim::UdpSocket probe("127.0.0.1", 0);
            port = probe.port();
        }
        Instance instance(port, 60);
        for (int i = 0; i < 2; ++i) {
            const auto out = instance.send({1, 200, 0});
            EXPECT_EQ(out.result, kNoConnection) << "exchange " << i;
            EXPECT_GE(out.ms, 60.0) << "exchange " << i;
        }
    });
}

TEST_P(Exchange, UnreachableAndNamedHosts)
{
    run([] {
        // No address at all, a port no datagram can go to, and a name with a
        // label of 64 characters, which cannot be put into a name-service
        // question: its lookup fails without asking anyone.
        const std::string unnamable = std::string(64, 'x') + ".invalid";
        for (const auto &[host, port] :
             {std::pair<std::string, uint16_t>{"0.0.0.0", simPort()}, {"127.0.0.1", 0}, {unnamable, simPort()}}) {
            Instance nowhere(port, 5000, 0, host);
            ASSERT_EQ(nowhere.initResult, kOk) << "the host is only looked at when sending";
            const auto out = nowhere.send({1, 200, 0});
            EXPECT_EQ(out.result, kNetworkError) << host << ":" << port;
            EXPECT_LT(out.ms, 5000.0) << "no wait for a reply that cannot come";
        }
        // Looked up from the hosts file: no name server is asked.
        Instance named(simPort(), 1000, 0, "localhost");
        EXPECT_EQ(named.send({1, 200, 0}).result, kOk);
    });
}

// A module on a socket of its own that answers when told: it hands the
// request to the simulator and keeps its genuine reply until then.
class HeldReply {
public:
    uint16_t port() const { return socket_.port(); }

    // Takes the request waiting here and fetches the simulator's reply.
    bool fetch(std::string &request, std::string &reply)
    {
        const auto asked = receive();
        if (!asked)
            return false;
        request = asked->first;
        client_ = asked->second;
        socket_.send(request, sim::Peer{kLoopback, simPort()});
        const auto answered = receive();
        if (!answered)
            return false;
        reply = reply_ = answered->first;
        return true;
    }
    // Sends the reply to whoever sent the request.
    void answer() { socket_.send(reply_, client_); }

private:
    std::optional<std::pair<std::string, sim::Peer>> receive()
    {
        if (socket_.wait(5000) != sim::UdpSocket::Event::Datagram)
            return std::nullopt;
        return socket_.receive();
    }

    sim::UdpSocket socket_{"127.0.0.1", 0};
    sim::Peer client_;
    std::string reply_;
};

TEST_P(Exchange, LateReplyDoesNotAnswerTheNextRequest)
{
    run([] {
        HeldReply module;
        ASSERT_NE(module.port(), 0);
        Instance instance(module.port(), 80);
        ASSERT_EQ(instance.send({1, 200, 0}).result, kNoConnection);
        std::string request, reply;
        ASSERT_TRUE(module.fetch(request, reply));
        ASSERT_EQ(reply.substr(0, 13), request.substr(0, 13)) << "a reply that would pass, were it taken";
        // Late: it lies at the instance's socket before the next request.
        module.answer();
        EXPECT_EQ(instance.send({1, 200, 0}).result, kNoConnection) << "the late reply to the same request was taken";
    });
}

INSTANTIATE_TEST_SUITE_P(Hosts, Exchange, ::testing::ValuesIn(hostKinds()),
                         [](const auto &info) { return hostName(info.param); });

struct FaultCase {
    const char *sim;
    int32_t result;
};

class ExchangeFault : public ::testing::TestWithParam<std::tuple<HostKind, FaultCase>> {};

TEST_P(ExchangeFault, EndsWithItsCode)
{
    const auto [kind, fault] = GetParam();
    ASSERT_TRUE(loaded()) << "the library did not load: " << loadError();
    ASSERT_NE(simPort(fault.sim), 0) << "no simulator " << fault.sim << ": on Windows, run under ctest";
    onHostThread(kind, [fault = fault] {
        Instance instance(simPort(fault.sim), fault.result == kNoConnection ? 60 : 1000);
        // Register 62 reads back with a letter in its checksum in either case.
        const auto out = instance.send({1, 102, 0, 0, 62, 62, 0, 0});
        EXPECT_EQ(out.own, 0);
        EXPECT_EQ(out.result, fault.result);
        if (out.result != kOk) {
            EXPECT_EQ(out.status, 0);
            EXPECT_TRUE(zeroFrom(out.response, 0));
        } else {
            EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{62, 62, 4, 0}));
            EXPECT_TRUE(zeroFrom(out.response, 4));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeFault,
    ::testing::Combine(::testing::ValuesIn(hostKinds()),
                       ::testing::Values(FaultCase{"wrong_echo", kWrongReply}, FaultCase{"non_hex", kWrongReply},
                                         FaultCase{"bad_checksum", kChecksumError},
                                         FaultCase{"lower_case", kChecksumError}, FaultCase{"lower_case_data", kOk},
                                         FaultCase{"reply24", kChecksumError}, FaultCase{"reply25", kOk},
                                         FaultCase{"sixteen", kChecksumError},
                                         // Longer than the library reads: cut, and still sound.
                                         FaultCase{"padded", kOk},
                                         // From 127.0.0.2 first: not the module's address. Only
                                         // the stray comes: the exchange must not take it.
                                         FaultCase{"stray", kOk}, FaultCase{"stray_only", kNoConnection},
                                         FaultCase{"flood", kOk}, FaultCase{"drop", kNoConnection})),
    [](const auto &info) { return hostName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).sim; });

} // namespace
