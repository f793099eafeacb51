/*
 * Splits a time into UTC calendar parts; gmtime_r fills the caller's own buffer.
 */
#include "Clock.h"

namespace cli {

std::tm utcParts(std::time_t when)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    return parts;
}

} // namespace cli
