// A settings file in the Windows INI layout, held as its raw Windows-1250
// bytes. Section and key names match without regard to case and the first
// occurrence wins. A write replaces the value in place, appends the key to
// its section, or appends the section; every other line stays byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kx {

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const QByteArray &bytes);

    // The value trimmed of blanks and of one pair of enclosing quotes.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Line breaks are dropped from the value so that it stays on its line.
    void setValue(QStringView section, QStringView key, QStringView value);

    QByteArray bytes() const;

private:
    enum class Kind { Blank, Other, Section, Key };
    struct Line {
        QByteArray raw;    // without its line end
        QByteArray ending; // "\r\n", "\n" or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;      // section or key name, trimmed
        QString value;     // key lines: the text after the first '='
    };

    static Line parseLine(const QByteArray &raw, QByteArray ending, const QString &text);
    // Index of the section's header line, or -1.
    qsizetype findSection(QStringView section) const;
    // One past the section's last line.
    qsizetype sectionEnd(qsizetype header) const;

    std::vector<Line> lines_;
};

} // namespace kx
