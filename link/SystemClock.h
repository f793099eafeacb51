// The local calendar as each platform's C library gives it, safe from any
// thread. One interface, an implementation per platform (posix/, win/).
#pragma once

#include <ctime>

namespace kx::os {

std::tm localParts(std::time_t when);

} // namespace kx::os
