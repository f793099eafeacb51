#include "Hlavni.h"

#include "IniFile.h"
#include "Sequences.h"
#include "Texts.h"

#include <array>
#include <new>

namespace forms {

namespace {

constexpr std::array<Control, 4> kControls = {{
    {Kind::Panel, "Panel0", 0, 0, 140, kStatusBarHeight, text::kModule},
    {Kind::Panel, "Panel1", 0, 0, 80, kStatusBarHeight, text::kAddress},
    {Kind::Panel, "Panel2", 0, 0, 120, kStatusBarHeight, text::kBaud},
    {Kind::Panel, "Panel3", 0, 0, 50, kStatusBarHeight, ""},
}};

constexpr std::array<MenuItem, 5> kMenu = {{
    {"Pipojen1", "&Připojení"},
    {"Nastaven1", "&Nastavení"},
    {"AdresaRychlost1", "Adresa, rychlost", 1},
    {"NastavAIN1", "Síťové parametry", 1},
    {"Konec2", "&Konec"},
}};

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
        setText("Panel3", " " + std::string(kx::kRecordAllocationFailed));
        return;
    }
    kx::SetDefaults(data_.get());
    kx::LoadSettings(data_.get());
}

void TForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (data_) {
        try {
            kx::SaveSettings(data_.get());
        } catch (const kx::IniWriteError &error) {
            saveError_ = error.what();
        }
        kx::closeConnection(*data_);
    }
    data_.reset();
}

bool TForm1::onClosing()
{
    FormClose();
    return true;
}

void TForm1::onChosen(std::string_view item)
{
    if (item == "Pipojen1")
        Pipojen1Click();
    else if (item == "AdresaRychlost1")
        AdresaRychlost1Click();
    else if (item == "NastavAIN1")
        NastavAIN1Click();
    else if (item == "Konec2")
        Konec2Click();
}

void TForm1::refreshStatusPanels()
{
    setText("Panel0", std::string(text::kModuleIs) + data_->identification);
    setText("Panel1", std::string(text::kAddressIs) + std::to_string(data_->moduleAddress));
    setText("Panel2", std::string(text::kBaudIs) + std::to_string(data_->baudRate) + std::string(text::kBaudUnit));
}

void TForm1::Pipojen1Click()
{
    if (!data_)
        return;
    if (dialogs_)
        dialogs_->run(Dialog::Connection, *data_);
    refreshStatusPanels();
}

void TForm1::AdresaRychlost1Click()
{
    if (data_ && dialogs_)
        dialogs_->run(Dialog::AddressAndBaud, *data_);
}

void TForm1::NastavAIN1Click()
{
    if (data_ && dialogs_)
        dialogs_->run(Dialog::Network, *data_);
}

void TForm1::Konec2Click()
{
    close();
}

} // namespace forms
