#include "Cp1250.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kx {

QString fromCp1250(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder(bytes);
}

QByteArray toCp1250(QStringView text)
{
    QStringEncoder encoder("windows-1250");
    return encoder(text);
}

} // namespace kx
