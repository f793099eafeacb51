#include "IniDocument.h"

#include "Cp1250.h"

namespace kx {

namespace {

const QByteArray kNewLine = QByteArrayLiteral("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace

IniDocument::IniDocument(const QByteArray &bytes)
{
    // Windows-1250 maps byte i to character i, so indexes agree in both.
    const QString text = fromCp1250(bytes);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype newline = bytes.indexOf('\n', start);
        qsizetype contentEnd = newline < 0 ? bytes.size() : newline;
        qsizetype next = newline < 0 ? bytes.size() : newline + 1;
        if (newline > start && bytes[newline - 1] == '\r')
            --contentEnd;
        lines_.push_back(parseLine(bytes.mid(start, contentEnd - start), bytes.mid(contentEnd, next - contentEnd),
                                   text.mid(start, contentEnd - start)));
        start = next;
    }
}

IniDocument::Line IniDocument::parseLine(const QByteArray &raw, QByteArray ending, const QString &text)
{
    Line line{raw, std::move(ending), Kind::Other, {}, {}};
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        line.kind = Kind::Section;
        line.name = trimBlanks(QStringView(trimmed).mid(1, close < 0 ? -1 : close - 1));
    } else if (!trimmed.startsWith(u';')) {
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals >= 0) {
            line.kind = Kind::Key;
            line.name = trimBlanks(QStringView(trimmed).first(equals));
            line.value = QStringView(trimmed).mid(equals + 1).toString();
        }
    }
    return line;
}

qsizetype IniDocument::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < qsizetype(lines_.size()) && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = lines_[i];
        if (line.kind != Kind::Key || line.name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString v = trimBlanks(line.value);
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

void IniDocument::setValue(QStringView section, QStringView key, QStringView value)
{
    QString clean = value.toString();
    clean.remove(u'\r');
    clean.remove(u'\n');

    const auto keyLine = [&](const QString &name) {
        const QString text = name + u'=' + clean;
        return parseLine(toCp1250(text), kNewLine, text);
    };
    // A line we append after must end first.
    const auto closeLine = [&](qsizetype index) {
        if (index >= 0 && lines_[index].ending.isEmpty())
            lines_[index].ending = kNewLine;
    };

    const qsizetype header = findSection(section);
    if (header < 0) {
        closeLine(qsizetype(lines_.size()) - 1);
        const QString headerText = u'[' + section.toString() + u']';
        lines_.push_back(parseLine(toCp1250(headerText), kNewLine, headerText));
        lines_.push_back(keyLine(key.toString()));
        return;
    }
    const qsizetype end = sectionEnd(header);
    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        Line &line = lines_[i];
        if (line.kind == Kind::Key && line.name.compare(key, Qt::CaseInsensitive) == 0) {
            Line replaced = keyLine(line.name);
            replaced.ending = line.ending;
            line = std::move(replaced);
            return;
        }
        if (line.kind != Kind::Blank)
            lastContent = i;
    }
    closeLine(lastContent);
    lines_.insert(lines_.begin() + lastContent + 1, keyLine(key.toString()));
}

QByteArray IniDocument::bytes() const
{
    QByteArray out;
    for (const Line &line : lines_)
        out += line.raw + line.ending;
    return out;
}

} // namespace kx
