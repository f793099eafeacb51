#include "IniFile.h"

#include "StrToInt.h"

#include <QFile>
#include <QSaveFile>

namespace kx {

IniWriteError::IniWriteError(const QString &path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString())
{
}

IniFile::IniFile(QString path, Missing unreadable)
    : path_(std::move(path))
{
    QFile file(path_);
    if (!file.exists())
        return;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            document_ = IniDocument(bytes);
            return;
        }
    }
    if (unreadable == Missing::Error)
        throw IniWriteError(path_);
}

QString IniFile::readString(QStringView section, QStringView key, const QString &fallback) const
{
    return document_.value(section, key).value_or(fallback);
}

int32_t IniFile::readInteger(QStringView section, QStringView key, int32_t fallback) const
{
    const auto text = document_.value(section, key);
    return text ? strToIntDef(*text, fallback) : fallback;
}

void IniFile::writeString(QStringView section, QStringView key, QStringView value)
{
    document_.setValue(section, key, value);
}

void IniFile::writeInteger(QStringView section, QStringView key, int64_t value)
{
    document_.setValue(section, key, QString::number(value));
}

void IniFile::save() const
{
    QSaveFile file(path_);
    // A folder we may not create files in still lets us rewrite the file itself.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(document_.bytes()) < 0 || !file.commit())
        throw IniWriteError(path_);
}

} // namespace kx
