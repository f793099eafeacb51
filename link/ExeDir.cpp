#include "ExeDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kx {

namespace {

std::filesystem::path findExecutableDir()
{
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
#endif
}

// Before main, while the executable is surely still where it started.
[[maybe_unused]] const bool kFoundAtStart = !executableDir().empty();

} // namespace

const std::filesystem::path &executableDir()
{
    static const std::filesystem::path dir = findExecutableDir();
    return dir;
}

} // namespace kx
