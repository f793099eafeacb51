// The string-to-integer conversion against std::from_chars.
#include "StrToInt.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Compares the program's string conversion with a second one built on std::from_chars, over
// arbitrary bytes. The reference strips one sign, then a hexadecimal prefix, and accepts the rest
// only if all of it is digits within int32_t. The fuzzer aborts as soon as the two disagree on
// value or on refusal.
std::optional<int32_t> reference(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign of its own here.
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The negative side reaches one further: -2147483648 is taken, 2147483648 is not. Comparing
    // the magnitude in 64 bits first keeps the negation and the narrowing below from overflowing.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    if (magnitude > uint64_t(limit))
        return std::nullopt;
    return int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (kx::strToInt(bytes) != reference(bytes))
        std::abort();
    // The same text with a digit outside ASCII after it is never a number.
    if (kx::strToInt(std::string(bytes) + "\u0663"))
        std::abort();
    return 0;
}
