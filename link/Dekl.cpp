/*
 * Finds the settings file, moves the connection record into and out of it, and converts texts to
 * and from arrays of character codes. Loading goes through settingsReadPath, which may fall back
 * on a file beside the program, while saving uses settingsPath alone. LoadSettings fills the
 * record over its present values, so a caller that wants defaults runs SetDefaults first.
 * SaveSettings turns the record into a list of entries and writes those that need it.
 */
#include "Dekl.h"

#include "ExeDir.h"
#include "IniFile.h"
#include "InterfaceType.h"
#include "StrToInt.h"
#include "SystemFiles.h"
#include "TextFile.h"
#include "kx4860/Cp1250.h"

#include <vector>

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

// The present value serves as the default, so a missing key leaves its field alone.
void readUdp(const IniFile &ini, std::string_view section, UdpParameters &udp)
{
    udp.ip = ini.readString(section, kIp, udp.ip);
    udp.port = ini.readInteger(section, kUdpPort, udp.port);
    udp.timeout = ini.readInteger(section, kUdpTimeout, udp.timeout);
}

constexpr std::string_view kApplicationFolder = "W_KX4860";

fs::path besideProgram()
{
    return executableDir() / kSettingsFileName;
}

} // namespace

fs::path userConfigDir()
{
    // Joined to an empty base the folder name would be a relative path, so the empty path is
    // handed on for callers to test.
    const fs::path base = os::configHome();
    return base.empty() ? fs::path() : base / kApplicationFolder;
}

SettingsLocation settingsLocationIn(const fs::path &exeDir)
{
    const fs::path beside = exeDir / kSettingsFileName;
    const SettingsPlace place = os::settingsPlace(exeDir, beside);
    if (place != SettingsPlace::Beside) {
        // Without a user's folder the file beside the program is used after all, and the place is
        // reported as Beside to match.
        if (const fs::path folder = userConfigDir(); !folder.empty())
            return {folder / kSettingsFileName, place};
    }
    return {beside, SettingsPlace::Beside};
}

SettingsLocation settingsLocation()
{
    return settingsLocationIn(executableDir());
}

fs::path settingsPathIn(const fs::path &exeDir)
{
    return settingsLocationIn(exeDir).file;
}

fs::path settingsPath()
{
    return settingsPathIn(executableDir());
}

void SetDefaults(TData *data)
{
    if (!data)
        return;
    // Taken out before the reset, since the identification is the one member that survives it; the
    // driver handle and the connected flag go back to their defaults.
    std::string identification = std::move(data->identification);
    *data = TData{};
    data->identification = std::move(identification);
}

fs::path settingsReadPath()
{
    const fs::path file = settingsPath();
    const fs::path beside = besideProgram();
    // With an error code the two checks do not throw: a failed one counts as no such file.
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

SettingsText checkSettingsText(const fs::path &file)
{
    const auto mark = byteOrderMarkOfFile(file);
    if (!mark)
        return {SettingsTextFault::Unreadable, {}};
    if (mark->starts_with("UTF-16"))
        return {SettingsTextFault::Utf16, *mark};
    return {};
}

bool LoadSettings(TData *data, const std::filesystem::path &file)
{
    if (!data)
        return false;
    const IniFile ini(file);
    // The marker as default makes a missing name recognisable, and the return comes before any
    // field is touched.
    const std::string name = ini.readString(kConnection, kInterface, kNoInterface);
    if (name == kNoInterface)
        return false;

    // Narrow fields keep the low bits of what the file holds.
    data->moduleAddress = uint8_t(ini.readInteger(kConnection, kAddress, data->moduleAddress));
    // A rate above the int32_t range goes through the file as a negative number: 3000000000 is
    // saved as -1294967296 and cast back here.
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
    // A name that matches no row leaves interfaceType as it was, and the load still returns true.
    for (uint8_t type = 0; type < kInterfaceTypes.size(); ++type) {
        if (name == kInterfaceTypes[type].name)
            data->interfaceType = type;
    }
    return true;
}

namespace {

// One key of the settings file and what the record gives it.
struct Entry {
    std::string_view section;
    std::string_view key;
    std::string value;
    // Read back as an integer, so holds() wants text that strToInt accepts.
    bool number;
};

// Every key the record fills, in the order a new file gets them: the
// interface's name, every interface's parameters, the address, the rate.
std::vector<Entry> entriesOf(const TData &data)
{
    // A type above 5 is saved as the first.
    const uint8_t chosen = interfaceType(data.interfaceType) ? data.interfaceType : kComPort;
    std::vector<Entry> entries{{kConnection, kInterface, std::string(kInterfaceTypes[chosen].name), false}};
    // The walk covers every type, not just the chosen one, so that two records give the same keys
    // in the same order and SaveSettings can compare them index by index.
    for (uint8_t type = 0; type < kInterfaceTypes.size(); ++type) {
        const InterfaceType &row = kInterfaceTypes[type];
        switch (row.fields) {
        case InterfaceFields::ComPort:
            entries.push_back({row.section, kComPortKey, std::to_string(data.comPort), true});
            break;
        case InterfaceFields::IsaBase:
            entries.push_back({row.section, kIsaBaseKey, std::to_string(data.isaBase), true});
            break;
        case InterfaceFields::Udp: {
            const UdpParameters &udp = udpParameters(data, type);
            entries.push_back({row.section, kIp, udp.ip, false});
            entries.push_back({row.section, kUdpPort, std::to_string(udp.port), true});
            entries.push_back({row.section, kUdpTimeout, std::to_string(udp.timeout), true});
            break;
        }
        case InterfaceFields::None:
            break;
        }
    }
    entries.push_back({kConnection, kAddress, std::to_string(data.moduleAddress), true});
    // Written in the range it is read in, so that every value reads back.
    entries.push_back({kConnection, kBaud, std::to_string(int32_t(data.baudRate)), true});
    return entries;
}

// The file holds a value the key can be read as.
bool holds(const IniFile &ini, const Entry &entry)
{
    const auto text = ini.document().value(entry.section, entry.key);
    return text && (!entry.number || strToInt(*text));
}

} // namespace

bool SaveSettings(const TData *data)
{
    return SaveSettings(data, nullptr);
}

bool SaveSettings(const TData *data, const TData *before)
{
    if (!data)
        return false;
    const fs::path file = settingsPath();
    IniFile ini(file, IniFile::Missing::Error);
    const std::vector<Entry> now = entriesOf(*data);
    const std::vector<Entry> then = before ? entriesOf(*before) : std::vector<Entry>{};
    // Falls back on the COM port's row just as entriesOf does, so the saved name and the saved
    // section belong together.
    const std::string_view section =
        kInterfaceTypes[interfaceType(data->interfaceType) ? data->interfaceType : kComPort].section;
    bool changed = false;
    for (size_t i = 0; i < now.size(); ++i) {
        const Entry &entry = now[i];
        // The connection's keys and the chosen interface's parameters.
        if (entry.section != kConnection && entry.section != section)
            continue;
        // Skipped only when unchanged since `before` and readable in the file. With 9600 before
        // and 19200 now, the rate is written, while an unchanged address stays as another copy may
        // have saved it.
        if (before && then[i].value == entry.value && holds(ini, entry))
            continue;
        ini.writeString(entry.section, entry.key, entry.value);
        changed = true;
    }
    if (!changed)
        return true;
    // Made first, so that save() finds the folder there.
    if (file != besideProgram())
        os::makeUserFolders(file.parent_path());
    ini.save();
    return true;
}

int32_t TextToCodes(std::string_view text, TextCodes &codes)
{
    codes.fill(0);
    const std::string bytes = kx4860::cp1250::fromUtf8(text); // one byte a character
    // Stops at index 99. "AB" gives 0, 65, 66 and then the zeros of the fill.
    for (size_t i = 0; i < bytes.size() && i < 99; ++i)
        codes[i + 1] = uint8_t(bytes[i]);
    return 0;
}

void CodesToText(TextCodes codes, std::string &text)
{
    std::string bytes;
    // Code 0 here means that the text starts at element 1, not that it is empty: 0, 65, 66, 0 and
    // 65, 66, 0 both give "AB".
    if (codes[0] != 0)
        bytes += char(codes[0] & 0xFF);
    for (size_t i = 1; i < codes.size() && codes[i] != 0; ++i)
        bytes += char(codes[i] & 0xFF);
    text = kx4860::cp1250::toUtf8(bytes);
}

} // namespace kx
