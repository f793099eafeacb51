// QLAN loaded through the dynamic loader by a host that has no Qt
// application at all, as a command-line program or a script would.
#include "Server.h"
#include "kx4860/DriverAbi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

template <typename Fn> Fn entry(void *library, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

TEST(QlanWithoutQt, WorksWithNoWindow)
{
    void *library = dlopen(QLAN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = entry<KxInitBlockFn>(library, "QLAN_Init");
    auto send = entry<KxSendFn>(library, "QLAN_Send");
    auto done = entry<KxDoneFn>(library, "QLAN_Done");
    auto error = entry<KxErrorFn>(library, "QLAN_Error");
    ASSERT_TRUE(init && send && done && error);

    sim::Server module("127.0.0.1", 0);
    module.start();
    const std::string host = "127.0.0.1";
    // Asks for the window too: without a Qt application there is none.
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{reinterpret_cast<intptr_t>(host.c_str()), module.port(), 200};
    block[15] = 256;
    KxHandle handle = 0;
    ASSERT_EQ(init(&handle, block.data()), 0);
    std::array<int32_t, KX_ARRAY_SIZE> request{1, 102, 0, 0, 62, 62}, response{};
    int32_t status = -1, result = -1;
    EXPECT_EQ(send(handle, request.data(), response.data(), &status, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(response[2], 4);
    std::array<int32_t, KX_ARRAY_SIZE> text{};
    EXPECT_EQ(error(12, text.data()), 0);
    EXPECT_EQ(text[0], 'C');
    EXPECT_EQ(done(&handle), 0);
    EXPECT_EQ(handle, 0u);
    dlclose(library);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
