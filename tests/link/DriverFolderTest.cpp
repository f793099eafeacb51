// The driver folder in the search order: after the program's own folder,
// before the system's library path. This program's copy of the loader is
// built with drivers/ beside it as its driver folder; beside it lie
// QKX4860.so, drivers/QKX4860.so, drivers/QCOM860.so, libpath/QCOM860.so
// and libpath/QUSB4860.so.
#include "DriverLibrary.h"
#include "ExeDir.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

struct SearchCase {
    const char *stem;
    const char *foundIn; // relative to the program's folder; "" for the folder itself
};

class DriverFolder : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DriverFolder, FirstFolderThatHoldsTheLibraryWins)
{
    const fs::path here = kx::executableDir();
    const char *old = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = old ? old : "";
    setenv("LD_LIBRARY_PATH", (here / "libpath").c_str(), 1);
    kx::DriverLibrary library;
    const bool loaded = library.load(GetParam().stem);
    if (old)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    ASSERT_TRUE(loaded) << GetParam().stem;
    void *version = library.symbol((std::string(GetParam().stem) + "_Version").c_str());
    ASSERT_NE(version, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(version, &info), 0);
    EXPECT_EQ(fs::path(info.dli_fname), here / GetParam().foundIn / (std::string(GetParam().stem) + ".so"));
}

INSTANTIATE_TEST_SUITE_P(Order, DriverFolder,
                         ::testing::Values(SearchCase{"QKX4860", ""}, SearchCase{"QCOM860", "drivers"},
                                           SearchCase{"QUSB4860", "libpath"}),
                         [](const auto &info) { return std::string(info.param.stem); });

TEST(DriverFolderOrder, SecondAfterTheProgramsFolder)
{
    const auto folders = kx::DriverLibrary::searchFolders();
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[0], kx::executableDir());
    EXPECT_EQ(folders[1], kx::DriverLibrary::driverFolder());
    EXPECT_EQ(folders[1], kx::executableDir() / "drivers");
}

} // namespace
