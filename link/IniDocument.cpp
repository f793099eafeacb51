/*
 * Holds an INI file as a list of lines and edits it so that untouched lines come out byte for byte
 * as they went in. The constructor settles the encoding first, then splits the bytes and lets
 * parseLine classify each line. Lookups compare folded names in the document's own encoding, so
 * section and key arguments pass through keyOf, while values are decoded to UTF-8 only when read.
 * setValue replaces or adds one line, and bytes() joins the list again.
 */
#include "IniDocument.h"

#include "kx4860/Cp1250.h"

#include <algorithm>

namespace kx {

namespace cp = kx4860::cp1250;

namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The result is a view into the argument's own characters; parseLine relies on that to work out
// the value's offset.
std::string_view trimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Upper-case letters of Windows-1250 to their lower case; the profile
// functions compare names without regard to case.
constexpr uint8_t lowerByte(uint8_t b)
{
    // 0xD7 is the multiplication sign, which has no lower case; the range stops before 0xDF, the
    // sharp s, which is a small letter already.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return uint8_t(b + 0x20);
    switch (b) {
    case 0x8A:
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F:
        return uint8_t(b + 0x10);
    // From here on the pairs lie at no common distance, so each is listed.
    case 0xA3:
        return 0xB3;
    case 0xA5:
        return 0xB9;
    case 0xAA:
        return 0xBA;
    case 0xAF:
        return 0xBF;
    case 0xBC:
        return 0xBE;
    default:
        return b;
    }
}

bool looksLikeUtf8(std::string_view bytes)
{
    // Plain ASCII reads the same either way and proves nothing, so it leaves encoding_ at its
    // initial value.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; });
    return !ascii && cp::isValidUtf8(bytes);
}

} // namespace

IniDocument::IniDocument(std::string_view bytes)
{
    if (bytes.substr(0, kBom.size()) == kBom) {
        encoding_ = Encoding::Utf8;
        bom_ = kBom;
        // The mark is kept apart in bom_; left in the text, it would hide a '[' at the start of
        // the first line.
        bytes.remove_prefix(kBom.size());
    } else if (looksLikeUtf8(bytes)) {
        encoding_ = Encoding::Utf8;
    }
    lines_.reserve(size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t newline = bytes.find('\n', start);
        const size_t next = newline == std::string_view::npos ? bytes.size() : newline + 1;
        size_t contentEnd = newline == std::string_view::npos ? bytes.size() : newline;
        // Without newline > start, an empty line would look at the byte before it, which belongs
        // to the previous line or, at the very start, does not exist.
        if (newline != std::string_view::npos && newline > start && bytes[newline - 1] == '\r')
            --contentEnd;
        lines_.push_back(parseLine(std::string(bytes.substr(start, contentEnd - start)),
                                   std::string(bytes.substr(contentEnd, next - contentEnd))));
        start = next;
    }
}

std::string IniDocument::decode(std::string_view raw) const
{
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii)
        return std::string(raw);
    if (encoding_ == Encoding::Cp1250)
        return cp::toUtf8(raw);
    // Behind a byte-order mark a line may still hold bytes that are not UTF-8.
    std::string text;
    // The loop depends on nextUtf8 moving pos on even when it finds no valid character; each such
    // spot becomes one U+FFFD.
    for (size_t pos = 0; pos < raw.size();)
        cp::appendUtf8(text, cp::nextUtf8(raw, pos).value_or(U'\uFFFD'));
    return text;
}

std::string IniDocument::encode(std::string_view text) const
{
    return encoding_ == Encoding::Cp1250 ? cp::fromUtf8(text) : std::string(text);
}

// Lowers the case by the Windows-1250 table in both encodings. In UTF-8 a character beyond ASCII
// is taken to that page, lowered and turned back; one that the page lacks, or an invalid sequence,
// is copied unchanged and so matches only itself.
std::string IniDocument::fold(std::string_view encoded) const
{
    std::string out;
    out.reserve(encoded.size());
    for (size_t pos = 0; pos < encoded.size();) {
        const uint8_t b = uint8_t(encoded[pos]);
        if (b < 0x80 || encoding_ == Encoding::Cp1250) {
            out += char(lowerByte(b));
            ++pos;
            continue;
        }
        const size_t start = pos;
        const auto c = cp::nextUtf8(encoded, pos);
        const auto inPage = c ? cp::fromUnicode(*c) : std::nullopt;
        if (inPage)
            cp::appendUtf8(out, cp::toUnicode(lowerByte(*inPage)));
        else
            out.append(encoded.substr(start, pos - start));
    }
    return out;
}

std::string IniDocument::keyOf(std::string_view utf8) const
{
    return fold(encode(utf8));
}

IniDocument::Line IniDocument::parseLine(std::string raw, std::string ending) const
{
    // The text is moved into the line before it is trimmed, so that `trimmed` points into line.raw
    // and not into the emptied argument.
    Line line{std::move(raw), std::move(ending), Kind::Other, {}, 0};
    const std::string_view trimmed = trimBlanks(line.raw);
    if (trimmed.empty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.front() == '[') {
        const size_t close = trimmed.find(']');
        line.kind = Kind::Section;
        // Without a closing bracket the rest of the line is the name, so "[Net" opens the section
        // Net; text behind a bracket is ignored.
        line.key = fold(trimBlanks(trimmed.substr(1, close == std::string_view::npos ? close : close - 1)));
    } else if (trimmed.front() != ';') {
        const size_t equals = trimmed.find('=');
        if (equals != std::string_view::npos) {
            line.kind = Kind::Key;
            line.key = fold(trimBlanks(trimmed.substr(0, equals)));
            // An offset, not a view, so it stays right when the line is moved. In "  Port = 5" the
            // trimmed text starts at 2 and its '=' is at 5, so the value starts at 8.
            line.value = size_t(trimmed.data() - line.raw.data()) + equals + 1;
        }
    }
    return line;
}

// When a section occurs twice, the first one counts for reading and writing alike. The number of
// lines stands for "not found".
size_t IniDocument::findSection(std::string_view key) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].key == key)
            return i;
    }
    return lines_.size();
}

size_t IniDocument::sectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const size_t header = findSection(keyOf(section));
    if (header == lines_.size())
        return std::nullopt;
    const std::string name = keyOf(key);
    const size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        const Line &line = lines_[i];
        if (line.kind != Kind::Key || line.key != name)
            continue;
        std::string_view v = trimBlanks(std::string_view(line.raw).substr(line.value));
        // One matching pair of quotes is taken off, and blanks inside it survive. The length check
        // keeps a lone quote from counting as both ends.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return decode(v);
    }
    return std::nullopt;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    std::string clean(value);
    // A line break in the value would split it into two lines when the file is next read.
    std::erase(clean, '\r');
    std::erase(clean, '\n');

    // The name in the document's encoding already.
    const auto keyLine = [&](std::string_view name) {
        // Going through parseLine gives the new line its folded key and value offset, so a later
        // value() or setValue() finds it.
        return parseLine(std::string(name) + '=' + encode(clean), std::string(kNewLine));
    };
    // A line we append after must end first.
    const auto closeLine = [&](size_t index) {
        // The file's last line may have no ending, and text added behind it would run into it.
        if (index < lines_.size() && lines_[index].ending.empty())
            lines_[index].ending = kNewLine;
    };

    const size_t header = findSection(keyOf(section));
    if (header == lines_.size()) {
        if (!lines_.empty())
            closeLine(lines_.size() - 1);
        lines_.push_back(parseLine(encode('[' + std::string(section) + ']'), std::string(kNewLine)));
        lines_.push_back(keyLine(encode(key)));
        return;
    }
    const std::string name = keyOf(key);
    const size_t end = sectionEnd(header);
    // A new key goes behind the last line that is not blank, so the empty lines before the next
    // section stay where they are. Starting at the header puts the key right below it in an empty
    // section.
    size_t lastContent = header;
    for (size_t i = header + 1; i < end; ++i) {
        Line &line = lines_[i];
        if (line.kind == Kind::Key && line.key == name) {
            // The name keeps its spelling in the file.
            const std::string_view trimmed = trimBlanks(line.raw);
            // The name comes from the file and is encoded already, so it must not pass through
            // encode() again. It is a view into line.raw, so the replacement is built in full
            // before the line is overwritten.
            Line replaced = keyLine(trimBlanks(trimmed.substr(0, trimmed.find('='))));
            // Keeps a plain "\n", or no ending at all on the last line, as the file had it.
            replaced.ending = line.ending;
            line = std::move(replaced);
            return;
        }
        if (line.kind != Kind::Blank)
            lastContent = i;
    }
    // Needed before the insertion when the section's last line also ends the file without a line
    // break.
    closeLine(lastContent);
    lines_.insert(lines_.begin() + std::ptrdiff_t(lastContent) + 1, keyLine(encode(key)));
}

std::string IniDocument::bytes() const
{
    size_t size = bom_.size();
    for (const Line &line : lines_)
        size += line.raw.size() + line.ending.size();
    std::string out;
    out.reserve(size);
    out += bom_;
    for (const Line &line : lines_) {
        out += line.raw;
        out += line.ending;
    }
    return out;
}

} // namespace kx
