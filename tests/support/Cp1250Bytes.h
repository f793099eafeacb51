// Settings files are Windows-1250; tests write their text in UTF-8.
#pragma once

#include "kx4860/Cp1250.h"

#include <QByteArray>
#include <QString>

inline QByteArray cp(const QString &text)
{
    return QByteArray::fromStdString(kx4860::cp1250::fromUtf8(text.toStdString()));
}

inline QByteArray cp(const char *utf8)
{
    return cp(QString::fromUtf8(utf8));
}
