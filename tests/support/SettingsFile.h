// The settings file beside the test executable, removed before and after.
#pragma once

#include "Dekl.h"

#include <QDir>
#include <QFile>

struct SettingsFile {
    SettingsFile() { clear(); }
    ~SettingsFile() { clear(); }
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    static QString path() { return QString::fromStdString(kx::settingsPath().string()); }

    static void clear()
    {
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path());
        QDir().rmdir(path());
    }

    static void write(const QByteArray &bytes)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static QByteArray read()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
