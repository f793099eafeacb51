// What a Windows host sees while QLAN_Send waits: the messages of a thread
// that owns a window go on, a quit is left for the host's loop, and the
// messages of a thread that owns none are left alone.
#include "QlanDll.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace kx4860;
using namespace qlantest;

// What a host with windows sees while an exchange waits.
class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded()) << loadError();
        ASSERT_NE(simPort("drop"), 0) << "no simulator drop: run under ctest";
    }
};

TEST_F(WindowHost, MessagesRunWhileTheExchangeWaits)
{
    onThread(true, [] {
        Instance instance(simPort("drop"), 300);
        ASSERT_EQ(instance.initResult, kOk);
        const UINT kPosted = WM_APP + 5;
        PostMessageW(hostWindow(), kPosted, 0, 0);
        SetTimer(hostWindow(), 1, 10, nullptr);
        const auto out = instance.send({1, 200, 0});
        KillTimer(hostWindow(), 1);
        EXPECT_EQ(out.result, kNoConnection);
        EXPECT_GE(out.ms, 300.0) << "messages do not end the wait";
        EXPECT_EQ(hostHandled(kPosted), 1);
        EXPECT_GE(hostHandled(WM_TIMER), 2) << "a 10 ms timer during a 300 ms wait";
    });
}

TEST_F(WindowHost, QuitIsLeftForTheHostsLoop)
{
    onThread(true, [] {
        Instance instance(simPort("drop"), 100);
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
    ASSERT_TRUE(loaded()) << loadError();
    onThread(false, [] {
        MSG message{};
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // gives the thread a queue
        const UINT kPosted = WM_APP + 6;
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kPosted, 42, 0));
        Instance instance(simPort(), 1000, KX_INIT_SHOW_WINDOW);
        EXPECT_TRUE(monitorWindows().empty()) << "no window on a thread that owns none";
        EXPECT_EQ(instance.send({1, 200, 0}).result, kOk);
        ASSERT_TRUE(PeekMessageW(&message, nullptr, kPosted, kPosted, PM_REMOVE));
        EXPECT_EQ(message.wParam, 42u);
    });
}

} // namespace
