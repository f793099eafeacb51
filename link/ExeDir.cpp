#include "ExeDir.h"

#include "SystemFiles.h"

namespace kx {

namespace {

// Before main, while the executable is surely still where it started.
[[maybe_unused]] const bool kFoundAtStart = !executableDir().empty();

} // namespace

const std::filesystem::path &executableDir()
{
    static const std::filesystem::path dir = os::executableFile().parent_path();
    return dir;
}

} // namespace kx
