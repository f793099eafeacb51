// The texts the windows show beyond their design texts, exactly, and the
// catalogue of every text each control can show: what the logic sets, and
// what the text-fit tests of both renderers measure.
#pragma once

#include "Ask.h"
#include "Dekl.h"
#include "FieldRules.h"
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
inline constexpr std::string_view kInvalidComPort = "Číslo portu COMx musí být v rozsahu 1-255.";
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

// "Hledat moduly": what it searches, its captions by search, its count
// and its status panel.
inline constexpr std::string_view kSearchAddresses = "Adresy modulů";
inline constexpr std::string_view kSearchHosts = "IP adresy v síti";
inline constexpr std::string_view kSearchBroadcast = "Celá síť (všesměrově)";
inline constexpr std::string_view kAddressesFrom = "Adresy modulů od";
inline constexpr std::string_view kAddressAt = "Adresa modulu";
inline constexpr std::string_view kSearching = " Probíhá hledání modulů";
inline constexpr std::string_view kFromAboveTo = " Počáteční adresa nesmí být větší než koncová.";
inline constexpr std::string_view kInvalidHostRange = " Neplatný rozsah IP adres.";
inline constexpr std::string_view kHostsReversed = " Počáteční IP adresa nesmí být větší než koncová.";
inline constexpr std::string_view kTooManyHosts = " Rozsah IP adres je příliš velký, nejvýše 4096 adres.";
inline constexpr std::string_view kTaken = " Modul převzat do nastavení připojení.";
// The broadcast search: a find in none of the PC's networks (its column),
// no interface to send from, the socket refused, nobody answered.
inline constexpr std::string_view kReachColumn = "Dosah";
inline constexpr std::string_view kUnreachable = "mimo síť";
inline constexpr std::string_view kNoBroadcastInterface = " Žádné síťové rozhraní PC nemůže vysílat všesměrově.";
inline constexpr std::string_view kBroadcastFailed = " Všesměrový dotaz nelze odeslat.";
inline constexpr std::string_view kNoBroadcastAnswer =
    " Na všesměrový dotaz neodpověděl žádný modul. Zkuste hledat IP adresy v síti.";
std::string searchCount(int done, int total, int found); // "Prohledáno 12 z 256, nalezeno 3"
std::string searchDone(int found);                       // " Hledání skončeno. Nalezeno modulů: 3"
std::string searchStopped(int found);                    // " Hledání zastaveno. Nalezeno modulů: 3"
// A driver's message as a status of its own: " Chyba inicializace knihovny
// QLAN.DLL" (the binding's texts begin lower-case, to follow a dash).
std::string failureStatus(std::string_view message);

// The backup file in the file dialogs.
inline constexpr FileKind kBackupFile = {"Záloha konfigurace (*.json)", "*.json"};
inline constexpr std::string_view kSuggestedBackup = "zaloha-konfigurace.json";

// "Zálohovat konfiguraci": the save dialog's title, and the messages.
inline constexpr std::string_view kBackupTitle = "Zálohovat konfiguraci";
inline constexpr std::string_view kSaveBackup = "Uložit zálohu konfigurace";
std::string backupSaved(std::string_view identification, std::string_view path);
std::string backupReadFailed(std::string_view why);
std::string backupWriteFailed(std::string_view path);

// Said once, as the program closes, when it first keeps its settings in the
// user's folder because it may not write beside itself.
std::string settingsElsewhere(std::string_view path);

// "Obnovit konfiguraci": the open dialog's title, the questions, the
// status panel.
inline constexpr std::string_view kRestoreTitle = "Obnovit konfiguraci";
inline constexpr std::string_view kOpenBackup = "Otevřít zálohu konfigurace";
inline constexpr std::string_view kComparing = " Probíhá čtení konfigurace z modulu";
inline constexpr std::string_view kRestoring = " Probíhá zápis rozdílů do modulu";
inline constexpr std::string_view kStopped = " Čtení zastaveno.";
inline constexpr std::string_view kNoDifference = " Modul má konfiguraci ze zálohy, není co zapsat.";
inline constexpr std::string_view kUnreadableBackup = " Soubor není zálohou konfigurace.";
inline constexpr std::string_view kCannotOpen = " Soubor nelze otevřít.";
inline constexpr std::string_view kOtherType = " Záloha je z modulu jiného typu, nic nezapsáno.";
inline constexpr std::string_view kOtherTypeAgain = "Opravdu zapsat do modulu konfiguraci modulu jiného typu?";
inline constexpr std::string_view kPartly = " (část)";
std::string backupCaption(std::string_view type, std::string_view version, std::string_view time);
std::string differences(int count); // " Rozdílné položky: 3"
std::string otherTypeQuestion(std::string_view backupType, std::string_view moduleType);
std::string writeQuestion(int count);                               // "Zapsat do modulu rozdílné položky (3)?"
std::string restored(const std::vector<std::string> &fields);       // " Zapsáno: IP adresa, Brána."
std::string restoreStopped(const std::vector<std::string> &fields); // " Zápis zastaven. Zapsáno: IP adresa."
// " Registr 1: Chyba zápisu dat, přečteno 168 místo 0. Zapsáno: IP adresa (část)."
// `readBack` (readBackText) is left out when empty.
std::string restoreFailed(std::string_view why, uint8_t registerIndex, std::string_view readBack,
                          const std::vector<std::string> &fields);
std::string readBackText(int written, int read); // "přečteno 168 místo 0"
// A backup holding a value a restore may not write, named when known:
// " Zálohu nelze obnovit: UDP timeout 0 mimo rozsah 1-255."
std::string unrestorableValue(kx::Field field, std::string_view value);
// A field's name in the windows, and its value in `values` as the windows
// show it.
std::string_view fieldCaption(kx::Field field);
std::string valueCaption(kx::Field field, const kx::TKonfigurace &values);

// "Záznam komunikace".
inline constexpr std::string_view kTraceTitle = "Záznam komunikace";
inline constexpr FileKind kTraceFile = {"Záznam komunikace (*.txt)", "*.txt"};
inline constexpr std::string_view kSuggestedTrace = "zaznam-komunikace.txt";
std::string traceFailed(std::string_view path);

// A fault of the program itself, caught where the toolkit handed an event
// over: the program goes on, the action it was doing is not done.
inline constexpr std::string_view kFaultTitle = "Chyba programu";
std::string internalFault(std::string_view what); // "Vnitřní chyba programu, akce nebyla dokončena.\n\n..."

// Every text the control of that name in the window can show, its longest
// values included: statuses with every code's message, each check's message,
// numbers at their widest. A control's design text and a list's items are
// its own and not repeated here.
std::vector<std::pair<std::string_view, std::string>> everyText(const Description &window);

// Every text a table's column can show, its longest values included.
struct Cell {
    std::string_view table;
    size_t column;
    std::string text;
};
std::vector<Cell> everyCell(const Description &window);

} // namespace forms::text
