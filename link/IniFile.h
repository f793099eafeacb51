// The settings file on disk: read once, changed in memory, written back in
// one piece so that a failed write leaves the old file whole.
#pragma once

#include "IniDocument.h"

#include <QString>
#include <stdexcept>

namespace kx {

// What a failed write raises: "Unable to write to " followed by the path.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString &path);
    QString message() const { return QString::fromUtf8(what()); }
};

class IniFile {
public:
    enum class Missing { Empty, Error };
    // A file that does not exist reads as empty. One that exists but cannot
    // be read reads as empty for Missing::Empty and raises IniWriteError for
    // Missing::Error, so that saving never replaces a file it could not read.
    explicit IniFile(QString path, Missing unreadable = Missing::Empty);

    QString readString(QStringView section, QStringView key, const QString &fallback) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; anything else gives the fallback.
    int32_t readInteger(QStringView section, QStringView key, int32_t fallback) const;

    void writeString(QStringView section, QStringView key, QStringView value);
    void writeInteger(QStringView section, QStringView key, int64_t value);

    // Raises IniWriteError when the file cannot be written.
    void save() const;

private:
    QString path_;
    IniDocument document_;
};

} // namespace kx
