// The one string-to-integer conversion of the program, as the form library
// had it: optional sign, then decimal digits or hexadecimal after "$", "0x"
// or "0X"; the whole text must be the number and fit in a signed 32-bit.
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
