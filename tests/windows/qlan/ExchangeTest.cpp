// QLAN_Send over real loopback UDP against kx4860-sim (the Linux process),
// from a thread that owns a window (the host's messages are processed while
// it waits) and from one that owns none (it waits on the socket alone).
// Before windows.h, which QlanDll.h brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "QlanDll.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kx4860;
using namespace qlantest;

// Sends requests through Instance to simulators on loopback ports and checks the result code, the
// status, the elapsed time and the response entries. The Exchange and ExchangeFault tests run once
// per host kind, their bodies handed to onThread, so that the same exchange is made with and
// without a window on the thread. HeldReply lets a test choose the moment of a module's answer.
// The last tests check what becomes of window and thread messages during an exchange.
enum class HostKind { Console, Window };

std::string hostName(HostKind kind)
{
    return kind == HostKind::Window ? "WindowThread" : "ConsoleThread";
}

// `count` must not exceed the size of the response; nothing here checks it.
std::vector<int32_t> head(const Codes &response, size_t count)
{
    return {response.begin(), response.begin() + ptrdiff_t(count)};
}

// Also true when `from` is the size and no entry is left; from 0 it covers the whole response.
bool zeroFrom(const Codes &response, size_t from)
{
    return std::all_of(response.begin() + ptrdiff_t(from), response.end(), [](int32_t v) { return v == 0; });
}

// A fatal failure in SetUp keeps the test body from running, so the bodies can rely on the library
// and on the default simulator's port.
class Exchange : public ::testing::TestWithParam<HostKind> {
protected:
    void SetUp() override
    {
        ASSERT_NE(library(), nullptr) << "LoadLibraryExW failed, error " << loadError;
        ASSERT_NE(simPort(), 0) << "no KX_SIM_PORT: run under ctest, whose sim fixtures set it";
    }
    // The test's body on a thread of the kind under test.
    void run(const std::function<void()> &body) { onThread(GetParam() == HostKind::Window, body); }
};

TEST_P(Exchange, SuccessDeliversTheDataBytes)
{
    run([] {
        Instance instance(simPort(), 1000);
        // A fatal assertion returns from this lambda only, so onThread still cleans up and joins
        // the thread.
        ASSERT_EQ(instance.initResult, kOk);
        const auto out = instance.send({1, 102, 0, 0, 63, 63, 0, 0, 99, -5});
        EXPECT_EQ(out.own, 0);
        EXPECT_EQ(out.result, kOk);
        EXPECT_EQ(out.status, 0);
        // Each data byte takes one entry. The rest must be 0, so a surplus byte would show in the
        // next check.
        EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{63, 63, 1, 0}));
        EXPECT_TRUE(zeroFrom(out.response, 4));
    });
}

TEST_P(Exchange, EntriesBeyondSevenAndHighBitsDoNotReachTheDatagram)
{
    run([] {
        // Short, as the first request is meant to run into it; the second must be answered within
        // it.
        Instance instance(simPort(), 50);
        // 300 is sent as 2C: module 2C does not exist, so it is silent.
        EXPECT_EQ(instance.send({300, 102, 0, 0, 63, 63}).result, kNoConnection);
        // Only the low bytes count: 0x101 goes out as 01, and 102 + 0x300 = 0x366 as 66, which is
        // 102 again. The request is therefore a good one for module 1, and the 7s at indexes 8 and
        // 9 change nothing.
        EXPECT_EQ(instance.send({0x101, 102 + 0x300, 0, 0, 63, 63, 0, 0, 7, 7}).result, kOk);
    });
}

TEST_P(Exchange, CommandCAHasSixteenDataBytes)
{
    run([] {
        Instance instance(simPort(), 1000);
        const auto out = instance.send({1, 0xCA});
        ASSERT_EQ(out.result, kOk);
        // Sixteen data bytes here against four for command 102, so the zeros start at entry 16.
        EXPECT_EQ(head(out.response, 16),
                  (std::vector<int32_t>{192, 168, 0, 99, 255, 255, 255, 0, 192, 168, 0, 123, 0, 0, 0, 0}));
        EXPECT_TRUE(zeroFrom(out.response, 16));
    });
}

TEST_P(Exchange, TimeOutsNeverEndEarly)
{
    run([] {
        // SetUp has checked only the default simulator's port, not this one.
        ASSERT_NE(simPort("drop"), 0);
        // 10 and 16 lie on either side of the usual Windows timer tick of about 15.6 ms, where a
        // wait counted in ticks can come back early.
        for (const intptr_t timeout : {0, 1, 10, 16, 50, 120}) {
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
        // A port just given up: nothing listens there.
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof local;
        // The port in `local` is still 0, so bind picks a free one and getsockname reads it back.
        ASSERT_EQ(bind(probe, reinterpret_cast<const sockaddr *>(&local), sizeof local), 0);
        ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr *>(&local), &size), 0);
        // Closed before the exchange; an open socket would quietly take the datagrams in.
        closesocket(probe);
        WSACleanup();

        Instance instance(ntohs(local.sin_port), 60);
        // On Windows a datagram to a closed port can make a later receive on the same socket fail
        // with WSAECONNRESET. Neither exchange may end before its 60 ms because of that.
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
        // No address at all, and a port no datagram can go to.
        for (const auto &[host, port] : {std::pair<const char *, uint16_t>{"0.0.0.0", simPort()}, {"127.0.0.1", 0}}) {
            // The long time-out tells two failures apart: an error at sending returns well before
            // 5000 ms, a wait for a reply would use them up.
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

// A module on this thread's own socket that answers when told: it hands the
// request to the simulator and keeps its genuine reply until then.
class HeldReply {
public:
    // Binds to a loopback port the system picks. If a step fails, port_ stays 0, which the test
    // checks before it uses the module.
    HeldReply()
    {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof local;
        if (bind(socket_, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
            getsockname(socket_, reinterpret_cast<sockaddr *>(&local), &size) == 0)
            port_ = ntohs(local.sin_port);
    }
    ~HeldReply()
    {
        // The socket goes first, as WSACleanup may end Winsock for the process; it must match a
        // WSAStartup that succeeded.
        closesocket(socket_);
        if (started_)
            WSACleanup();
    }
    uint16_t port() const { return port_; }

    // Takes the request waiting here and fetches the simulator's reply.
    bool fetch(std::string &request, std::string &reply)
    {
        // Only this receive stores the sender: client_ is where answer() sends to, and the
        // simulator's address must not replace it.
        if (!receive(request, &client_))
            return false;
        sockaddr_in sim{};
        sim.sin_family = AF_INET;
        sim.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sim.sin_port = htons(simPort());
        // Sent from this same socket, so the simulator's reply comes back here and not to the
        // client.
        sendto(socket_, request.data(), int(request.size()), 0, reinterpret_cast<const sockaddr *>(&sim), sizeof sim);
        if (!receive(reply, nullptr))
            return false;
        reply_ = reply;
        return true;
    }
    // Sends the reply to whoever sent the request.
    bool answer()
    {
        // Needs a successful fetch first, which fills reply_ and client_. The reply leaves from
        // the socket the client wrote to, so it carries the module's own address and port.
        return sendto(socket_, reply_.data(), int(reply_.size()), 0, reinterpret_cast<const sockaddr *>(&client_),
                      sizeof client_) == int(reply_.size());
    }

private:
    bool receive(std::string &bytes, sockaddr_in *from)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval limit{5, 0};
        // Winsock ignores the first argument. The result is 1 when the socket is readable and 0
        // after five seconds, so a lost datagram fails the test and does not hang it.
        if (select(0, &readable, nullptr, nullptr, &limit) != 1)
            return false;
        char buffer[2048];
        sockaddr_in sender{};
        int size = sizeof sender;
        const int length = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender), &size);
        // A length of 0 is an empty datagram and counts as received. One longer than the buffer
        // makes recvfrom fail, so a cut datagram is not passed on.
        if (length < 0)
            return false;
        bytes.assign(buffer, size_t(length));
        if (from)
            *from = sender;
        return true;
    }

    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    sockaddr_in client_{};
    std::string reply_;
};

TEST_P(Exchange, LateReplyDoesNotAnswerTheNextRequest)
{
    run([] {
        HeldReply module;
        ASSERT_NE(module.port(), 0);
        Instance instance(module.port(), 80);
        // Nobody answers yet, so this runs out after 80 ms. The request stays in the module's
        // socket buffer, where fetch finds it afterwards on this same thread.
        ASSERT_EQ(instance.send({1, 200, 0}).result, kNoConnection);
        std::string request, reply;
        ASSERT_TRUE(module.fetch(request, reply));
        ASSERT_EQ(reply.substr(0, 13), request.substr(0, 13)) << "a reply that would pass, were it taken";
        // Late: it lies at the instance's socket before the next request.
        ASSERT_TRUE(module.answer());
        // The module leaves this second request unanswered, so a result of kOk could only come
        // from the late reply.
        EXPECT_EQ(instance.send({1, 200, 0}).result, kNoConnection) << "the late reply to the same request was taken";
    });
}

INSTANTIATE_TEST_SUITE_P(Hosts, Exchange, ::testing::Values(HostKind::Console, HostKind::Window),
                         [](const auto &info) { return hostName(info.param); });

// `sim` chooses the simulator's port and also ends the test's name, so it may hold only letters,
// digits and underscores.
struct FaultCase {
    const char *sim;
    int32_t result;
};

class ExchangeFault : public ::testing::TestWithParam<std::tuple<HostKind, FaultCase>> {};

TEST_P(ExchangeFault, EndsWithItsCode)
{
    const auto [kind, fault] = GetParam();
    ASSERT_NE(library(), nullptr) << "LoadLibraryExW failed, error " << loadError;
    ASSERT_NE(simPort(fault.sim), 0) << "no simulator " << fault.sim << ": run under ctest";
    // Before C++20 a lambda cannot capture a structured binding by name; `fault = fault` copies it
    // into a plain variable.
    onThread(kind == HostKind::Window, [fault = fault] {
        // Cases that must time out wait only 60 ms; the others get 1000, so that a slow reply is
        // not taken for silence.
        Instance instance(simPort(fault.sim), fault.result == kNoConnection ? 60 : 1000);
        // Register 62 reads back with a letter in its checksum in either case.
        const auto out = instance.send({1, 102, 0, 0, 62, 62, 0, 0});
        EXPECT_EQ(out.own, 0);
        EXPECT_EQ(out.result, fault.result);
        // A failed exchange must leave the response all zero, even where a reply did arrive, as
        // with a wrong checksum.
        if (out.result != kOk) {
            EXPECT_EQ(out.status, 0);
            EXPECT_TRUE(zeroFrom(out.response, 0));
        } else {
            EXPECT_EQ(head(out.response, 4), (std::vector<int32_t>{62, 62, 4, 0}));
            EXPECT_TRUE(zeroFrom(out.response, 4));
        }
    });
}

// Combine pairs each host kind with each fault, 2 times 13 tests, with names like
// WindowThread_drop.
INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeFault,
    ::testing::Combine(::testing::Values(HostKind::Console, HostKind::Window),
                       ::testing::Values(FaultCase{"wrong_echo", kWrongReply}, FaultCase{"non_hex", kWrongReply},
                                         FaultCase{"bad_checksum", kChecksumError},
                                         FaultCase{"lower_case", kChecksumError}, FaultCase{"lower_case_data", kOk},
                                         FaultCase{"reply24", kChecksumError}, FaultCase{"reply25", kOk},
                                         FaultCase{"sixteen", kChecksumError},
                                         // Longer than the library reads: cut, and still sound.
                                         FaultCase{"padded", kOk},
                                         // From 127.0.0.2 first: not the module's address.
                                         FaultCase{"stray", kOk}, FaultCase{"stray_only", kNoConnection},
                                         FaultCase{"flood", kOk}, FaultCase{"drop", kNoConnection})),
    [](const auto &info) { return hostName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).sim; });

// What a host with windows sees while an exchange waits.
class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(library(), nullptr) << "LoadLibraryExW failed, error " << loadError;
        ASSERT_NE(simPort("drop"), 0) << "no simulator drop: run under ctest";
    }
};

TEST_F(WindowHost, MessagesRunWhileTheExchangeWaits)
{
    onThread(true, [] {
        Instance instance(simPort("drop"), 300);
        ASSERT_EQ(instance.initResult, kOk);
        const UINT kPosted = WM_APP + 5;
        // Nothing in this body dispatches messages, so if the window handles this one, the
        // exchange did it.
        PostMessageW(hostWindow(), kPosted, 0, 0);
        SetTimer(hostWindow(), 1, 10, nullptr);
        const auto out = instance.send({1, 200, 0});
        KillTimer(hostWindow(), 1);
        EXPECT_EQ(out.result, kNoConnection);
        EXPECT_GE(out.ms, 300.0) << "messages do not end the wait";
        EXPECT_EQ(hostHandled(kPosted), 1);
        // Far fewer than the 30 that 300 / 10 suggests, because Windows does not queue up timer
        // messages that are overdue.
        EXPECT_GE(hostHandled(WM_TIMER), 2) << "a 10 ms timer during a 300 ms wait";
    });
}

TEST_F(WindowHost, QuitIsLeftForTheHostsLoop)
{
    onThread(true, [] {
        Instance instance(simPort("drop"), 100);
        // The quit is pending before the exchange starts, so a wait that takes messages meets it;
        // it must neither end early nor swallow it.
        PostQuitMessage(7);
        const auto out = instance.send({1, 200, 0});
        EXPECT_EQ(out.result, kNoConnection);
        EXPECT_GE(out.ms, 100.0);
        MSG message{};
        bool quit = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message == WM_QUIT) {
                quit = true;
                EXPECT_EQ(message.wParam, 7u);
            }
        EXPECT_TRUE(quit);
    });
}

TEST(ConsoleHost, ThreadMessagesAreLeftAlone)
{
    ASSERT_NE(library(), nullptr) << "LoadLibraryExW failed, error " << loadError;
    onThread(false, [] {
        MSG message{};
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // gives the thread a queue
        const UINT kPosted = WM_APP + 6;
        // A thread message belongs to no window, so a loop that took and dispatched it would lose
        // it.
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kPosted, 42, 0));
        Instance instance(simPort(), 1000, KX_INIT_SHOW_WINDOW);
        EXPECT_TRUE(monitorWindows().empty()) << "no window on a thread that owns none";
        EXPECT_EQ(instance.send({1, 200, 0}).result, kOk);
        // The filter takes this message only, whatever else is queued.
        ASSERT_TRUE(PeekMessageW(&message, nullptr, kPosted, kPosted, PM_REMOVE));
        EXPECT_EQ(message.wParam, 42u);
    });
}

} // namespace
