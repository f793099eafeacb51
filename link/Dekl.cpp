#include "Dekl.h"

#include "ExeDir.h"
#include "IniFile.h"
#include "InterfaceType.h"
#include "kx4860/Cp1250.h"

#include <cerrno>
#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kConnection = "Připojení";
constexpr std::string_view kInterface = "Rozhraní";
constexpr std::string_view kAddress = "Adresa";
constexpr std::string_view kBaud = "Rychlost";
constexpr std::string_view kComPortKey = "Číslo portu";
constexpr std::string_view kIsaBaseKey = "Bázová adresa";
constexpr std::string_view kIp = "IP adresa";
constexpr std::string_view kUdpPort = "UDP port";
constexpr std::string_view kUdpTimeout = "UDP timeout";

// Marks a file without an interface name.
constexpr std::string_view kNoInterface = "jkl";

void readUdp(const IniFile &ini, std::string_view section, UdpParameters &udp)
{
    udp.ip = ini.readString(section, kIp, udp.ip);
    udp.port = ini.readInteger(section, kUdpPort, udp.port);
    udp.timeout = ini.readInteger(section, kUdpTimeout, udp.timeout);
}

#ifndef _WIN32

constexpr std::string_view kApplicationFolder = "W_KX4860";

// With the effective user's rights: the tests and setuid callers switch them.
bool mayWrite(const fs::path &path, int mode = W_OK)
{
    return ::euidaccess(path.c_str(), mode) == 0;
}

// Relative values are ignored, as the XDG rules ask.
fs::path absoluteVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

fs::path homeFolder()
{
    if (fs::path home = absoluteVariable("HOME"); !home.empty())
        return home;
    passwd entry{};
    passwd *found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Each missing folder for the user alone; a failure shows when the file is written.
void makeUserFolders(const fs::path &folder)
{
    fs::path partial;
    for (const fs::path &part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

#endif

fs::path besideProgram()
{
    return executableDir() / kSettingsFileName;
}

} // namespace

fs::path userConfigDir()
{
#ifdef _WIN32
    return {};
#else
    fs::path base = absoluteVariable("XDG_CONFIG_HOME");
    if (base.empty()) {
        const fs::path home = homeFolder();
        if (home.empty())
            return {};
        base = home / ".config";
    }
    return base / kApplicationFolder;
#endif
}

fs::path settingsPathIn(const fs::path &exeDir)
{
    const fs::path beside = exeDir / kSettingsFileName;
#ifndef _WIN32
    std::error_code error;
    const bool installed = fs::equivalent(exeDir, KX_INSTALL_BINDIR, error);
    const bool writable = mayWrite(exeDir, W_OK | X_OK) || (fs::is_regular_file(beside, error) && mayWrite(beside));
    if (installed || !writable) {
        if (const fs::path folder = userConfigDir(); !folder.empty())
            return folder / kSettingsFileName;
    }
#endif
    return beside;
}

fs::path settingsPath()
{
    return settingsPathIn(executableDir());
}

void SetDefaults(TData *data)
{
    if (!data)
        return;
    std::string identification = std::move(data->identification);
    *data = TData{};
    data->identification = std::move(identification);
}

fs::path settingsReadPath()
{
    const fs::path file = settingsPath();
    const fs::path beside = besideProgram();
    std::error_code error;
    // Settings left beside the program start the user's own file.
    if (file != beside && !fs::exists(file, error) && fs::is_regular_file(beside, error))
        return beside;
    return file;
}

bool LoadSettings(TData *data)
{
    return LoadSettings(data, settingsReadPath());
}

bool LoadSettings(TData *data, const std::filesystem::path &file)
{
    if (!data)
        return false;
    const IniFile ini(file);
    const std::string name = ini.readString(kConnection, kInterface, kNoInterface);
    if (name == kNoInterface)
        return false;

    // Narrow fields keep the low bits of what the file holds.
    data->moduleAddress = uint8_t(ini.readInteger(kConnection, kAddress, data->moduleAddress));
    data->baudRate = uint32_t(ini.readInteger(kConnection, kBaud, int32_t(data->baudRate)));
    // Every interface's parameters, whatever the name says.
    for (uint8_t type = 0; type < kInterfaceTypes.size(); ++type) {
        const InterfaceType &row = kInterfaceTypes[type];
        if (row.fields == InterfaceFields::IsaBase)
            data->isaBase = uint16_t(ini.readInteger(row.section, kIsaBaseKey, data->isaBase));
        else if (row.fields == InterfaceFields::ComPort)
            data->comPort = uint8_t(ini.readInteger(row.section, kComPortKey, data->comPort));
        else if (row.fields == InterfaceFields::Udp)
            readUdp(ini, row.section, udpParameters(*data, type));
    }
    for (uint8_t type = 0; type < kInterfaceTypes.size(); ++type) {
        if (name == kInterfaceTypes[type].name)
            data->interfaceType = type;
    }
    return true;
}

bool SaveSettings(const TData *data)
{
    if (!data)
        return false;
    const fs::path file = settingsPath();
#ifndef _WIN32
    if (file != besideProgram())
        makeUserFolders(file.parent_path());
#endif
    IniFile ini(file, IniFile::Missing::Error);
    // A type above 5 is saved as the first.
    const uint8_t type = interfaceType(data->interfaceType) ? data->interfaceType : kComPort;
    const InterfaceType &row = kInterfaceTypes[type];
    ini.writeString(kConnection, kInterface, row.name);
    switch (row.fields) {
    case InterfaceFields::ComPort:
        ini.writeInteger(row.section, kComPortKey, data->comPort);
        break;
    case InterfaceFields::IsaBase:
        ini.writeInteger(row.section, kIsaBaseKey, data->isaBase);
        break;
    case InterfaceFields::Udp: {
        const UdpParameters &udp = udpParameters(*data, type);
        ini.writeString(row.section, kIp, udp.ip);
        ini.writeInteger(row.section, kUdpPort, udp.port);
        ini.writeInteger(row.section, kUdpTimeout, udp.timeout);
        break;
    }
    case InterfaceFields::None:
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
