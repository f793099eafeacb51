// Texts of forms/ are UTF-8; the wide-character API takes UTF-16. The
// windows convert through the one conversion of the Win32 parts.
#pragma once

#include "Utf16.h"

namespace app::win {

using kx::win::utf8;
using kx::win::wide;

} // namespace app::win
