/*
 * Splits a time into UTC parts; this gmtime_s takes the result first.
 */
#include "Clock.h"

namespace cli {

std::tm utcParts(std::time_t when)
{
    std::tm parts{};
    gmtime_s(&parts, &when);
    return parts;
}

} // namespace cli
