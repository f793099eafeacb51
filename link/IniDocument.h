// A settings file in the Windows INI layout, held as its raw bytes. Section
// and key names match without regard to case and the first occurrence wins.
// A write replaces the value in place, appends the key to its section, or
// appends the section; every other line stays byte for byte.
//
// The file is Windows-1250, or UTF-8 where an editor saved it so (a
// byte-order mark, or non-ASCII bytes that all form valid UTF-8, which
// Windows-1250 text practically never does); it is written back in the
// encoding it came in. Names and values here are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class IniDocument {
public:
    enum class Encoding { Cp1250, Utf8 };

    IniDocument() = default; // a new file: Windows-1250
    explicit IniDocument(std::string_view bytes);

    Encoding encoding() const { return encoding_; }

    // The value trimmed of blanks and of one pair of enclosing quotes.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Line breaks are dropped from the value so that it stays on its line.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string bytes() const;

private:
    enum class Kind { Blank, Other, Section, Key };
    // The structure is read from the raw bytes: brackets, '=', ';' and
    // blanks are the same bytes in both encodings.
    struct Line {
        std::string raw;    // without its line end
        std::string ending; // "\r\n", "\n" or empty for a last line without one
        Kind kind = Kind::Other;
        std::string key;  // section or key name, trimmed, folded to lower case, encoded
        size_t value = 0; // key lines: where the text after the first '=' begins in raw
    };

    Line parseLine(std::string raw, std::string ending) const;
    std::string decode(std::string_view raw) const;
    std::string encode(std::string_view text) const;
    // A name as the lines hold it: encoded, folded to lower case.
    std::string keyOf(std::string_view utf8) const;
    std::string fold(std::string_view encoded) const;
    // Index of the section's header line, or lines_.size().
    size_t findSection(std::string_view key) const;
    // One past the section's last line.
    size_t sectionEnd(size_t header) const;

    Encoding encoding_ = Encoding::Cp1250;
    std::string bom_; // kept as it was
    std::vector<Line> lines_;
};

} // namespace kx
