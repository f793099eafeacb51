// Windows-1250, the code page of the settings file, the text-code arrays and
// the module's characters, and UTF-8, the text in memory. A fixed table of
// our own, so that no conversion depends on what the platform happens to
// have. Every byte maps to one character; the five bytes the code page
// leaves undefined map to the C1 controls of the same value, as Windows
// maps them, so that any byte string survives a round trip.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kx4860::cp1250 {

// Characters of the bytes 0x80 to 0xFF.
inline constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, //
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, //
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, //
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, //
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, //
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, //
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, //
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, //
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, //
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, //
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, //
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, //
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, //
};

// What a character outside the code page becomes (SUB).
inline constexpr uint8_t kUnmappable = 0x1A;

constexpr char16_t toUnicode(uint8_t byte)
{
    return byte < 0x80 ? char16_t(byte) : kUpperHalf[byte - 0x80];
}

namespace detail {

struct Reverse {
    char16_t c;
    uint8_t byte;
};

// The upper half sorted by character, for a binary search.
constexpr std::array<Reverse, 128> reverseTable()
{
    std::array<Reverse, 128> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = {kUpperHalf[i], uint8_t(0x80 + i)};
    for (size_t i = 1; i < table.size(); ++i) // insertion sort, at compile time
        for (size_t j = i; j > 0 && table[j].c < table[j - 1].c; --j)
            std::swap(table[j], table[j - 1]);
    return table;
}

inline constexpr std::array<Reverse, 128> kReverse = reverseTable();

} // namespace detail

constexpr std::optional<uint8_t> fromUnicode(char32_t c)
{
    if (c < 0x80)
        return uint8_t(c);
    size_t low = 0, high = detail::kReverse.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (detail::kReverse[middle].c < c)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < detail::kReverse.size() && detail::kReverse[low].c == c)
        return detail::kReverse[low].byte;
    return std::nullopt;
}

// The next character of UTF-8 text at `pos`, which moves past it; none, and
// `pos` past one byte, for a byte that starts no valid sequence (overlong
// forms, surrogates and values above U+10FFFF included).
inline std::optional<char32_t> nextUtf8(std::string_view text, size_t &pos)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    }
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return c;
}

inline bool isValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        if (!nextUtf8(text, pos))
            return false;
    }
    return true;
}

inline void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Windows-1250 bytes as UTF-8 text.
inline std::string toUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        appendUtf8(out, toUnicode(uint8_t(b)));
    return out;
}

// UTF-8 text as Windows-1250 bytes; a character outside the code page and a
// byte of an invalid sequence each become kUnmappable.
inline std::string fromUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const auto c = nextUtf8(text, pos);
        out += char(c ? fromUnicode(*c).value_or(kUnmappable) : kUnmappable);
    }
    return out;
}

} // namespace kx4860::cp1250
