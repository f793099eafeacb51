// A contract case only Linux can arrange: no descriptor left for the
// instance's socket, under a limit on open files.
#include "../QlanLibrary.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kx4860;
using namespace qlantest;

TEST(QlanContract, NoSocketMeansNetworkErrorAndNoHandle)
{
    ASSERT_TRUE(loaded()) << "the library did not load: " << loadError();
    std::string host = "127.0.0.1";
    Block block{reinterpret_cast<intptr_t>(host.c_str()), simPort(), 100};
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The lowest free descriptor: with the limit there, nothing new opens.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    KxHandle handle = 0;
    const int32_t result = qlan().init(&handle, block.data());
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(result, kNetworkError);
    EXPECT_EQ(handle, 0u);
}

} // namespace
