/*
 * Reads the text left to right in one pass: sign, base prefix, then digits gathered in 64 bits, so
 * that the range check after each digit comes long before an overflow.
 */
#include "StrToInt.h"

namespace kx {

std::optional<int32_t> strToInt(std::string_view text)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with('$')) {
        base = 16;
        pos += 1;
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        pos += 2;
    }
    // Nothing follows the sign or prefix: an empty text, "-", "$" and "0x" are no numbers.
    if (pos == text.size())
        return std::nullopt;

    // One past the largest magnitude keeps INT32_MIN representable.
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Hexadecimal is no bit pattern here: "$FFFFFFFF" is 4294967295 and refused, not -1.
        if (magnitude > limit)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only +2147483648 is stopped here; with a minus the same magnitude is INT32_MIN.
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace kx
