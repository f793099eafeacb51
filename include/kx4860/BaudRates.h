// The nine baud rates of the module's line, by baud-rate index, and the
// reply time-out setting that goes with each.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kx4860 {

inline constexpr std::array<int32_t, 9> kBaudRates = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr std::array<int32_t, 9> kReplyTimeouts = {100, 100, 50, 25, 13, 7, 5, 5, 5};
// What any index or rate outside the table counts as: 9600 Bd.
inline constexpr uint8_t kDefaultBaudIndex = 4;

constexpr bool isBaudRate(int64_t baud)
{
    return std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end();
}

} // namespace kx4860
