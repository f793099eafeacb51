#include "Texts.h"

#include "FieldRules.h"
#include "Hlavni.h"
#include "NastavAdr.h"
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
    return texts;
}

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
    for (int box = 1; box <= 14; ++box)
        texts.emplace_back(kNetworkDialog.controls[size_t(4 + box)].name, box == 13 ? "65535" : "255");
    addConfigStatus(texts);
    add(texts, "StatusPanel", {std::string(kRestarting), std::string(kRestartedLan), std::string(kRestarted)});
    for (const kx::Field field :
         {kx::Field::Ip, kx::Field::Mask, kx::Field::Gateway, kx::Field::UdpPort, kx::Field::UdpTimeout})
        texts.emplace_back("StatusPanel", " " + std::string(kx::ruleOf(field).message));
    return texts;
}

} // namespace

std::string readingProgress(int percent)
{
    return " Probíhá čtení konfigurace z modulu (" + std::to_string(percent) + " %)";
}

std::string writingProgress(int percent)
{
    return " Probíhá zápis konfigurace do modulu (" + std::to_string(percent) + " %)";
}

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
    return {};
}

} // namespace forms::text
