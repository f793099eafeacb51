#include "Cp1250.h"

#include "kx4860/Cp1250.h"

#include <QList>

namespace kx {

QString fromCp1250(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(kx4860::cp1250::toUnicode(uint8_t(bytes[i])));
    return text;
}

QByteArray toCp1250(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // A lone surrogate comes out as U+FFFD, outside the code page.
    for (const char32_t c : text.toUcs4())
        bytes += char(kx4860::cp1250::fromUnicode(c).value_or(kx4860::cp1250::kUnmappable));
    return bytes;
}

} // namespace kx
