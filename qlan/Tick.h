#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace qlan {

// A 32-bit millisecond tick, as a time stamp.
inline uint32_t tickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whole milliseconds since `since`, never more than have passed, up to the
// 32-bit range.
inline uint32_t millisecondsSince(std::chrono::steady_clock::time_point since)
{
    using namespace std::chrono;
    const auto passed = duration_cast<milliseconds>(steady_clock::now() - since).count();
    return uint32_t(std::min<long long>(passed, UINT32_MAX));
}

} // namespace qlan
