// The calendar in UTC as each platform's C library gives it, safe from any
// thread.
#pragma once

#include <ctime>

namespace cli {

std::tm utcParts(std::time_t when);

} // namespace cli
