// The one string-to-integer conversion of the program, for the windows'
// inputs and the settings file alike, so that a number reads the same
// wherever it is typed: an optional sign, then decimal digits or
// hexadecimal after "$", "0x" or "0X"; the whole text must be the number
// and fit in a signed 32-bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx {

std::optional<int32_t> strToInt(std::string_view text);

inline int32_t strToIntDef(std::string_view text, int32_t fallback)
{
    return strToInt(text).value_or(fallback);
}

} // namespace kx
