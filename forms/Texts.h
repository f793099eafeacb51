// The texts the windows show beyond their design texts, exactly, and the
// catalogue of every text each control can show: what the logic sets, and
// what the text-fit tests of both renderers measure.
#pragma once

#include "Form.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace forms::text {

// The main window's status panels: at the start, and the words before the
// module, its address and its baud rate.
inline constexpr std::string_view kModule = " Modul";
inline constexpr std::string_view kAddress = " Adresa";
inline constexpr std::string_view kBaud = " Rychlost";
inline constexpr std::string_view kModuleIs = " Modul  ";
inline constexpr std::string_view kAddressIs = " Adresa  ";
inline constexpr std::string_view kBaudIs = " Rychlost  ";
inline constexpr std::string_view kBaudUnit = "Bd";

// The connection dialog's status line.
inline constexpr std::string_view kInitialising = "Probíhá inicializace připojení";
inline constexpr std::string_view kInvalidIp = "Neplatná IP adresa";
inline constexpr std::string_view kInvalidPort = "Neplatný UDP port";
inline constexpr std::string_view kInvalidTimeout = "Neplatný UDP timeout";
inline constexpr std::string_view kUnknownInterface = "Neznámý typ rozhraní";
inline constexpr std::string_view kInitFailed = "Chyba inicializace připojení - "; // + the code's text
inline constexpr std::string_view kConnected = "Připojení úspěšně inicializováno. Připojen modul   ";
// Its parameter captions, by interface.
inline constexpr std::string_view kComPort = "Číslo portu COMx";
inline constexpr std::string_view kIsaBase = "Bázová adresa PCI-860";
inline constexpr std::string_view kIpAddress = "IP adresa";
inline constexpr std::string_view kUdpPort = "UDP port";
inline constexpr std::string_view kUdpTimeout = "UDP timeout";

// The status panel of the address and the network dialogs; each text
// begins with one blank, and the blank alone means no message.
inline constexpr std::string_view kNoMessage = " ";
inline constexpr std::string_view kNotConnected = " Připojení k modulu není inicializováno.";
inline constexpr std::string_view kRead = " Konfigurace přečtena.";
inline constexpr std::string_view kWritten = " Konfigurace zapsána.";
inline constexpr std::string_view kRestarting = " Probíhá restart modulu";
inline constexpr std::string_view kRestartedLan = " Modul restartován. Nutno provést novou inicializaci připojení!";
inline constexpr std::string_view kRestarted = " Modul restartován.";
std::string readingProgress(int percent); // " Probíhá čtení konfigurace z modulu (42 %)"
std::string writingProgress(int percent); // " Probíhá zápis konfigurace do modulu (42 %)"

// Every text the control of that name in the window can show, its longest
// values included: statuses with every code's message, each check's message,
// numbers at their widest. A control's design text and a list's items are
// its own and not repeated here.
std::vector<std::pair<std::string_view, std::string>> everyText(const Description &window);

} // namespace forms::text
