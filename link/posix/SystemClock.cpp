/*
 * Splits a time into local calendar fields, using localtime_r because it fills the caller's struct
 * instead of shared storage.
 */
#include "SystemClock.h"

namespace kx::os {

std::tm localParts(std::time_t when)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

} // namespace kx::os
