#pragma once

#include <QString>

namespace kx {

// The directory of the running executable, without a trailing separator.
// Settings and driver libraries are looked for there, never in the
// current directory.
QString executableDir();

} // namespace kx
