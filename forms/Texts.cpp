/*
 * Builds the window texts that have variable parts, and lists by control the texts a window can
 * show so that their fit can be measured. everyText and everyCell choose the list by window; the
 * lists call the same builders as the running dialogs, so a changed wording reaches both.
 * codeTexts supplies the driver messages that several dialogs share. Nothing is kept between
 * calls. A new status text has to be entered in its window's list as well, or it goes unmeasured.
 */
#include "Texts.h"

#include "BackupFile.h"
#include "FieldRules.h"
#include "Hlavni.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "Qxxx860.h"
#include "Sequences.h"
#include "SitoveParam.h"
#include "kx4860/ResultTexts.h"

namespace forms::text {

namespace {

// The message of every code of both tables: the drivers' own and the
// binding's for each interface.
std::vector<std::string> codeTexts()
{
    // Starts with the fixed result table and its text for unknown codes, then adds two messages
    // for each interface type. Those codes are a base plus the type, so type 2 gives
    // kLibraryNotLoaded + 2 and kLibraryIncomplete + 2. Their wording is asked of DriverErrorText,
    // not repeated here.
    std::vector<std::string> texts(kx4860::kResultTexts.begin(), kx4860::kResultTexts.end());
    texts.emplace_back(kx4860::kUnknownResultText);
    for (uint8_t type = 0; type < kx::kInterfaceTypes.size(); ++type) {
        for (const int32_t code : {kx4860::kLibraryNotLoaded + type, kx4860::kLibraryIncomplete + type}) {
            kx::TextCodes codes{};
            kx::DriverErrorText(type, uint32_t(code), codes);
            std::string text;
            kx::CodesToText(codes, text);
            texts.push_back(text);
        }
    }
    return texts;
}

// The longest identification a module can give: eight characters, " v.",
// four; the widest characters there are in the names modules have.
constexpr std::string_view kIdentification = "KX-4860  v.2.01";

using Texts = std::vector<std::pair<std::string_view, std::string>>;

// The values are copied, but the control name is stored as a view, so it must outlive the list: a
// literal or a name from a constant Description.
void add(Texts &texts, std::string_view control, std::initializer_list<std::string> values)
{
    for (const std::string &value : values)
        texts.emplace_back(control, value);
}

Texts mainWindow()
{
    Texts texts;
    add(texts, "Panel0", {std::string(kModule), std::string(kModuleIs) + std::string(kIdentification)});
    add(texts, "Panel1", {std::string(kAddress), std::string(kAddressIs) + "255"});
    add(texts, "Panel2", {std::string(kBaud), std::string(kBaudIs) + "115200" + std::string(kBaudUnit)});
    add(texts, "Panel3", {"", " " + std::string(kx::kRecordAllocationFailed)});
    // Each percentage gets its own entry, 101 in all, so nothing is assumed about which digits are
    // widest in a proportional font.
    for (int percent = 0; percent <= 100; ++percent)
        texts.emplace_back("Panel3", readingProgress(percent));
    return texts;
}

// Label3 and Edit2 change with the interface, so they get one entry for each form. 4294967295 is
// the largest unsigned 32-bit number, ten digits. A driver message is entered twice for Panel1,
// alone and after kInitFailed, because the prefix makes a longer line.
Texts connectionDialog()
{
    Texts texts;
    add(texts, "Label3", {std::string(kComPort), std::string(kIsaBase), std::string(kIpAddress)});
    add(texts, "Label6", {std::string(kUdpPort)});
    add(texts, "Label7", {std::string(kUdpTimeout)});
    add(texts, "Edit1", {"255"});
    add(texts, "Edit2", {"65535", "FFFFh", "255.255.255.255"});
    add(texts, "Edit3", {"4294967295"});
    add(texts, "Edit4", {"4294967295"});
    add(texts, "Panel1",
        {std::string(kx::kNotInitialised), std::string(kx::kStatusOk), std::string(kInitialising),
         std::string(kInvalidIp), std::string(kInvalidPort), std::string(kInvalidTimeout),
         std::string(kUnknownInterface), std::string(kConnected) + std::string(kIdentification)});
    for (const std::string &code : codeTexts()) {
        texts.emplace_back("Panel1", code);
        texts.emplace_back("Panel1", std::string(kInitFailed) + code);
    }
    return texts;
}

// What both configuration dialogs show in their status panel.
void addConfigStatus(Texts &texts)
{
    // Shared by addressDialog and networkDialog, which then add the messages of their own fields.
    // Driver messages get the leading blank that the panel's other texts carry.
    add(texts, "StatusPanel",
        {std::string(kNoMessage), std::string(kRead), std::string(kWritten), " " + std::string(kx::kWriteMismatch),
         std::string(kNotConnected)});
    for (int percent = 0; percent <= 100; ++percent)
        add(texts, "StatusPanel", {readingProgress(percent), writingProgress(percent)});
    for (const std::string &code : codeTexts())
        texts.emplace_back("StatusPanel", " " + code);
}

Texts addressDialog()
{
    Texts texts;
    add(texts, "Edit1", {"255"});
    addConfigStatus(texts);
    for (const kx::Field field : {kx::Field::Address, kx::Field::Baud})
        texts.emplace_back("StatusPanel", " " + std::string(kx::ruleOf(field).message));
    return texts;
}

Texts networkDialog()
{
    Texts texts;
    // Finds the boxes by position: five labels come first, so box 1 is controls[5], Edit1, and box
    // 13 is controls[17], Edit13, the port and the one box with five digits. Moving entries in
    // that table would silently attach these texts to other controls.
    for (int box = 1; box <= 14; ++box)
        texts.emplace_back(kNetworkDialog.controls[size_t(4 + box)].name, box == 13 ? "65535" : "255");
    addConfigStatus(texts);
    add(texts, "StatusPanel", {std::string(kRestarting), std::string(kRestartedLan), std::string(kRestarted)});
    for (const kx::Field field :
         {kx::Field::Ip, kx::Field::Mask, kx::Field::Gateway, kx::Field::UdpPort, kx::Field::UdpTimeout})
        texts.emplace_back("StatusPanel", " " + std::string(kx::ruleOf(field).message));
    return texts;
}

Texts findModulesDialog()
{
    Texts texts;
    for (const kx::InterfaceType &row : kx::kInterfaceTypes)
        texts.emplace_back("Label2", std::string(row.caption));
    add(texts, "Label4", {std::string(kAddressesFrom), std::string(kAddressAt)});
    add(texts, "Edit1", {"255"});
    add(texts, "Edit2", {"255"});
    add(texts, "Edit3", {"255.255.255.255-255.255.255.255", "255.255.255.255/32"});
    add(texts, "ComboBox1", {std::string(kSearchAddresses), std::string(kSearchHosts), std::string(kSearchBroadcast)});
    // 4096 is the largest host range the search accepts, as kTooManyHosts says, so all three
    // numbers are entered at four digits.
    add(texts, "Label7", {searchCount(4096, 4096, 4096)});
    add(texts, "StatusPanel",
        {std::string(kNoMessage), std::string(kSearching), std::string(kFromAboveTo), std::string(kInvalidHostRange),
         std::string(kHostsReversed), std::string(kTooManyHosts), std::string(kTaken), searchDone(4096),
         searchStopped(4096), " " + std::string(kx::ruleOf(kx::Field::Address).message),
         std::string(kNoBroadcastInterface), std::string(kBroadcastFailed), std::string(kNoBroadcastAnswer)});
    for (const std::string &code : codeTexts())
        texts.emplace_back("StatusPanel", failureStatus(code));
    return texts;
}

// Composed statuses are entered as samples with several fields, some marked as partly written. The
// type is given with its padding blank, as a module reports it, so that backupCaption trims it
// here too.
Texts restoreDialog()
{
    Texts texts;
    add(texts, "Label2", {backupCaption("KX-4860 ", "2.01", "2026-12-15T10:52:07Z")});
    add(texts, "StatusPanel",
        {std::string(kNoMessage), std::string(kNotConnected), std::string(kComparing), std::string(kRestoring),
         std::string(kStopped), std::string(kNoDifference), std::string(kUnreadableBackup), std::string(kCannotOpen),
         std::string(kOtherType), differences(7), restored({"IP adresa", "Maska podsítě (část)", "Brána"}),
         restoreStopped({"IP adresa", "Maska podsítě (část)"}),
         restoreFailed(kx::kWriteMismatch, 62, readBackText(255, 255), {"IP adresa", "Maska podsítě (část)"})});
    // A field in quad form is measured with a full dotted address, the others with five digits;
    // unrestorableValue adds the range from the rule itself.
    for (const kx::FieldRule &rule : kx::kFieldRules)
        texts.emplace_back(
            "StatusPanel",
            unrestorableValue(rule.field, rule.form == kx::TextForm::Quad ? "255.255.255.255" : "65535"));
    for (const std::string &code : codeTexts()) {
        texts.emplace_back("StatusPanel", " " + code);
        // A driver failure has no value read back, so that argument is empty and its part of the
        // sentence is left out.
        texts.emplace_back("StatusPanel", restoreFailed(code, 33, "", {"Maska podsítě", "UDP port (část)"}));
    }
    return texts;
}

} // namespace

std::string searchCount(int done, int total, int found)
{
    return "Prohledáno " + std::to_string(done) + " z " + std::to_string(total) + ", nalezeno " + std::to_string(found);
}

std::string searchDone(int found)
{
    return " Hledání skončeno. Nalezeno modulů: " + std::to_string(found);
}

std::string searchStopped(int found)
{
    return " Hledání zastaveno. Nalezeno modulů: " + std::to_string(found);
}

// Index 1 is the first character of the message, after the added blank. Only a to z is raised, so
// a text beginning with an accented letter stays as it is. An empty message gives the single
// blank, the same as kNoMessage.
std::string failureStatus(std::string_view message)
{
    std::string text = " " + std::string(message);
    // Our own texts begin with an ASCII letter; a driver's are its own.
    if (text.size() > 1 && text[1] >= 'a' && text[1] <= 'z')
        text[1] = char(text[1] - 'a' + 'A');
    return text;
}

std::string backupSaved(std::string_view identification, std::string_view path)
{
    return "Konfigurace modulu " + std::string(identification) + " uložena do souboru " + std::string(path) + ".";
}

std::string backupReadFailed(std::string_view why)
{
    return "Konfiguraci modulu nelze přečíst: " + std::string(why);
}

std::string backupWriteFailed(std::string_view path)
{
    return "Soubor " + std::string(path) + " nelze uložit.";
}

std::string settingsElsewhere(std::string_view path)
{
    return "Do složky programu nelze zapisovat. Nastavení programu je uloženo v souboru " + std::string(path) + ".";
}

namespace {

// A module's type without the blanks that pad it to eight characters.
std::string_view typeText(std::string_view type)
{
    // For "KX-4860 " the last non-blank is at 6, so seven characters remain. With nothing but
    // blanks the search gives npos, and npos + 1 wraps to 0, which yields an empty view. The
    // result points into the caller's text.
    return type.substr(0, type.find_last_not_of(' ') + 1);
}

} // namespace

std::string internalFault(std::string_view what)
{
    return "Vnitřní chyba programu, akce nebyla dokončena.\n\n" + std::string(what);
}

std::string backupCaption(std::string_view type, std::string_view version, std::string_view time)
{
    return std::string(typeText(type)) + " v." + std::string(version) + ", " + kx::localBackupTime(time);
}

std::string differences(int count)
{
    return " Rozdílné položky: " + std::to_string(count);
}

// Both arguments are plain views, so swapped ones would compile: the backup's type comes first,
// the connected module's second.
std::string otherTypeQuestion(std::string_view backupType, std::string_view moduleType)
{
    return "Záloha je z modulu " + std::string(typeText(backupType)) + ", připojen je modul " +
           std::string(typeText(moduleType)) + ". Přesto zapsat?";
}

std::string writeQuestion(int count)
{
    return "Zapsat do modulu rozdílné položky (" + std::to_string(count) + ")?";
}

namespace {

// An empty list reads "nic", which keeps the sentences around it whole: " Zápis zastaven. Zapsáno:
// nic."
std::string joined(const std::vector<std::string> &fields)
{
    if (fields.empty())
        return "nic";
    std::string text;
    // The parentheses are needed, since + binds tighter than the conditional. The separator is
    // left out while the text is still empty, so two fields give "IP adresa, Brána".
    for (const std::string &field : fields)
        text += (text.empty() ? "" : ", ") + field;
    return text;
}

} // namespace

std::string restored(const std::vector<std::string> &fields)
{
    return " Zapsáno: " + joined(fields) + ".";
}

std::string restoreStopped(const std::vector<std::string> &fields)
{
    return " Zápis zastaven. Zapsáno: " + joined(fields) + ".";
}

std::string restoreFailed(std::string_view why, uint8_t registerIndex, std::string_view readBack,
                          const std::vector<std::string> &fields)
{
    // The reason is continued by a comma or a period, so its own final period is dropped first.
    // This shortens only the local view, not the caller's text.
    if (why.ends_with('.'))
        why.remove_suffix(1);
    std::string text = " Registr " + std::to_string(registerIndex) + ": " + std::string(why);
    if (!readBack.empty())
        text += ", " + std::string(readBack);
    return text + ". Zapsáno: " + joined(fields) + ".";
}

// The arguments run written, then read, while the sentence names the read value first:
// readBackText(0, 168) gives "přečteno 168 místo 0".
std::string readBackText(int written, int read)
{
    return "přečteno " + std::to_string(read) + " místo " + std::to_string(written);
}

// The range starts at toolLow, the limit for a restore, not at the `low` that the dialog boxes are
// checked against. An empty value is left out together with its blank.
std::string unrestorableValue(kx::Field field, std::string_view value)
{
    const kx::FieldRule &rule = kx::ruleOf(field);
    std::string range = std::to_string(rule.toolLow) + "-" + std::to_string(rule.high);
    // A rate is bounded by the first and last entries of kBaudRates, which relies on the table
    // running from the slowest to the fastest.
    if (rule.form == kx::TextForm::Rate)
        range = std::to_string(kx4860::kBaudRates.front()) + "Bd-" + std::to_string(kx4860::kBaudRates.back()) + "Bd";
    return " Zálohu nelze obnovit: " + std::string(fieldCaption(field)) + (value.empty() ? "" : " ") +
           std::string(value) + " mimo rozsah " + range + ".";
}

std::string_view fieldCaption(kx::Field field)
{
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // field is added. The empty result covers a value outside the enumeration.
    switch (field) {
    case kx::Field::Address:
        return "Adresa modulu";
    case kx::Field::Baud:
        return "Komunikační rychlost";
    case kx::Field::Ip:
        return "IP adresa";
    case kx::Field::Mask:
        return "Maska podsítě";
    case kx::Field::Gateway:
        return "Brána";
    case kx::Field::UdpPort:
        return "UDP port";
    case kx::Field::UdpTimeout:
        return "UDP timeout";
    }
    return "";
}

// The check for an unknown rate has to come before valueText. An index of 255 reads "neznámá
// (index 255)".
std::string valueCaption(kx::Field field, const kx::TKonfigurace &values)
{
    // A baud-rate index outside the table names no rate: the index itself.
    if (field == kx::Field::Baud && !kx::baudRateOf(values))
        return "neznámá (index " + std::to_string(values.baudIndex) + ")";
    return kx::valueText(field, values);
}

std::string traceFailed(std::string_view path)
{
    return "Do souboru " + std::string(path) + " nelze zapisovat.";
}

// Both tables are named ListView1, so the window decides which columns are meant; a window without
// a table here gives an empty list. The local `add` hides the function of that name above and
// takes a column instead of a control.
std::vector<Cell> everyCell(const Description &window)
{
    std::vector<Cell> cells;
    const auto add = [&](size_t column, std::initializer_list<std::string> texts) {
        for (const std::string &text : texts)
            cells.push_back({"ListView1", column, text});
    };
    if (&window == &kFindModulesDialog) {
        add(0, {"255"});
        add(1, {"255.255.255.255"});
        add(2, {"65535"});
        // The row of eight W stands for the widest type text, beside a real one with its padding
        // blank.
        add(3, {"KX-4860 ", "WWWWWWWW"});
        add(4, {"2.01", "WWWW"});
        add(5, {std::string(kUnreachable)});
    } else if (&window == &kRestoreDialog) {
        for (const kx::FieldRule &rule : kx::kFieldRules)
            add(0, {std::string(fieldCaption(rule.field))});
        kx::TKonfigurace unknownRate;
        // An index outside the rate table makes valueCaption give its longer text for an unknown
        // rate, with three digits.
        unknownRate.baudIndex = 255;
        for (const size_t column : {1, 2})
            add(column, {"255", "115200", valueCaption(kx::Field::Baud, unknownRate), "255.255.255.255", "65535"});
    }
    return cells;
}

// The network dialog passes this function itself to hooks() as its progress text, so it must go on
// taking one percentage and returning the text. The number is not clamped; the lists above cover 0
// to 100.
std::string readingProgress(int percent)
{
    return " Probíhá čtení konfigurace z modulu (" + std::to_string(percent) + " %)";
}

std::string writingProgress(int percent)
{
    return " Probíhá zápis konfigurace do modulu (" + std::to_string(percent) + " %)";
}

// Windows are told apart by address, not by name, so the argument must be the constant itself: a
// copy of kNetworkDialog would match no branch and give an empty list. A new window needs its own
// branch here.
std::vector<std::pair<std::string_view, std::string>> everyText(const Description &window)
{
    if (&window == &kMainWindow)
        return mainWindow();
    if (&window == &kConnectionDialog)
        return connectionDialog();
    if (&window == &kAddressDialog)
        return addressDialog();
    if (&window == &kNetworkDialog)
        return networkDialog();
    if (&window == &kFindModulesDialog)
        return findModulesDialog();
    if (&window == &kRestoreDialog)
        return restoreDialog();
    return {};
}

} // namespace forms::text
