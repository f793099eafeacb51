#include "Hlavni.h"

#include "IniFile.h"
#include "Restore.h"
#include "SafeWrite.h"
#include "Sequences.h"
#include "TextFile.h"
#include "Texts.h"
#include "Trace.h"
#include "kx4860/Cp1250.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <new>

namespace forms {

namespace {

constexpr std::string_view kProgram = "W_KX4860 " KX_VERSION;

constexpr std::array<Control, 4> kControls = {{
    {Kind::Panel, "Panel0", 0, 0, 140, kStatusBarHeight, text::kModule},
    {Kind::Panel, "Panel1", 0, 0, 80, kStatusBarHeight, text::kAddress},
    {Kind::Panel, "Panel2", 0, 0, 120, kStatusBarHeight, text::kBaud},
    {Kind::Panel, "Panel3", 0, 0, 50, kStatusBarHeight, ""},
}};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

constexpr std::array<MenuItem, 10> kMenu = {{
    {"Pipojen1", "&Připojení"},
    {"Nastaven1", "&Nastavení"},
    {"AdresaRychlost1", "Adresa, rychlost", 1},
    {"NastavAIN1", "Síťové parametry", 1},
    {"Konec2", "&Konec"},
    {"Nastroje1", "Nás&troje"},
    {"HledatModuly1", "&Hledat moduly", 5},
    {"ZalohovatKonfiguraci1", "&Zálohovat konfiguraci", 5},
    {"ObnovitKonfiguraci1", "&Obnovit konfiguraci", 5},
    {"ZaznamKomunikace1", "Záznam &komunikace", 5, true},
}};

consteval MenuId menuId(std::string_view name)
{
    return menuItemOf(kMenu, name);
}

// What a sequence of any window disables.
constexpr auto kConnectionMenu = menuItemsOf(kMenu, kConnectionItems);
constexpr auto kToolsMenu = menuItemsOf(kMenu, kToolsItems);

} // namespace

const Description kMainWindow = {"Form1", " KX-4860 (v.1.02) -  nastavení modulu", 600, 400, false, kControls, kMenu};

TForm1::TForm1()
    : Form(kMainWindow)
{
    FormCreate();
}

TForm1::~TForm1()
{
    FormClose();
}

void TForm1::FormCreate()
{
    data_.reset(new (std::nothrow) kx::TData);
    if (!data_) {
        setText(id("Panel3"), " " + std::string(kx::kRecordAllocationFailed));
        return;
    }
    kx::SetDefaults(data_.get());
    kx::LoadSettings(data_.get());
    loaded_ = *data_;
}

void TForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (kx::tracing())
        kx::stopTrace();
    if (data_) {
        saveSettings();
        kx::closeConnection(*data_);
    }
    data_.reset();
}

void TForm1::saveSettings()
{
    if (!data_)
        return;
    const kx::SettingsLocation where = kx::settingsLocation();
    std::error_code error;
    const bool existed = std::filesystem::exists(where.file, error);
    try {
        // What this run changed: another copy of the program may have saved
        // its own since.
        kx::SaveSettings(data_.get(), &loaded_);
    } catch (const kx::IniWriteError &failure) {
        saveError_ = failure.what();
        return;
    }
    if (where.place == kx::SettingsPlace::NotWritable && !existed && std::filesystem::exists(where.file, error))
        saveNotice_ = text::settingsElsewhere(kx::utf8Path(where.file));
}

bool TForm1::onClosing()
{
    // A dialog's sequence uses the record: the program ends after it, as a
    // dialog closes after its own.
    if (anySequence())
        return false;
    const bool first = !closed_;
    FormClose();
    // The close goes on; the user learns that the settings are not kept.
    if (first && saveError_) {
        if (report_)
            std::fprintf(report_, "W_KX4860: %s\n", saveError_->c_str());
        else if (ask_)
            ask_->tell(kMainWindow.caption, *saveError_, true);
    }
    if (first && saveNotice_) {
        if (report_)
            std::fprintf(report_, "W_KX4860: %s\n", saveNotice_->c_str());
        else if (ask_)
            ask_->tell(kMainWindow.caption, *saveNotice_, false);
    }
    return true;
}

void TForm1::onChosen(MenuId item)
{
    if (item == menuId("Pipojen1"))
        Pipojen1Click();
    else if (item == menuId("AdresaRychlost1"))
        AdresaRychlost1Click();
    else if (item == menuId("NastavAIN1"))
        NastavAIN1Click();
    else if (item == menuId("Konec2"))
        Konec2Click();
    else if (item == menuId("HledatModuly1"))
        HledatModuly1Click();
    else if (item == menuId("ZalohovatKonfiguraci1"))
        ZalohovatKonfiguraci1Click();
    else if (item == menuId("ObnovitKonfiguraci1"))
        ObnovitKonfiguraci1Click();
    else if (item == menuId("ZaznamKomunikace1"))
        ZaznamKomunikace1Click();
}

void TForm1::onOtherSequence(bool running)
{
    setMenusEnabled(!running);
    // A sequence of another window may have opened, closed or moved the
    // connection.
    if (!running && data_)
        refreshStatusPanels();
}

void TForm1::setMenusEnabled(bool enabled)
{
    for (const MenuId item : kConnectionMenu)
        setMenuEnabled(item, enabled);
    for (const MenuId item : kToolsMenu)
        setMenuEnabled(item, enabled);
}

// The connection the next sequence uses; the design texts while none is open.
void TForm1::refreshStatusPanels()
{
    if (!data_->connected || data_->driverHandle == 0) {
        setText(id("Panel0"), std::string(text::kModule));
        setText(id("Panel1"), std::string(text::kAddress));
        setText(id("Panel2"), std::string(text::kBaud));
        return;
    }
    setText(id("Panel0"), std::string(text::kModuleIs) + data_->identification);
    setText(id("Panel1"), std::string(text::kAddressIs) + std::to_string(data_->moduleAddress));
    setText(id("Panel2"), std::string(text::kBaudIs) + std::to_string(data_->baudRate) + std::string(text::kBaudUnit));
}

// Each dialog may change the record: the panels follow it when it closes.
void TForm1::runDialog(Dialog dialog)
{
    if (!data_)
        return;
    if (dialogs_)
        dialogs_->run(dialog, *data_);
    refreshStatusPanels();
}

void TForm1::Pipojen1Click()
{
    runDialog(Dialog::Connection);
}

void TForm1::AdresaRychlost1Click()
{
    runDialog(Dialog::AddressAndBaud);
}

void TForm1::NastavAIN1Click()
{
    runDialog(Dialog::Network);
}

void TForm1::Konec2Click()
{
    close();
}

void TForm1::HledatModuly1Click()
{
    // A module taken from the list goes into the record as if typed in the
    // connection dialog: the connection to another host ends, one to the
    // same host goes on at the new address.
    runDialog(Dialog::FindModules);
}

// The save dialog first, then the file's place made ready (one that cannot
// take the backup costs no request), then the module read, then the file
// put in place whole (SafeWrite.h); the outcome in a message. No window of
// its own: a backup is a few requests.
void TForm1::ZalohovatKonfiguraci1Click()
{
    if (!data_ || !ask_)
        return;
    const std::string_view title = text::kBackupTitle;
    if (!data_->connected || data_->driverHandle == 0)
        return ask_->tell(title, text::kNotConnected.substr(1), true);
    const auto path = ask_->fileToSave(text::kSaveBackup, text::kBackupFile, text::kSuggestedBackup);
    if (!path)
        return;
    kx::SafeWrite file(kx::pathFromUtf8(*path));
    if (!file.ok())
        return ask_->tell(title, text::backupWriteFailed(*path), true);
    kx::BackupRead read;
    {
        const Sequence sequence(*this);
        setMenusEnabled(false);
        kx::Control control;
        control.pause = [this] { pause(); };
        control.progress = [this](size_t done, size_t total) {
            showNow(id("Panel3"), text::readingProgress(total ? int(done * 100 / total) : 100));
        };
        read = kx::readBackup({data_->interfaceType, data_->driverHandle, data_->moduleAddress}, control,
                              std::time(nullptr));
        setMenusEnabled(true);
    }
    setText(id("Panel3"), "");
    // What was read is what the next dialog starts from.
    if (read.id.ok())
        kx::keepRead(kx::readOrder(kx::allFields()), read.read, read.values, data_->module);
    if (!read.ok()) {
        const int32_t code = read.id.ok() ? int32_t(read.read.code) : int32_t(read.id.status);
        return ask_->tell(title, text::backupReadFailed(kx::errorText(data_->interfaceType, code)), true);
    }
    if (!file.commit(kx::backupFileText(read.backup)))
        return ask_->tell(title, text::backupWriteFailed(*path), true);
    const std::string module = kx4860::cp1250::toUtf8(read.id.typeName + " v." + read.id.version);
    ask_->tell(title, text::backupSaved(module, *path), false);
}

// The connection a trace's header names: "LAN 127.0.0.1:5000/1"; the
// interface alone while none is open, as the record's host may never be
// reached (each line names where its request went).
std::string TForm1::connectionText() const
{
    const kx::InterfaceType *row = kx::interfaceType(data_->interfaceType);
    std::string text = row ? std::string(row->name) : std::to_string(data_->interfaceType);
    if (!data_->connected)
        return text;
    if (row && row->fields == kx::InterfaceFields::Udp) {
        const kx::UdpParameters &udp = kx::udpParameters(*data_, data_->interfaceType);
        text += " " + udp.ip + ":" + std::to_string(udp.port);
    }
    return text + "/" + std::to_string(data_->moduleAddress);
}

// On: into a file the user chooses, which goes where a backup would
// (kx::startTrace); off again at the next choice, or when the window closes.
void TForm1::ZaznamKomunikace1Click()
{
    if (!data_ || !ask_)
        return;
    if (kx::tracing()) {
        kx::stopTrace();
        return setMenuChecked(menuId("ZaznamKomunikace1"), false);
    }
    const auto path = ask_->fileToSave(text::kTraceTitle, text::kTraceFile, text::kSuggestedTrace);
    if (!path)
        return;
    std::string error;
    if (!kx::startTrace(kx::pathFromUtf8(*path), kProgram, connectionText(), error))
        return ask_->tell(text::kTraceTitle, text::traceFailed(*path), true);
    setMenuChecked(menuId("ZaznamKomunikace1"), true);
}

void TForm1::ObnovitKonfiguraci1Click()
{
    runDialog(Dialog::Restore);
}

} // namespace forms
