#pragma once

#include <filesystem>

namespace kx {

// The folder of the running executable, where the settings file and the
// driver libraries are looked for (never the current directory). Found once
// at start and kept: a program whose file is replaced or deleted while it
// runs (a package upgrade, a rebuild) still knows where it came from.
const std::filesystem::path &executableDir();

} // namespace kx
