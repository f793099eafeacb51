/*
 * Edits the connection settings in the shared record and opens the connection to a module. The
 * chosen interface decides which parameter fields are visible and what they mean, and their values
 * come from the record. Initialising closes the old connection, checks the fields into the record,
 * builds the init block from it, then connects and identifies the module. The order matters, since
 * each step reads what the one before it stored. The record is marked connected only after the
 * identification has succeeded.
 */
#include "Pripojeni.h"

#include "HostRange.h"
#include "InitBlock.h"
#include "NastavAdr.h"
#include "Qxxx860.h"
#include "Sequences.h"
#include "StrToInt.h"
#include "Texts.h"
#include "kx4860/BaudRates.h"

#include <array>
#include <cstdio>

namespace forms {

namespace {

constexpr int kCaptionWidth = 208 - 32 - 4; // captions reach up to the fields

constexpr std::array<Control, 16> kControls = {{
    {Kind::Label, "Label5", 32, 40, kCaptionWidth, 0, "Komunikační rozhraní"},
    {Kind::List, "ComboBox2", 208, 32, 169, 21, "", 0},
    {Kind::Label, "Label3", 32, 64, kCaptionWidth, 0, "Label3"},
    {Kind::Edit, "Edit2", 208, 56, 169, 21, "", 1},
    {Kind::Label, "Label6", 32, 88, kCaptionWidth, 0, "Label6"},
    {Kind::Edit, "Edit3", 208, 80, 169, 21, "", 2},
    {Kind::Label, "Label7", 32, 112, kCaptionWidth, 0, "Label7"},
    {Kind::Edit, "Edit4", 208, 104, 169, 21, "", 3},
    {Kind::Label, "Label1", 32, 160, kCaptionWidth, 0, "Adresa připojeného modulu"},
    {Kind::Edit, "Edit1", 208, 152, 169, 21, "", 4},
    {Kind::Label, "Label2", 32, 184, kCaptionWidth, 0, "Komunikační rychlost"},
    {Kind::List, "ComboBox1", 208, 176, 169, 21, "", 5},
    {Kind::Label, "Label4", 32, 232, 521, 0, "Status připojení"},
    {Kind::StatusLine, "Panel1", 32, 248, 521, 22},
    {Kind::Button, "Button1", 32, 304, 129, 25, "Inicializace připojení", 6},
    {Kind::Button, "Button2", 480, 304, 75, 25, "Cancel", 7},
}};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

// At least three upper-case hexadecimal digits and "h": 300h.
std::string isaText(uint16_t base)
{
    // The longest text is FFFFh, five characters and the terminator, so eight bytes are enough.
    // Short values are padded: 20 hexadecimal gives 020h.
    char text[8];
    std::snprintf(text, sizeof text, "%03Xh", unsigned(base));
    return text;
}

// Exactly four characters, the first three hexadecimal digits; else 300h.
uint16_t isaFromText(std::string_view text)
{
    // The "$" makes strToInt read hexadecimal: "300h" is cut to "300", read as "$300" and gives
    // 768.
    const auto value = text.size() == 4 ? kx::strToInt("$" + std::string(text.substr(0, 3))) : std::nullopt;
    return value ? uint16_t(*value) : kx::kDefaultIsaBase;
}

// The text as a whole number within [low, high] into `value`; false, and
// `value` untouched, for anything else.
bool numberIn(std::string_view text, int32_t low, int32_t high, int32_t &value)
{
    const auto number = kx::strToInt(text);
    if (!number || *number < low || *number > high)
        return false;
    value = *number;
    return true;
}

constexpr int32_t kUdpMax = 65535;

} // namespace

const Description kConnectionDialog = {"Form2", "Připojení modulu", 592, 373, true, kControls};

TForm2::TForm2(kx::TData *data)
    : Form(kConnectionDialog)
    , data_(data)
{
    std::vector<std::string> interfaces;
    // The position in this list is later taken as the interface type itself, so the rows of
    // kInterfaceTypes must stand in the order of their type numbers.
    for (const kx::InterfaceType &row : kx::kInterfaceTypes)
        interfaces.emplace_back(row.caption);
    setItems(id("ComboBox2"), interfaces, 0);
    setItems(id("ComboBox1"), baudItems(), kx4860::kDefaultBaudIndex);
    setText(id("Panel1"), "");
}

void TForm2::onPressed(ControlId button)
{
    if (button == id("Button1"))
        Button1Click();
    else if (button == id("Button2"))
        Button2Click();
}

void TForm2::onSelected(ControlId list)
{
    if (list == id("ComboBox2"))
        ComboBox2Change();
}

void TForm2::FormShow()
{
    if (!data_)
        return;
    setText(id("Edit1"), std::to_string(data_->moduleAddress));
    setIndex(id("ComboBox1"), kx::BaudToIndex(int32_t(data_->baudRate)));
    // A type that the table does not know selects no row, and applyParameterTable then leaves all
    // the parameter fields hidden.
    setIndex(id("ComboBox2"), kx::interfaceType(data_->interfaceType) ? data_->interfaceType : -1);
    applyParameterTable(data_->interfaceType);
    setText(id("Panel1"), data_->statusText);
}

void TForm2::ComboBox2Change()
{
    // The fields are filled again from the record, so text typed for the previous interface is
    // lost unless it was stored by initialising. The record's interface type does not change here.
    if (data_)
        applyParameterTable(index(id("ComboBox2")));
}

void TForm2::applyParameterTable(int type)
{
    // All are hidden first, so going from a LAN interface with three fields to one with a single
    // field leaves none of the others behind. Edit2 holds a COM port, an ISA base or a host,
    // depending on the type.
    for (const ControlId field : {id("Label3"), id("Label6"), id("Label7"), id("Edit2"), id("Edit3"), id("Edit4")})
        setVisible(field, false);
    const auto show = [this](ControlId label, std::string_view caption, ControlId edit, std::string value) {
        setText(label, std::string(caption));
        setText(edit, std::move(value));
        setVisible(label, true);
        setVisible(edit, true);
    };
    // The sign is tested before the cast, because -1, no row chosen, would become type 255.
    const kx::InterfaceType *row = type >= 0 ? kx::interfaceType(uint8_t(type)) : nullptr;
    switch (row ? row->fields : kx::InterfaceFields::None) {
    case kx::InterfaceFields::ComPort:
        show(id("Label3"), text::kComPort, id("Edit2"), std::to_string(data_->comPort));
        break;
    case kx::InterfaceFields::IsaBase:
        show(id("Label3"), text::kIsaBase, id("Edit2"), isaText(data_->isaBase));
        break;
    case kx::InterfaceFields::Udp: {
        // The parameters are looked up by the type chosen in the list, which can differ from the
        // record's type until the connection is initialised.
        const kx::UdpParameters &udp = kx::udpParameters(*data_, uint8_t(type));
        show(id("Label3"), text::kIpAddress, id("Edit2"), udp.ip);
        show(id("Label6"), text::kUdpPort, id("Edit3"), std::to_string(uint32_t(udp.port)));
        show(id("Label7"), text::kUdpTimeout, id("Edit4"), std::to_string(uint32_t(udp.timeout)));
        break;
    }
    case kx::InterfaceFields::None:
        break;
    }
}

void TForm2::showPanel(std::string text)
{
    showNow(id("Panel1"), std::move(text));
}

// Checks host, port and time-out in that order and stops at the first one refused, with the focus
// on its field and the reason in the panel.
bool TForm2::takeUdpParameters(uint8_t type)
{
    kx::TData &data = *data_;
    kx::UdpParameters &udp = kx::udpParameters(data, type);
    // What passed stays stored when a later check fails. Digits and dots are
    // an address or invalid, as the tool reads them: QLAN would refuse them.
    const std::string &host = text(id("Edit2"));
    // A host name with a letter in it, such as "module1", skips the address check and is stored as
    // typed; an empty field is refused.
    if (host.empty() || (kx::digitsAndDotsOnly(host) && !kx::parseDottedAddress(host))) {
        focusOn(id("Edit2"));
        showPanel(std::string(text::kInvalidIp));
        return false;
    }
    udp.ip = text(id("Edit2"));
    // numberIn writes straight into the record, and only when the number passes, so a refused port
    // leaves the earlier one in place.
    if (!numberIn(text(id("Edit3")), 0, kUdpMax, udp.port)) {
        focusOn(id("Edit3"));
        showPanel(std::string(text::kInvalidPort));
        return false;
    }
    if (!numberIn(text(id("Edit4")), 0, kUdpMax, udp.timeout)) {
        focusOn(id("Edit4"));
        showPanel(std::string(text::kInvalidTimeout));
        return false;
    }
    return true;
}

// A text that is no number is the first port; a number outside the
// range is refused, not cut to the record's byte.
bool TForm2::takeComPort()
{
    const int32_t port = kx::strToIntDef(text(id("Edit2")), kx::kDefaultComPort);
    if (port < kx::kComPortLow || port > kx::kComPortHigh) {
        focusOn(id("Edit2"));
        showPanel(std::string(text::kInvalidComPort));
        return false;
    }
    // The number is written back so that the field shows the port really used, for example after a
    // text that was no number.
    setText(id("Edit2"), std::to_string(port));
    data_->comPort = uint8_t(port);
    return true;
}

bool TForm2::takeParameters(uint8_t type)
{
    const kx::InterfaceType *row = kx::interfaceType(type);
    if (!row) {
        showPanel(std::string(text::kUnknownInterface));
        return false;
    }
    switch (row->fields) {
    case kx::InterfaceFields::ComPort:
        return takeComPort();
    case kx::InterfaceFields::IsaBase:
        // This branch refuses nothing: unusable text becomes the default base, and the field is
        // rewritten to show it.
        data_->isaBase = isaFromText(text(id("Edit2")));
        setText(id("Edit2"), isaText(data_->isaBase));
        return true;
    case kx::InterfaceFields::Udp:
        return takeUdpParameters(type);
    case kx::InterfaceFields::None:
        return true;
    }
    return true;
}

void TForm2::Button1Click()
{
    if (!data_)
        return;
    // Ends with the scope, so each early return below also ends the sequence.
    const Sequence sequence(*this);
    kx::TData &data = *data_;

    // Pressing the button always ends an open connection first, also when
    // the input is then refused.
    kx::closeConnection(data);
    showPanel(std::string(text::kInitialising));

    // Text that is no number gives address 0, and a larger number keeps its low byte, so 300 gives
    // 44. The field is rewritten to show the address that will be used.
    const uint8_t address = uint8_t(kx::strToIntDef(text(id("Edit1")), 0));
    setText(id("Edit1"), std::to_string(address));
    const uint8_t baudIndex = uint8_t(index(id("ComboBox1")));
    // With nothing chosen the index is -1 and the type becomes 255, which takeParameters looks up
    // before it reads any field.
    const uint8_t type = uint8_t(index(id("ComboBox2")));
    // Stored before the checks because initBlockOf below gets the type only through the record.
    data.interfaceType = type;
    // Cleared so that refused parameters do not leave the previous connection's block in the
    // record.
    data.initBlock.fill(0);
    if (!takeParameters(type))
        return;
    // The library reads the host's text while the connection is open.
    data.initBlock = kx::initBlockOf(data, data.initHostText);

    // The result's failed member tells how far the sequence got, which decides the message and
    // whether the handle is stored.
    const kx::ConnectResult result =
        kx::connectAndIdentify({type, address, baudIndex, data.initBlock}, data.driverHandle);
    const std::string failed(text::kInitFailed);
    switch (result.failed) {
    case kx::SequenceResult::Failed::Nothing:
        break;
    case kx::SequenceResult::Failed::Init:
        showPanel(failed + result.text);
        return;
    case kx::SequenceResult::Failed::SetConfig:
        showPanel(failed + result.text);
        data.driverHandle = result.handle; // closed again by the sequence
        return;
    case kx::SequenceResult::Failed::Transaction:
    case kx::SequenceResult::Failed::ReadBack:
        showPanel(result.text); // an identification: the driver's text alone
        // The handle is stored but connected is not set on this path; code that asks for both does
        // not count this as an open connection.
        data.driverHandle = result.handle;
        return;
    }
    data.identification = kx::identificationText(result);
    showPanel(std::string(text::kConnected) + data.identification);
    // Address and baud rate are stored only after success, so a failed attempt keeps the earlier
    // ones, although the interface and its parameters have already been replaced.
    data.moduleAddress = address;
    data.baudRate = uint32_t(kx::BaudFromIndex(baudIndex));
    data.statusText = kx::kStatusOk;
    data.driverHandle = result.handle;
    data.connected = true;
}

void TForm2::Button2Click()
{
    close();
}

} // namespace forms
