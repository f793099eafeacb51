#pragma once

#include <chrono>
#include <cstdint>

namespace qlan {

// A 32-bit millisecond tick; take differences as unsigned 32-bit so they
// survive the wrap-around.
inline uint32_t tickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace qlan
