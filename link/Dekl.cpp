#include "Dekl.h"

#include "ExeDir.h"
#include "IniFile.h"
#include "kx4860/Cp1250.h"

namespace kx {

namespace {

constexpr std::string_view kConnection = "Připojení";
constexpr std::string_view kInterface = "Rozhraní";
constexpr std::string_view kAddress = "Adresa";
constexpr std::string_view kBaud = "Rychlost";
constexpr std::string_view kComSection = "COMx";
constexpr std::string_view kComPort = "Číslo portu";
constexpr std::string_view kIsaSection = "PCI-860";
constexpr std::string_view kIsaBase = "Bázová adresa";
constexpr std::string_view kConverterSection = "KX-4860";
constexpr std::string_view kLanSection = "LAN";
constexpr std::string_view kIp = "IP adresa";
constexpr std::string_view kUdpPort = "UDP port";
constexpr std::string_view kUdpTimeout = "UDP timeout";

// Marks a file without an interface name.
constexpr std::string_view kNoInterface = "jkl";

void readUdp(const IniFile &ini, std::string_view section, std::string &ip, int32_t &port, int32_t &timeout)
{
    ip = ini.readString(section, kIp, ip);
    port = ini.readInteger(section, kUdpPort, port);
    timeout = ini.readInteger(section, kUdpTimeout, timeout);
}

void writeUdp(IniFile &ini, std::string_view section, const std::string &ip, int32_t port, int32_t timeout)
{
    ini.writeString(section, kIp, ip);
    ini.writeInteger(section, kUdpPort, port);
    ini.writeInteger(section, kUdpTimeout, timeout);
}

} // namespace

std::filesystem::path settingsPath()
{
    return executableDir() / kSettingsFileName;
}

void SetDefaults(TData *data)
{
    if (!data)
        return;
    std::string identification = std::move(data->identification);
    *data = TData{};
    data->identification = std::move(identification);
}

bool LoadSettings(TData *data)
{
    if (!data)
        return false;
    const IniFile ini(settingsPath());
    const std::string name = ini.readString(kConnection, kInterface, kNoInterface);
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
    // Written in the range it is read in, so that every value reads back.
    ini.writeInteger(kConnection, kBaud, int32_t(data->baudRate));
    ini.save();
    return true;
}

int32_t TextToCodes(std::string_view text, TextCodes &codes)
{
    codes.fill(0);
    const std::string bytes = kx4860::cp1250::fromUtf8(text); // one byte a character
    for (size_t i = 0; i < bytes.size() && i < 99; ++i)
        codes[i + 1] = uint8_t(bytes[i]);
    return 0;
}

void CodesToText(TextCodes codes, std::string &text)
{
    std::string bytes;
    if (codes[0] != 0)
        bytes += char(codes[0] & 0xFF);
    for (size_t i = 1; i < codes.size() && codes[i] != 0; ++i)
        bytes += char(codes[i] & 0xFF);
    text = kx4860::cp1250::toUtf8(bytes);
}

} // namespace kx
