// Windows-1250 at the edges: settings file, text-code arrays, identification
// characters. Every byte 0-255 maps to one character and back.
#pragma once

#include <QByteArray>
#include <QString>

namespace kx {

QString fromCp1250(QByteArrayView bytes);
// Characters outside the code page become 0x1A (SUB).
QByteArray toCp1250(QStringView text);

} // namespace kx
