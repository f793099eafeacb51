// The connection record, the module configuration, the settings file
// W_kx4860.ini and the text-code conversions. Texts are UTF-8.
#pragma once

#include "InterfaceType.h"
#include "SettingsPlace.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Commands.h"
#include "kx4860/DriverAbi.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kx {

using TextCodes = std::array<int32_t, KX_ARRAY_SIZE>;
using InitBlock = std::array<std::intptr_t, KX_INIT_BLOCK_SIZE>;

// Shown after one blank in the main window when the record cannot be made.
inline constexpr std::string_view kRecordAllocationFailed = "Nelze vytvořit datové struktury programu";

inline constexpr std::string_view kSettingsFileName = "W_kx4860.ini";

// The record's status text before the first connection, and after one.
inline constexpr std::string_view kNotInitialised = "Připojení modulu dosud neinicializováno";
inline constexpr std::string_view kStatusOk = "V pořádku";

// What the ISA base address and the COM port number start as, and what a
// text that is no number gives in the connection dialog.
inline constexpr uint16_t kDefaultIsaBase = 0x300;
inline constexpr uint8_t kDefaultComPort = 1;
// The reply time-out a UDP module starts with, in milliseconds.
inline constexpr int32_t kDefaultUdpTimeout = 100;

// The settings that live in the module itself; kept in memory only.
struct TKonfigurace {
    uint8_t address = kx4860::initial::kAddress;   // register 63
    uint8_t baudIndex = kx4860::kDefaultBaudIndex; // register 62
    std::array<uint8_t, 4> ip = kx4860::initial::kIp;
    std::array<uint8_t, 4> mask = kx4860::initial::kMask;
    std::array<uint8_t, 4> gateway = kx4860::initial::kGateway;
    uint16_t udpPort = kx4860::initial::kUdpPort;
    uint8_t udpTimeout = kx4860::initial::kUdpTimeout; // seconds
    bool operator==(const TKonfigurace &) const = default;
};

// A module reached over UDP: its IP address or host name, port, and the
// reply time-out handed to the driver library (milliseconds for QLAN).
struct UdpParameters {
    std::string ip = "192.168.0.99";
    int32_t port = kx4860::initial::kUdpPort;
    int32_t timeout = kDefaultUdpTimeout;
};

// The member defaults are those of SetDefaults.
// Everything the program knows about the interface, the connection and the
// module. One per run, owned by the main window.
struct TData {
    uint8_t interfaceType = 0; // 0 COM .. 5 PC LAN
    uint8_t moduleAddress = 0;
    uint32_t baudRate = 9600;
    uint16_t isaBase = kDefaultIsaBase;
    uint8_t comPort = kDefaultComPort;
    UdpParameters converter; // interface type 4, the LAN converter
    UdpParameters lan;       // interface type 5, the PC's LAN interface
    std::string statusText = std::string(kNotInitialised);
    KxHandle driverHandle = 0;
    bool connected = false;
    std::string identification;
    InitBlock initBlock{};
    // The Windows-1250 host text that init block element 0 points at while
    // a LAN connection is open.
    std::string initHostText;
    TKonfigurace module;
};

// The UDP parameters of interface type 4 (the converter's) or 5 (the PC's
// LAN interface); the LAN ones for any other type.
template <typename Data> auto &udpParameters(Data &data, uint8_t type)
{
    return type == kLanConverter ? data.converter : data.lan;
}

// The application's folder in the user's configuration folder:
// $XDG_CONFIG_HOME/W_KX4860, else ~/.config/W_KX4860 ($HOME, else the home
// of the password database). Empty when there is no home to be found.
std::filesystem::path userConfigDir();

// Where a program in exeDir reads and writes its settings: beside itself
// when it may write there (the folder, or a file already there), else the
// same file name in userConfigDir(). A program in the binary folder it was
// built to be installed in (on Windows: the folder an installer recorded)
// always uses userConfigDir(): root may write there, but a file in a
// package's folder would serve every user and stay behind when the package
// goes.
std::filesystem::path settingsPathIn(const std::filesystem::path &exeDir);
// The same file and why it is there; Beside also when there is no user's
// folder to go to.
struct SettingsLocation {
    std::filesystem::path file;
    SettingsPlace place;
};
SettingsLocation settingsLocationIn(const std::filesystem::path &exeDir);
SettingsLocation settingsLocation();
// settingsPathIn(executableDir()): the one file the program and the tool use.
std::filesystem::path settingsPath();
// The file LoadSettings(TData *) reads: settingsPath(), or while that does
// not exist yet, a file beside the program.
std::filesystem::path settingsReadPath();

void SetDefaults(TData *data);
// True when the file named an interface. Missing keys and values that are
// not integers leave their fields as they were. While the user's own file
// does not exist yet, a file beside the program is read in its place.
bool LoadSettings(TData *data);
// The same from another file.
bool LoadSettings(TData *data, const std::filesystem::path &file);

// Whether LoadSettings can take a settings file's text: it reads
// Windows-1250 and UTF-8 alone, and a file saved as "Unicode" (UTF-16)
// would read as no settings at all.
enum class SettingsTextFault { None, Unreadable, Utf16 };
struct SettingsText {
    SettingsTextFault fault = SettingsTextFault::None;
    std::string_view encoding; // "UTF-16LE" or "UTF-16BE" with Utf16
};
SettingsText checkSettingsText(const std::filesystem::path &file);
// False only for a null record. Writes the interface's name, the chosen
// interface's parameters, the address and the rate, each in place. Makes
// the user's configuration folder (mode 0700) when the file goes there.
// Raises IniWriteError when the file cannot be written.
bool SaveSettings(const TData *data);
// The same for a program that may share the file with another copy of
// itself: of those keys only the values that differ from `before` (the
// record as the run began), and any the file lacks or holds unreadable;
// the file stays untouched when that is none. A null `before` writes all.
bool SaveSettings(const TData *data, const TData *before);

// Leaves element 0 at 0 and writes at most 99 characters from element 1.
int32_t TextToCodes(std::string_view text, TextCodes &codes);
// Reads a text written from element 0 as well as one written from element 1.
void CodesToText(TextCodes codes, std::string &text);

} // namespace kx
