/*
 * Escapes text for printing and converts paths to and from UTF-8. Both printing functions go
 * through escape, which copies readable characters whole and turns undecodable bytes and control
 * characters into \xNN.
 */
#include "Text.h"

#include "kx4860/Cp1250.h"

#include <cstdio>

namespace cli {

namespace {

void appendEscaped(std::string &out, unsigned char byte)
{
    // Backslash, x, two digits and the closing zero: byte 0x1B becomes \x1B.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

std::string escape(std::string_view text, bool quotes)
{
    std::string out;
    // No step of its own: the loop ends only because nextUtf8 moves pos on.
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const auto c = kx4860::cp1250::nextUtf8(text, pos);
        if (!c) {
            appendEscaped(out, uint8_t(text[start]));
            continue;
        }
        // C0, DEL and C1 controls; C1 ones start escape sequences too.
        if (*c < 0x20 || (*c >= 0x7F && *c < 0xA0)) {
            // Byte by byte, so U+009B, stored as C2 9B, shows as \xC2\x9B.
            for (size_t i = start; i < pos; ++i)
                appendEscaped(out, uint8_t(text[i]));
            continue;
        }
        // A bare quote would end the quoted text early.
        if (quotes && (*c == '"' || *c == '\\'))
            out += '\\';
        out.append(text.substr(start, pos - start));
    }
    return out;
}

} // namespace

std::string printable(std::string_view text)
{
    return escape(text, false);
}

std::string inQuotes(std::string_view text)
{
    return '"' + escape(text, true) + '"';
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Path(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace cli
