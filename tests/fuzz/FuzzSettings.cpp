// The settings file: any bytes on disk, read, every key of the program
// written, saved. The file must read back what was written and keep every
// line the program does not own, in order.
#include "Cp1250.h"
#include "IniDocument.h"
#include "IniFile.h"
#include "../support/EditDistance.h"

#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

const std::pair<const char16_t *, const char16_t *> kKeys[] = {
    {u"Připojení", u"Rozhraní"}, {u"Připojení", u"Adresa"},   {u"Připojení", u"Rychlost"},
    {u"COMx", u"Číslo portu"},   {u"PCI-860", u"Bázová adresa"}, {u"KX-4860", u"IP adresa"},
    {u"KX-4860", u"UDP port"},   {u"LAN", u"IP adresa"},      {u"LAN", u"UDP timeout"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("W_kx4860.ini"));
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
            return 0;
    }
    kx::IniFile ini(path, kx::IniFile::Missing::Error);
    // A value derived from the input, line breaks included.
    const QString value = kx::fromCp1250(before.left(12));
    for (const auto &[section, key] : kKeys) {
        ini.readInteger(QStringView(section), QStringView(key), 7);
        ini.writeString(QStringView(section), QStringView(key), value);
    }
    ini.save();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = file.readAll();
    const kx::IniDocument saved(after.toStdString());
    QString expected = value;
    expected.remove(u'\r');
    expected.remove(u'\n');
    const kx::IniDocument reference(std::string(saved.encoding() == kx::IniDocument::Encoding::Utf8 ? "\xEF\xBB\xBF" : "") +
                                    "[a]\nk=" + expected.toStdString());
    for (const auto &[section, key] : kKeys) {
        const auto read = saved.value(QString::fromUtf16(section).toStdString(), QString::fromUtf16(key).toStdString());
        if (!read || *read != reference.value("a", "k"))
            std::abort();
    }
    // Saving only adds lines and rewrites at most one line per write: every
    // other line from before is still there, in order.
    const QByteArrayList old = fileLines(before), now = fileLines(after);
    const int writes = int(std::size(kKeys));
    const int added = int(now.size() - old.size());
    if (added < 0 || editDistance(old, now, added + 2 * writes) < 0)
        std::abort();
    return 0;
}
