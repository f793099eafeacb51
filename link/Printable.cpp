/*
 * Copies text one UTF-8 character at a time, turning what a terminal could act on into visible
 * escapes. The public functions share this one loop and differ in the enclosing quotes, the
 * escaping of quotes and backslashes, and the length at which they cut.
 */
#include "Printable.h"

#include "kx4860/Cp1250.h"

#include <cstdio>

namespace kx {

namespace {

void appendEscaped(std::string &out, unsigned char byte)
{
    // Backslash, x, two digits and the terminating null.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// At most `limit` characters of the text, then "..." when there was more.
std::string escape(std::string_view text, bool quotes, size_t limit = std::string_view::npos)
{
    std::string out;
    size_t characters = 0;
    for (size_t pos = 0; pos < text.size(); ++characters) {
        // Reached only while text remains, so a text of exactly the limit gets no dots: with limit
        // 2, "ab" stays and "abc" gives "ab...". An escaped character counts as one.
        if (characters == limit)
            return out + "...";
        const size_t start = pos;
        const auto c = kx4860::cp1250::nextUtf8(text, pos);
        if (!c) {
            appendEscaped(out, uint8_t(text[start]));
            continue;
        }
        // C0, DEL and C1 controls; C1 ones start escape sequences too.
        if (*c < 0x20 || (*c >= 0x7F && *c < 0xA0)) {
            // Escaped byte by byte: U+0085, held as C2 85, becomes \xC2\x85.
            for (size_t i = start; i < pos; ++i)
                appendEscaped(out, uint8_t(text[i]));
            continue;
        }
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

std::string printableCut(std::string_view text, size_t limit)
{
    return escape(text, false, limit);
}

std::string inQuotes(std::string_view text)
{
    return '"' + escape(text, true, kQuotedLength) + '"';
}

std::string quotedPath(std::string_view utf8Path)
{
    return '"' + printableCut(utf8Path, kQuotedPathLength) + '"';
}

} // namespace kx
