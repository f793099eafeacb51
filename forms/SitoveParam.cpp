/*
 * Edits a module's network parameters in fourteen boxes and exchanges them with the module.
 * ZapisOkno carries a configuration into the boxes, and PrectiOkno checks the boxes and carries
 * them back; PrectiData and ZapisData move a configuration between the program and the module. The
 * read and write buttons join these halves through working_, while Ok hands the box check to
 * keepAndClose. PrectiOkno has to succeed before ZapisData is called, because ZapisData itself
 * checks only the connection.
 */
#include "SitoveParam.h"

#include "FieldRules.h"
#include "InterfaceType.h"
#include "NastavAdr.h"
#include "StrToInt.h"

#include <array>

namespace forms {

namespace {

constexpr int kCaptionWidth = 152 - 24 - 4; // up to the edit boxes

// The boxes Edit1 to Edit14 come first in the tab order, then "Přečíst",
// "Zapsat", "Ok", "Cancel", "Restart".
constexpr std::array<Control, 25> kControls = {{
    {Kind::Label, "Label1", 24, 32, kCaptionWidth, 0, "IP adresa"},
    {Kind::Label, "Label2", 24, 56, kCaptionWidth, 0, "Maska podsítě"},
    {Kind::Label, "Label3", 24, 80, kCaptionWidth, 0, "Brána"},
    {Kind::Label, "Label4", 24, 104, kCaptionWidth, 0, "UDP port"},
    {Kind::Label, "Label5", 24, 128, kCaptionWidth, 0, "UDP timeout (1-255s)"},
    {Kind::Edit, "Edit1", 152, 24, 33, 21, "", 0},
    {Kind::Edit, "Edit2", 192, 24, 33, 21, "", 1},
    {Kind::Edit, "Edit3", 232, 24, 33, 21, "", 2},
    {Kind::Edit, "Edit4", 272, 24, 33, 21, "", 3},
    {Kind::Edit, "Edit5", 152, 48, 33, 21, "", 4},
    {Kind::Edit, "Edit6", 192, 48, 33, 21, "", 5},
    {Kind::Edit, "Edit7", 232, 48, 33, 21, "", 6},
    {Kind::Edit, "Edit8", 272, 48, 33, 21, "", 7},
    {Kind::Edit, "Edit9", 152, 72, 33, 21, "", 8},
    {Kind::Edit, "Edit10", 192, 72, 33, 21, "", 9},
    {Kind::Edit, "Edit11", 232, 72, 33, 21, "", 10},
    {Kind::Edit, "Edit12", 272, 72, 33, 21, "", 11},
    {Kind::Edit, "Edit13", 152, 96, 153, 21, "", 12},
    {Kind::Edit, "Edit14", 152, 120, 153, 21, "", 13},
    {Kind::Button, "Button2", 24, 224, 65, 25, "Zapsat", 15},
    {Kind::Button, "Button1", 96, 224, 65, 25, "Přečíst", 14},
    {Kind::Button, "Button3", 168, 224, 65, 25, "Ok", 16},
    {Kind::Button, "Button4", 240, 224, 65, 25, "Cancel", 17},
    {Kind::Button, "Button5", 240, 168, 65, 25, "Restart", 18},
    {Kind::Panel, "StatusPanel", 0, 0, 250, kStatusBarHeight},
}};

// Being consteval, the lookup is finished by the compiler, so ids can fill constant tables such as
// kByteBoxes.
consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

// The boxes of the IP address, the mask and the gateway, four each.
constexpr std::array kByteBoxes = {id("Edit1"), id("Edit2"), id("Edit3"), id("Edit4"),  id("Edit5"),  id("Edit6"),
                                   id("Edit7"), id("Edit8"), id("Edit9"), id("Edit10"), id("Edit11"), id("Edit12")};

} // namespace

// The order of kControls matters outside this dialog: networkDialog in Texts.cpp finds Edit1 to
// Edit14 by position, counting on exactly five labels before them.
const Description kNetworkDialog = {"Form5", "Síťové parametry", 332, 286, true, kControls};

// The range is checked on the parsed number before it is narrowed, so 65536 against a highest of
// 65535 is refused and does not wrap to 0.
bool TextNaSlovo(std::string_view text, uint16_t lowest, uint16_t highest, uint16_t &value)
{
    const auto number = kx::strToInt(text);
    if (!number || *number < lowest || *number > highest)
        return false;
    value = uint16_t(*number);
    return true;
}

TForm5::TForm5(kx::TData *data)
    : ConfigForm(kNetworkDialog, data, id("StatusPanel"))
{
}

// The numbers do not follow the screen: Button1 is "Přečíst" and stands to the right of Button2,
// "Zapsat".
void TForm5::onPressed(ControlId button)
{
    if (button == id("Button1"))
        Button1Click();
    else if (button == id("Button2"))
        Button2Click();
    else if (button == id("Button3"))
        Button3Click();
    else if (button == id("Button4"))
        Button4Click();
    else if (button == id("Button5"))
        Button5Click();
}

void TForm5::FormShow()
{
    takeFromRecord([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
}

// One pass fills a column of the three address rows: i = 2 sets Edit3, Edit7 and Edit11.
void TForm5::ZapisOkno(kx::TKonfigurace configuration)
{
    for (size_t i = 0; i < 4; ++i) {
        setText(kByteBoxes.at(i), std::to_string(configuration.ip[i]));
        setText(kByteBoxes.at(4 + i), std::to_string(configuration.mask[i]));
        setText(kByteBoxes.at(8 + i), std::to_string(configuration.gateway[i]));
    }
    setText(id("Edit13"), std::to_string(configuration.udpPort));
    setText(id("Edit14"), std::to_string(configuration.udpTimeout));
}

// Boxes are checked in tab order and stored as they pass. If Edit6 is refused, the IP address and
// the first mask byte are already replaced, so a caller must not use the configuration after
// false.
bool TForm5::PrectiOkno(kx::TKonfigurace &configuration)
{
    const auto fail = [this](const kx::FieldRule &rule, ControlId box) {
        status(" " + std::string(rule.message));
        focusOn(box);
        return false;
    };
    // `bytes` refers to the caller's array, so a passing box lands in the configuration directly,
    // even through a const Group.
    struct Group {
        kx::Field field;
        std::array<uint8_t, 4> &bytes;
        size_t firstBox;
    };
    const Group groups[] = {{kx::Field::Ip, configuration.ip, 0},
                            {kx::Field::Mask, configuration.mask, 4},
                            {kx::Field::Gateway, configuration.gateway, 8}};
    for (const Group &group : groups) {
        const kx::FieldRule &rule = kx::ruleOf(group.field);
        for (size_t k = 0; k < 4; ++k) {
            if (!TextNaBajt(text(kByteBoxes.at(group.firstBox + k)), uint8_t(rule.low), uint8_t(rule.high),
                            group.bytes[k]))
                return fail(rule, kByteBoxes.at(group.firstBox + k));
        }
    }
    const kx::FieldRule &port = kx::ruleOf(kx::Field::UdpPort);
    if (!TextNaSlovo(text(id("Edit13")), uint16_t(port.low), uint16_t(port.high), configuration.udpPort))
        return fail(port, id("Edit13"));
    const kx::FieldRule &timeout = kx::ruleOf(kx::Field::UdpTimeout);
    if (!TextNaBajt(text(id("Edit14")), uint8_t(timeout.low), uint8_t(timeout.high), configuration.udpTimeout))
        return fail(timeout, id("Edit14"));
    status(text::kNoMessage);
    return true;
}

void TForm5::PrectiData(kx::TKonfigurace &configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::readNetwork(connection(), hooks(text::readingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status(text::kRead);
}

// Takes a copy, so the caller's configuration stays as it was whatever the write sequence does
// with its own.
void TForm5::ZapisData(kx::TKonfigurace configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::writeNetwork(connection(), hooks(text::writingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status(text::kWritten);
}

// The result of the restart is not looked at, so the closing text does not depend on an answer.
// Over LAN that text asks for a new initialisation of the connection.
void TForm5::RestartModulu()
{
    if (!connectionOpen())
        return;
    status(text::kRestarting);
    kx::restartModule(connection()); // a module that restarts may not answer
    status(data_->interfaceType == kx::kPcLan ? text::kRestartedLan : text::kRestarted);
}

// Showing working_ again replaces whatever was typed in the boxes.
void TForm5::Button1Click()
{
    runSequence([this] {
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

// A refused box ends the action before anything is sent; PrectiOkno has then shown the reason and
// moved the focus.
void TForm5::Button2Click()
{
    runSequence([this] {
        if (PrectiOkno(working_))
            ZapisData(working_);
    });
}

void TForm5::Button3Click()
{
    keepAndClose([this](kx::TKonfigurace &c) { return PrectiOkno(c); });
}

void TForm5::Button4Click()
{
    close();
}

void TForm5::Button5Click()
{
    // Without a connection it does nothing and says nothing.
    if (!connectionOpen())
        return;
    // Named so that it lives until RestartModulu returns; a temporary would end at its own
    // semicolon.
    const Sequence sequence(*this);
    RestartModulu();
}

} // namespace forms
