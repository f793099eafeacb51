// The probe DLL through the real loader, as a program loads a driver library:
// by full path with the safe search flags, entry points found by their
// undecorated names and called as __stdcall.
#include "support/Helpers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using AddFn = int32_t(WINAPI *)(int32_t, int32_t);
using FillFn = int32_t(WINAPI *)(int32_t *, int32_t, int32_t);
using VersionFn = int32_t(WINAPI *)();

// The first flag requires a full path in the load call. Together the two let the DLL's own
// dependencies come from its folder or System32, so neither the current directory nor PATH is
// consulted.
const DWORD kSafeSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

using wintest::besideThisProgram;

// Owns one module handle and frees it once. Copying is deleted because two owners would each call
// FreeLibrary for a single load.
class Library {
public:
    explicit Library(HMODULE module)
        : module_(module)
    {
    }
    ~Library()
    {
        if (module_)
            FreeLibrary(module_);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    HMODULE get() const { return module_; }
    template <typename Fn> Fn entry(const char *name) const
    {
        // A missing export gives null, so callers assert on the result before calling it. The step
        // through void * avoids compiler warnings about casting between unlike function types.
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

class ProbeDll : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so each test loads the DLL anew and frees it
    // at its end.
    Library probe{LoadLibraryExW(besideThisProgram(L"kxprobe.dll").c_str(), nullptr, kSafeSearch)};
    void SetUp() override { ASSERT_NE(probe.get(), nullptr) << "LoadLibraryExW failed, error " << GetLastError(); }
};

TEST_F(ProbeDll, AddsThroughStdcallEntryPoint)
{
    const auto add = probe.entry<AddFn>("ProbeAdd");
    ASSERT_NE(add, nullptr);
    struct Case {
        int32_t a, b, sum;
    };
    // The third case pins wrap-around: INT32_MAX + 1 must come back as INT32_MIN.
    for (const Case &c : {Case{2, 40, 42}, Case{-7, 7, 0}, Case{INT32_MAX, 1, INT32_MIN}, Case{-1, -1, -2}})
        EXPECT_EQ(add(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST_F(ProbeDll, FillsTheCallersBufferAndNoMore)
{
    const auto fill = probe.entry<FillFn>("ProbeFill");
    ASSERT_NE(fill, nullptr);
    // The sixth element is a guard. Filling 5 values from 100 must give 100 to 104 and leave the
    // -99 behind them untouched.
    int32_t values[6] = {0, 0, 0, 0, 0, -99};
    EXPECT_EQ(fill(values, 5, 100), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], 100 + i) << "at " << i;
    EXPECT_EQ(values[5], -99);
    EXPECT_EQ(fill(nullptr, 5, 0), -1);
    EXPECT_EQ(fill(values, -1, 0), -1);
}

TEST_F(ProbeDll, ExportsUndecoratedNamesOnly)
{
    const auto version = probe.entry<VersionFn>("ProbeVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 0x0100);
    // GetProcAddress matches names exactly. The number after @ is the bytes of 32-bit stdcall
    // arguments: 8 for two int32_t, 12 for a pointer and two int32_t.
    for (const char *decorated : {"ProbeAdd@8", "_ProbeAdd@8", "_ProbeAdd", "ProbeFill@12", "ProbeVersion@0"})
        EXPECT_EQ(GetProcAddress(probe.get(), decorated), nullptr) << decorated;
}

TEST(ProbeDllSearch, BareNameIsNotLookedUpBesideTheProgram)
{
    // The DLL lies beside this program, but a search limited to System32
    // must not find it there.
    ASSERT_NE(GetFileAttributesW(besideThisProgram(L"kxprobe.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    Library bare{LoadLibraryExW(L"kxprobe.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
    // Read at once, before the checks below can make calls that overwrite the thread's last error.
    const DWORD error = GetLastError();
    EXPECT_EQ(bare.get(), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_MOD_NOT_FOUND));
}

} // namespace
