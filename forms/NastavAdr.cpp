/*
 * Moves a module's bus address and baud-rate index between two fields, a configuration and the
 * module. A read fills the configuration from the module and then redraws the fields, while a
 * write first checks the fields into the configuration and goes no further if one is refused. Both
 * buttons work on the shared working_. The number check and the baud-rate items are free functions
 * because the search and connection dialogs use them too.
 */
#include "NastavAdr.h"

#include "StrToInt.h"

namespace forms {

namespace {

constexpr int kCaptionWidth = 200 - 48 - 4; // up to the edit box

constexpr std::array<Control, 9> kControls = {{
    {Kind::Label, "Label1", 48, 40, kCaptionWidth, 0, "Adresa modulu  (0-255)"},
    {Kind::Edit, "Edit1", 200, 32, 121, 21, "", 0},
    {Kind::Label, "Label2", 48, 64, kCaptionWidth, 0, "Komunikační rychlost"},
    {Kind::List, "ComboBox1", 200, 56, 121, 21, "", 1},
    {Kind::Button, "Button1", 32, 128, 75, 25, "Zapsat", 2},
    {Kind::Button, "Button2", 112, 128, 75, 25, "Přečíst", 3},
    {Kind::Button, "Button3", 200, 128, 75, 25, "Ok", 4},
    {Kind::Button, "Button4", 280, 128, 75, 25, "Cancel", 5},
    {Kind::Panel, "StatusPanel", 0, 0, 250, kStatusBarHeight},
}};

// Evaluated while compiling, so looking a control up by name costs nothing when the window runs.
consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

} // namespace

const Description kAddressDialog = {"Form12", "Nastavení komunikační adresy a rychlosti", 393, 200, true, kControls};

bool TextNaBajt(std::string_view text, uint8_t low, uint8_t high, uint8_t &value)
{
    const auto number = kx::strToInt(text);
    // The range is tested on the full number before it is narrowed: with limits 0 and 255, "256"
    // is refused here instead of turning into 0 in the cast below.
    if (!number || *number < low || *number > high)
        return false;
    value = uint8_t(*number);
    return true;
}

std::vector<std::string> baudItems()
{
    std::vector<std::string> items;
    // The items keep the order of kBaudRates, because a list position is used directly as the
    // baud-rate index.
    for (const int32_t rate : kx4860::kBaudRates)
        items.push_back(std::to_string(rate) + " Bd");
    return items;
}

TForm12::TForm12(kx::TData *data)
    : ConfigForm(kAddressDialog, data, id("StatusPanel"))
{
    setItems(id("ComboBox1"), baudItems(), kx4860::kDefaultBaudIndex);
}

void TForm12::onPressed(ControlId button)
{
    if (button == id("Button1"))
        Button1Click();
    else if (button == id("Button2"))
        Button2Click();
    else if (button == id("Button3"))
        Button3Click();
    else if (button == id("Button4"))
        Button4Click();
}

void TForm12::FormShow()
{
    takeFromRecord([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
}

void TForm12::ZapisOkno(const kx::TKonfigurace &configuration)
{
    setText(id("Edit1"), std::to_string(configuration.address));
    // An index beyond the rate table is shown as -1, no row, so the list does not claim a rate
    // that the table lacks.
    setIndex(id("ComboBox1"), configuration.baudIndex < kx4860::kBaudRates.size() ? configuration.baudIndex : -1);
}

bool TForm12::PrectiOkno(kx::TKonfigurace &configuration)
{
    const kx::FieldRule &address = kx::ruleOf(kx::Field::Address);
    if (!TextNaBajt(text(id("Edit1")), uint8_t(address.low), uint8_t(address.high), configuration.address)) {
        status(" " + std::string(address.message));
        focusOn(id("Edit1"));
        return false;
    }
    const kx::FieldRule &baud = kx::ruleOf(kx::Field::Baud);
    const int item = index(id("ComboBox1"));
    if (item < baud.low || item > baud.high) {
        status(" " + std::string(baud.message));
        focusOn(id("ComboBox1"));
        return false;
    }
    // The address is already stored by now; when the rate is refused above, the configuration
    // keeps the new address with its old rate.
    configuration.baudIndex = uint8_t(item);
    status(text::kNoMessage);
    return true;
}

void TForm12::PrectiData(kx::TKonfigurace &configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::readAddressAndBaud(connection(), hooks(text::readingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status(text::kRead);
}

// The configuration is taken by value, so whatever the write sequence does to it leaves working_
// as it was.
void TForm12::ZapisData(kx::TKonfigurace configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result =
        kx::writeAddressAndBaud(connection(), hooks(text::writingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status(text::kWritten);
}

void TForm12::Button1Click()
{
    runSequence([this] {
        if (PrectiOkno(working_))
            ZapisData(working_);
    });
}

void TForm12::Button2Click()
{
    runSequence([this] {
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

void TForm12::Button3Click()
{
    keepAndClose([this](kx::TKonfigurace &c) { return PrectiOkno(c); });
}

void TForm12::Button4Click()
{
    close();
}

} // namespace forms
