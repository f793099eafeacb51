#include "Dekl.h"

#include "Cp1250.h"
#include "ExeDir.h"
#include "IniFile.h"

namespace kx {

namespace {

constexpr char16_t kConnection[] = u"Připojení";
constexpr char16_t kInterface[] = u"Rozhraní";
constexpr char16_t kAddress[] = u"Adresa";
constexpr char16_t kBaud[] = u"Rychlost";
constexpr char16_t kComSection[] = u"COMx";
constexpr char16_t kComPort[] = u"Číslo portu";
constexpr char16_t kIsaSection[] = u"PCI-860";
constexpr char16_t kIsaBase[] = u"Bázová adresa";
constexpr char16_t kConverterSection[] = u"KX-4860";
constexpr char16_t kLanSection[] = u"LAN";
constexpr char16_t kIp[] = u"IP adresa";
constexpr char16_t kUdpPort[] = u"UDP port";
constexpr char16_t kUdpTimeout[] = u"UDP timeout";

// Marks a file without an interface name.
constexpr char16_t kNoInterface[] = u"jkl";

void readUdp(const IniFile &ini, QStringView section, QString &ip, int32_t &port, int32_t &timeout)
{
    ip = ini.readString(section, kIp, ip);
    port = ini.readInteger(section, kUdpPort, port);
    timeout = ini.readInteger(section, kUdpTimeout, timeout);
}

void writeUdp(IniFile &ini, QStringView section, const QString &ip, int32_t port, int32_t timeout)
{
    ini.writeString(section, kIp, ip);
    ini.writeInteger(section, kUdpPort, port);
    ini.writeInteger(section, kUdpTimeout, timeout);
}

} // namespace

QString settingsPath()
{
    return executableDir() + u'/' + QString::fromUtf16(kSettingsFileName);
}

void SetDefaults(TData *data)
{
    if (!data)
        return;
    QString identification = std::move(data->identification);
    *data = TData{};
    data->identification = std::move(identification);
}

bool LoadSettings(TData *data)
{
    if (!data)
        return false;
    const IniFile ini(settingsPath());
    const QString name = ini.readString(kConnection, kInterface, QString::fromUtf16(kNoInterface));
    if (name == kNoInterface)
        return false;

    // Narrow fields keep the low bits of what the file holds.
    data->moduleAddress = uint8_t(ini.readInteger(kConnection, kAddress, data->moduleAddress));
    data->baudRate = uint32_t(ini.readInteger(kConnection, kBaud, int32_t(data->baudRate)));
    data->isaBase = uint16_t(ini.readInteger(kIsaSection, kIsaBase, data->isaBase));
    data->comPort = uint8_t(ini.readInteger(kComSection, kComPort, data->comPort));
    readUdp(ini, kConverterSection, data->converterIp, data->converterPort, data->converterTimeout);
    readUdp(ini, kLanSection, data->lanIp, data->lanPort, data->lanTimeout);

    for (size_t type = 0; type < kInterfaceNames.size(); ++type) {
        if (name == kInterfaceNames[type])
            data->interfaceType = uint8_t(type);
    }
    return true;
}

bool SaveSettings(const TData *data)
{
    if (!data)
        return false;
    IniFile ini(settingsPath(), IniFile::Missing::Error);
    const uint8_t type = data->interfaceType < kInterfaceNames.size() ? data->interfaceType : 0;
    ini.writeString(kConnection, kInterface, kInterfaceNames[type]);
    switch (type) {
    case 0:
        ini.writeInteger(kComSection, kComPort, data->comPort);
        break;
    case 1:
        ini.writeInteger(kIsaSection, kIsaBase, data->isaBase);
        break;
    case 4:
        writeUdp(ini, kConverterSection, data->converterIp, data->converterPort, data->converterTimeout);
        break;
    case 5:
        writeUdp(ini, kLanSection, data->lanIp, data->lanPort, data->lanTimeout);
        break;
    default:
        break;
    }
    ini.writeInteger(kConnection, kAddress, data->moduleAddress);
    ini.writeInteger(kConnection, kBaud, data->baudRate);
    ini.save();
    return true;
}

int32_t TextToCodes(const QString &text, TextCodes &codes)
{
    codes.fill(0);
    const QByteArray bytes = toCp1250(QStringView(text).first(std::min<qsizetype>(text.size(), 99)));
    for (qsizetype i = 0; i < bytes.size() && i < 99; ++i)
        codes[size_t(i) + 1] = uint8_t(bytes[i]);
    return 0;
}

void CodesToText(TextCodes codes, QString &text)
{
    QByteArray bytes;
    if (codes[0] != 0)
        bytes += char(codes[0] & 0xFF);
    for (size_t i = 1; i < codes.size() && codes[i] != 0; ++i)
        bytes += char(codes[i] & 0xFF);
    text = fromCp1250(bytes);
}

} // namespace kx
