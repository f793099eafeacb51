// QLAN loaded through the dynamic loader by a host that has no Qt at all,
// as a command-line program or a script would: it works without a window
// and brings no Qt library into the host, though its Qt plug-in is there.
#include "Server.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

template <typename Fn> Fn entry(void *library, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

// The files mapped into this process now, as the kernel lists them.
std::set<fs::path> mappedFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::set<fs::path> files;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, mode, offset, device, inode, path;
        if (fields >> range >> mode >> offset >> device >> inode >> path && path.front() == '/')
            files.insert(path);
    }
    return files;
}

std::string qtAmong(const std::set<fs::path> &files)
{
    std::string found;
    for (const fs::path &file : files) {
        const std::string name = file.filename().string();
        if (name.starts_with("libQt") || name == "QLAN_qt.so")
            found += file.string() + " ";
    }
    return found;
}

TEST(QlanWithoutQt, WorksWithNoWindowAndMapsNoQt)
{
    const fs::path library = fs::canonical(QLAN_PATH);
    ASSERT_TRUE(fs::exists(library.parent_path() / "QLAN_qt.so")) << "the plug-in is there to be left alone";
    ASSERT_EQ(qtAmong(mappedFiles()), "");

    void *qlan = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(qlan, nullptr) << dlerror();
    auto init = entry<KxInitBlockFn>(qlan, "QLAN_Init");
    auto send = entry<KxSendFn>(qlan, "QLAN_Send");
    auto done = entry<KxDoneFn>(qlan, "QLAN_Done");
    auto error = entry<KxErrorFn>(qlan, "QLAN_Error");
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
    EXPECT_EQ(send(handle, request.data(), response.data(), &status, &result), kx4860::kOk);
    EXPECT_EQ(result, kx4860::kOk);
    EXPECT_EQ(response[2], 4);
    std::array<int32_t, KX_ARRAY_SIZE> text{};
    EXPECT_EQ(error(12, text.data()), 0);
    EXPECT_EQ(text[0], 'C');

    // While the instance is open and after an exchange: QLAN.so is seen
    // among the mapped files, nothing of Qt is.
    const auto files = mappedFiles();
    EXPECT_TRUE(files.count(library)) << "QLAN.so not found in /proc/self/maps";
    EXPECT_EQ(qtAmong(files), "");
    // Nor did the loader leave our question about Qt for the host to find.
    EXPECT_EQ(dlerror(), nullptr);

    EXPECT_EQ(done(&handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(qtAmong(mappedFiles()), "");
    dlclose(qlan);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
