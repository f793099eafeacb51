// The binding where libraries are missing, incomplete, misbehaving, or lie
// only in the current directory. Beside this program: an incomplete QLAN,
// a QCOM860 whose _Done returns kInvalidHandle, a QUSB4860.so that is no library at all,
// planted/QPCI4860.so, whose constructor leaves a marker file in the current
// directory, and libpath/QKX4860.so.
#include "../support/FakeProbe.h"
#include "Qxxx860.h"
#include "Sequences.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using namespace kx4860;

namespace fs = std::filesystem;

TEST(BindingOdd, MissingLibraryGivesNotLoadedPlusType)
{
    for (uint8_t type : {1, 4}) {
        KxHandle handle = 0;
        InitBlock block{};
        const int32_t code = DriverInit(type, handle, block);
        EXPECT_EQ(code, kLibraryNotLoaded + type);
        EXPECT_EQ(handle, 0u);
        const char *names[] = {"", "QPCI860.DLL", "", "QUSB4860.DLL", "QKX4860.DLL"};
        EXPECT_EQ(errorText(type, code), std::string("chyba inicializace knihovny ") + names[type]);
        EXPECT_EQ(DriverSetConfig(type, 1, 9600, 13, 2), kNotBound);
    }
}

TEST(BindingOdd, FileThatIsNoLibraryDoesNotLoad)
{
    ASSERT_TRUE(fs::exists(executableDir() / "QUSB4860.so"));
    KxHandle handle = 0;
    EXPECT_EQ(DriverInit(3, handle, InitBlock{}), kLibraryNotLoaded + kUsbConverter);
    EXPECT_EQ(errorText(3, kLibraryNotLoaded + kUsbConverter), "chyba inicializace knihovny QUSB4860.DLL");
    ModuleArray request{}, response{};
    int32_t status = 0, result = 0;
    EXPECT_EQ(DriverSend(3, 1, request, response, status, result), kNotBound);
}

TEST(BindingOdd, IncompleteLibraryIsRefusedAndUnloaded)
{
    KxHandle handle = 0;
    InitBlock block{};
    static const char host[] = "127.0.0.1";
    block[0] = reinterpret_cast<std::intptr_t>(host);
    EXPECT_EQ(DriverInit(5, handle, block), kLibraryIncomplete + kPcLan);
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(isLoaded("QLAN"));
    EXPECT_EQ(errorText(5, kLibraryIncomplete + kPcLan), "chybná knihovna QLAN.DLL");
    EXPECT_EQ(DriverDone(5, handle), kNotBound);
}

TEST(BindingOdd, DoneFailingStillUnloads)
{
    KxHandle handle = 0;
    InitBlock block{};
    block[0] = 1;
    ASSERT_EQ(DriverInit(0, handle, block), kOk);
    ASSERT_TRUE(isLoaded("QCOM860"));
    EXPECT_EQ(DriverDone(0, handle), kInvalidHandle);
    EXPECT_EQ(handle, 0u) << "what _Done left in the variable";
    EXPECT_FALSE(isLoaded("QCOM860"));
    EXPECT_EQ(DriverDone(0, handle), kNotBound);
}

// Runs in the folder of the library, as it is and with LD_LIBRARY_PATH naming
// the current directory ("." and an empty entry): the library is neither
// loaded nor so much as opened, so its constructor never runs.
TEST(BindingOdd, LibraryInCurrentDirectoryIsNotLoaded)
{
    const fs::path planted = executableDir() / "planted";
    ASSERT_TRUE(fs::exists(planted / "QPCI4860.so"));
    const fs::path marker = planted / "QPCI4860.constructor-ran";
    fs::remove(marker);
    const fs::path before = fs::current_path();
    fs::current_path(planted);
    KxHandle handle = 0;
    const int32_t code = DriverInit(2, handle, InitBlock{});
    fs::current_path(before);
    EXPECT_EQ(code, kLibraryNotLoaded + kPciCard);
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(fs::exists(marker)) << "the library's code ran";
    void *loaded = dlopen((planted / "QPCI4860.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
}

// A library installed in a folder of the library path is found also while
// that folder happens to be the current directory.
TEST(BindingOdd, LibraryPathFolderThatIsTheCurrentDirectory)
{
    const fs::path libpath = executableDir() / "libpath";
    ASSERT_TRUE(fs::exists(libpath / "QKX4860.so"));
    const char *old = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = old ? old : "";
    if (!old || saved.find(libpath.string()) == std::string::npos)
        setenv("LD_LIBRARY_PATH", libpath.c_str(), 1);
    const fs::path before = fs::current_path();
    fs::current_path(libpath);
    KxHandle handle = 0;
    static const char host[] = "127.0.0.1";
    InitBlock block{};
    block[0] = reinterpret_cast<std::intptr_t>(host);
    const int32_t code = DriverInit(4, handle, block);
    fs::current_path(before);
    if (old)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(code, kOk);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(DriverDone(4, handle), kOk);
}

} // namespace
