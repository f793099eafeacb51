// The system's own words for an error code of Windows (GetLastError),
// UTF-8, without the line end FormatMessage leaves; "error N" where the
// system has none.
#pragma once

#include <string>

namespace kx {

std::string systemErrorText(unsigned long code);

} // namespace kx
