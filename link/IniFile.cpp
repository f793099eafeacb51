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
            document_ = IniDocument(std::string_view(bytes.constData(), size_t(bytes.size())));
            return;
        }
    }
    if (unreadable == Missing::Error)
        throw IniWriteError(path_);
}

QString IniFile::readString(QStringView section, QStringView key, const QString &fallback) const
{
    const auto value = document_.value(section.toString().toStdString(), key.toString().toStdString());
    return value ? QString::fromStdString(*value) : fallback;
}

int32_t IniFile::readInteger(QStringView section, QStringView key, int32_t fallback) const
{
    const auto text = document_.value(section.toString().toStdString(), key.toString().toStdString());
    return text ? strToIntDef(QString::fromStdString(*text), fallback) : fallback;
}

void IniFile::writeString(QStringView section, QStringView key, QStringView value)
{
    document_.setValue(section.toString().toStdString(), key.toString().toStdString(), value.toString().toStdString());
}

void IniFile::writeInteger(QStringView section, QStringView key, int64_t value)
{
    document_.setValue(section.toString().toStdString(), key.toString().toStdString(), std::to_string(value));
}

void IniFile::save() const
{
    QSaveFile file(path_);
    // A folder we may not create files in still lets us rewrite the file itself.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(document_.bytes())) < 0 || !file.commit())
        throw IniWriteError(path_);
}

} // namespace kx
