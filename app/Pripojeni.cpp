/*
 * Collects the interface, its parameters, the module's address and the baud rate, and opens the
 * connection with them. FormShow fills the fields from the record, and applyParameterTable decides
 * which parameter fields appear for an interface type. Button1Click closes the old connection,
 * lets takeParameters check the fields and build the init block, and calls ConnectAndIdentify; on
 * success the address, rate, handle and identification go into the record. The fields reach the
 * record only through Button1Click, so Cancel drops whatever was typed after the last attempt.
 */
#include "Pripojeni.h"

#include "Qxxx860.h"
#include "StrToInt.h"
#include "kx4860/BaudRates.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kx4860/Cp1250.h"

namespace app {

namespace {

// At least three upper-case hexadecimal digits and "h": 300h.
QString isaText(uint16_t base)
{
    // The padding gives small bases the four characters isaFromText asks for: 0x20 becomes "020h",
    // 0x300 becomes "300h".
    return QString::number(base, 16).toUpper().rightJustified(3, u'0') + u'h';
}

// Exactly four characters, the first three hexadecimal digits; else 300h.
uint16_t isaFromText(const QString &text)
{
    // "2F0h" loses its last character and is parsed as "$2F0", giving 0x2F0; "300" without the
    // suffix has the wrong length and gives the default.
    const auto value = text.size() == 4 ? kx::strToInt(fromQt(QLatin1Char('$') + text.left(3))) : std::nullopt;
    return value ? uint16_t(*value) : kx::kDefaultIsaBase;
}

constexpr int32_t kUdpMax = 65535;

// Captions reach up to the fields at x = 208.
QLabel *addCaption(QWidget *parent, const char *name, const QString &text, int y)
{
    return addLabel(parent, name, text, {32, y}, 208 - 32 - 4);
}

QLineEdit *addEdit(QWidget *parent, const char *name, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(208, y, 169, 21);
    return edit;
}

QComboBox *addList(QWidget *parent, const char *name, int y, const QStringList &items, int selected)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(208, y, 169, 21);
    list->addItems(items);
    list->setCurrentIndex(selected);
    return list;
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Připojení modulu"));
    setFixedSize(592, 373);
    centerOnScreen(this);

    QStringList interfaces;
    // The position in the list is used as the interface type, so the captions have to be added in
    // table order.
    for (const kx::InterfaceType &row : kx::kInterfaceTypes)
        interfaces << toQt(row.caption);
    QStringList rates;
    for (const int32_t rate : kx4860::kBaudRates)
        rates << QStringLiteral("%1 Bd").arg(rate);

    addCaption(this, "Label5", QStringLiteral("Komunikační rozhraní"), 40);
    ComboBox2 = addList(this, "ComboBox2", 32, interfaces, 0);
    Label3 = addCaption(this, "Label3", QStringLiteral("Label3"), 64);
    Edit2 = addEdit(this, "Edit2", 56);
    Label6 = addCaption(this, "Label6", QStringLiteral("Label6"), 88);
    Edit3 = addEdit(this, "Edit3", 80);
    Label7 = addCaption(this, "Label7", QStringLiteral("Label7"), 112);
    Edit4 = addEdit(this, "Edit4", 104);
    addCaption(this, "Label1", QStringLiteral("Adresa připojeného modulu"), 160);
    Edit1 = addEdit(this, "Edit1", 152);
    addCaption(this, "Label2", QStringLiteral("Komunikační rychlost"), 184);
    ComboBox1 = addList(this, "ComboBox1", 176, rates, kx4860::kDefaultBaudIndex);
    addLabel(this, "Label4", QStringLiteral("Status připojení"), {32, 232}, 521);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(32, 248, 521, 22);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    connect(addButton("Button1", QStringLiteral("Inicializace připojení"), {32, 304, 129, 25}), &QPushButton::clicked,
            this, &TForm2::Button1Click);
    connect(addButton("Button2", QStringLiteral("Cancel"), {480, 304, 75, 25}), &QPushButton::clicked, this,
            &TForm2::Button2Click);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm2::ComboBox2Change);
}

void TForm2::showEvent(QShowEvent *event)
{
    if (isOpening(event))
        FormShow();
    GuardedDialog::showEvent(event);
}

void TForm2::FormShow()
{
    if (!data_)
        return;
    Edit1->setText(QString::number(data_->moduleAddress));
    ComboBox1->setCurrentIndex(kx::BaudToIndex(int32_t(data_->baudRate)));
    // Setting the index signals ComboBox2Change only when the index differs from the current one.
    // With signals blocked and the table applied directly below, the fields are set up exactly
    // once in either case.
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->setCurrentIndex(kx::interfaceType(data_->interfaceType) ? data_->interfaceType : -1);
    applyParameterTable(data_->interfaceType);
    Panel1->setText(toQt(data_->statusText));
}

void TForm2::ComboBox2Change()
{
    if (data_)
        applyParameterTable(ComboBox2->currentIndex());
}

// Values are taken from the record, so text typed for one interface and not yet submitted is lost
// when another is chosen. The record is dereferenced unchecked here; both callers test data_
// first.
void TForm2::applyParameterTable(int type)
{
    // All are hidden first, so that changing from UDP with its three fields to a COM port with one
    // leaves no stale field behind.
    for (QWidget *field : std::initializer_list<QWidget *>{Label3, Label6, Label7, Edit2, Edit3, Edit4})
        field->hide();
    const auto show = [](QLabel *label, const QString &caption, QLineEdit *edit, const QString &value) {
        label->setText(caption);
        edit->setText(value);
        label->show();
        edit->show();
    };
    // The sign is tested before the cast: no selection is -1, which as a byte would be looked up
    // as type 255.
    const kx::InterfaceType *row = type >= 0 ? kx::interfaceType(uint8_t(type)) : nullptr;
    switch (row ? row->fields : kx::InterfaceFields::None) {
    case kx::InterfaceFields::ComPort:
        show(Label3, QStringLiteral("Číslo portu COMx"), Edit2, QString::number(data_->comPort));
        break;
    case kx::InterfaceFields::IsaBase:
        show(Label3, QStringLiteral("Bázová adresa PCI-860"), Edit2, isaText(data_->isaBase));
        break;
    case kx::InterfaceFields::Udp: {
        const kx::UdpParameters &udp = kx::udpParameters(*data_, uint8_t(type));
        show(Label3, QStringLiteral("IP adresa"), Edit2, toQt(udp.ip));
        show(Label6, QStringLiteral("UDP port"), Edit3, QString::number(uint32_t(udp.port)));
        show(Label7, QStringLiteral("UDP timeout"), Edit4, QString::number(uint32_t(udp.timeout)));
        break;
    }
    case kx::InterfaceFields::None:
        break;
    }
}

void TForm2::setPanel(const QString &text)
{
    Panel1->setText(text);
    // setText alone only schedules painting for the event loop, and Button1Click goes on to
    // connect before it returns there; repaint shows the text at once.
    Panel1->repaint();
}

// Host, port and timeout are taken in this order, each stored in the record as it passes. The init
// block is filled only after all three, so a refusal leaves it as takeParameters zeroed it.
bool TForm2::takeUdpParameters(uint8_t type)
{
    kx::TData &data = *data_;
    kx::UdpParameters &udp = kx::udpParameters(data, type);
    // What passed stays stored when a later check fails.
    if (Edit2->text().isEmpty()) {
        setPanel(QStringLiteral("Neplatná IP adresa"));
        return false;
    }
    udp.ip = fromQt(Edit2->text());
    if (!textInRange(Edit3->text(), 0, kUdpMax, udp.port)) {
        setPanel(QStringLiteral("Neplatný UDP port"));
        return false;
    }
    if (!textInRange(Edit4->text(), 0, kUdpMax, udp.timeout)) {
        setPanel(QStringLiteral("Neplatný UDP timeout"));
        return false;
    }
    // The library reads the 8-bit text while the connection is open.
    data.initHostText = kx4860::cp1250::fromUtf8(udp.ip);
    // The block holds a bare pointer into initHostText, so that string must not change while the
    // library uses it. The assignment above can move the text, which is why the order in
    // Button1Click matters: it closes the old connection before it comes here.
    data.initBlock[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(data.initHostText.c_str());
    data.initBlock[KX_INIT_PORT] = udp.port;
    data.initBlock[KX_INIT_TIMEOUT] = udp.timeout;
    return true;
}

bool TForm2::takeParameters(uint8_t type)
{
    kx::TData &data = *data_;
    // Entries the chosen interface does not set stay zero instead of keeping values from an
    // earlier attempt.
    data.initBlock.fill(0);
    const kx::InterfaceType *row = kx::interfaceType(type);
    if (!row) {
        setPanel(QStringLiteral("Neznámý typ rozhraní"));
        return false;
    }
    switch (row->fields) {
    case kx::InterfaceFields::ComPort: {
        // Text that is not a number is replaced by the default rather than refused, and the edit
        // box then shows the port put into the init block.
        const uint16_t port = uint16_t(kx::strToIntDef(fromQt(Edit2->text()), kx::kDefaultComPort));
        Edit2->setText(QString::number(port));
        data.comPort = uint8_t(port);
        data.initBlock[0] = port;
        return true;
    }
    case kx::InterfaceFields::IsaBase:
        data.isaBase = isaFromText(Edit2->text());
        // Rewritten from the stored value, so the user sees when the default has replaced the
        // input.
        Edit2->setText(isaText(data.isaBase));
        data.initBlock[0] = data.isaBase;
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
    if (!data_ || isBusy())
        return;
    // Lives to the end of the method, so the early returns below also enable the inputs again.
    const Sequence sequence(*this);
    kx::TData &data = *data_;

    // Pressing the button always ends an open connection first, also when
    // the input is then refused.
    kx::CloseConnection(data);
    setPanel(QStringLiteral("Probíhá inicializace připojení"));

    // Unreadable text counts as address 0, and the edit box is rewritten with the address in use.
    const uint8_t address = uint8_t(kx::strToIntDef(fromQt(Edit1->text()), 0));
    Edit1->setText(QString::number(address));
    const uint8_t baudIndex = uint8_t(ComboBox1->currentIndex());
    const uint8_t type = uint8_t(ComboBox2->currentIndex());
    // Stored before the parameters are checked, so the chosen type stays in the record even when
    // they are refused.
    data.interfaceType = type;
    if (!takeParameters(type))
        return;

    const kx::ConnectResult result =
        kx::ConnectAndIdentify({type, address, baudIndex, data.initBlock}, data.driverHandle);
    const QString failed = QStringLiteral("Chyba inicializace připojení - ");
    switch (result.failed) {
    case kx::SequenceResult::Failed::Nothing:
        break;
    case kx::SequenceResult::Failed::Init:
        setPanel(failed + toQt(result.text));
        return;
    case kx::SequenceResult::Failed::SetConfig:
        setPanel(failed + toQt(result.text));
        data.driverHandle = result.handle; // closed again by the sequence
        return;
    case kx::SequenceResult::Failed::Transaction:
    case kx::SequenceResult::Failed::ReadBack:
        setPanel(toQt(result.text)); // an identification: the driver's text alone
        data.driverHandle = result.handle;
        return;
    }
    // Reached only with Failed::Nothing, as the failure cases return above; a failed attempt
    // therefore does not get to the address, rate and identification stored here.
    data.identification = kx::IdentificationText(result);
    setPanel(QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ") + toQt(data.identification));
    data.moduleAddress = address;
    data.baudRate = uint32_t(kx::BaudFromIndex(baudIndex));
    // FormShow puts this text into the panel at the next opening, in place of the longer message
    // shown now.
    data.statusText = "V pořádku";
    data.driverHandle = result.handle;
    // ConfigDialog::connectionOpen() asks for this flag together with a nonzero handle before the
    // configuration dialogs start a sequence.
    data.connected = true;
}

void TForm2::Button2Click()
{
    close();
}

} // namespace app
