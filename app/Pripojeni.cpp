#include "Pripojeni.h"

#include "Qxxx860.h"
#include "StrToInt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kx4860/Cp1250.h"

namespace {

const char16_t *const kInterfaceItems[] = {u"Standardní COMx",        u"ISA karta PCI-860",     u"PCI karta PCI-4860",
                                           u"USB konvertor USB-4860", u"LAN konvertor KX-4860", u"LAN rozhraní PC"};

constexpr uint8_t kIdentify = 200;
constexpr uint32_t kRepetitions = 2;
constexpr uint16_t kDefaultIsaBase = 0x300;
constexpr int32_t kDefaultComPort = 1;

// At least three upper-case hexadecimal digits and "h": 300h.
QString isaText(uint16_t base)
{
    return QString::number(base, 16).toUpper().rightJustified(3, u'0') + u'h';
}

// Exactly four characters, the first three hexadecimal digits; else 300h.
uint16_t isaFromText(const QString &text)
{
    const auto value = text.size() == 4 ? kx::strToInt(fromQt(QLatin1Char('$') + text.left(3))) : std::nullopt;
    return value ? uint16_t(*value) : kDefaultIsaBase;
}

constexpr int32_t kUdpMax = 65535;

// Captions reach up to the fields at x = 208.
QLabel *addCaption(QWidget *parent, const char *name, const QString &text, int y)
{
    return AddLabel(parent, name, text, {32, y}, 208 - 32 - 4);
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
    CenterOnScreen(this);

    QStringList interfaces;
    for (const char16_t *item : kInterfaceItems)
        interfaces << QString::fromUtf16(item);
    QStringList rates;
    for (uint8_t i = 0; i < 9; ++i)
        rates << QStringLiteral("%1 Bd").arg(kx::BaudFromIndex(i));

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
    ComboBox1 = addList(this, "ComboBox1", 176, rates, 4);
    AddLabel(this, "Label4", QStringLiteral("Status připojení"), {32, 232}, 521);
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
    if (IsOpening(event))
        FormShow();
    GuardedDialog::showEvent(event);
}

void TForm2::FormShow()
{
    if (!data_)
        return;
    Edit1->setText(QString::number(data_->moduleAddress));
    ComboBox1->setCurrentIndex(kx::BaudToIndex(int32_t(data_->baudRate)));
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->setCurrentIndex(data_->interfaceType < ComboBox2->count() ? data_->interfaceType : -1);
    ApplyParameterTable(data_->interfaceType);
    Panel1->setText(toQt(data_->statusText));
}

void TForm2::ComboBox2Change()
{
    if (data_)
        ApplyParameterTable(ComboBox2->currentIndex());
}

void TForm2::ApplyParameterTable(int type)
{
    for (QWidget *field : std::initializer_list<QWidget *>{Label3, Label6, Label7, Edit2, Edit3, Edit4})
        field->hide();
    const auto show = [](QLabel *label, const QString &caption, QLineEdit *edit, const QString &value) {
        label->setText(caption);
        edit->setText(value);
        label->show();
        edit->show();
    };
    switch (type) {
    case 0:
        show(Label3, QStringLiteral("Číslo portu COMx"), Edit2, QString::number(data_->comPort));
        break;
    case 1:
        show(Label3, QStringLiteral("Bázová adresa PCI-860"), Edit2, isaText(data_->isaBase));
        break;
    case 4:
    case 5: {
        const bool lan = type == 5;
        show(Label3, QStringLiteral("IP adresa"), Edit2, toQt(lan ? data_->lanIp : data_->converterIp));
        show(Label6, QStringLiteral("UDP port"), Edit3,
             QString::number(uint32_t(lan ? data_->lanPort : data_->converterPort)));
        show(Label7, QStringLiteral("UDP timeout"), Edit4,
             QString::number(uint32_t(lan ? data_->lanTimeout : data_->converterTimeout)));
        break;
    }
    default:
        break;
    }
}

void TForm2::SetPanel(const QString &text)
{
    Panel1->setText(text);
    Panel1->repaint();
}

void TForm2::CloseAfterFailure(KxHandle &handle, const QString &message)
{
    SetPanel(message);
    kx::DriverDone(data_->interfaceType, handle);
    data_->driverHandle = handle;
    data_->connected = false;
}

void TForm2::Button1Click()
{
    if (!data_ || isBusy())
        return;
    const Sequence sequence(*this);
    kx::TData &data = *data_;

    // 1. Pressing the button always ends an open connection first.
    KxHandle handle = data.driverHandle;
    if (data.connected && handle != 0) {
        kx::DriverDone(data.interfaceType, handle);
        data.driverHandle = handle;
        data.connected = false;
    }
    SetPanel(QStringLiteral("Probíhá inicializace připojení"));

    const uint8_t address = uint8_t(kx::strToIntDef(fromQt(Edit1->text()), 0));
    Edit1->setText(QString::number(address));
    const int baudIndex = ComboBox1->currentIndex();
    const uint8_t type = uint8_t(ComboBox2->currentIndex());
    data.interfaceType = type;
    data.initBlock.fill(0);

    switch (type) {
    case 0: {
        const uint16_t port = uint16_t(kx::strToIntDef(fromQt(Edit2->text()), kDefaultComPort));
        Edit2->setText(QString::number(port));
        data.comPort = uint8_t(port);
        data.initBlock[0] = port;
        break;
    }
    case 1:
        data.isaBase = isaFromText(Edit2->text());
        Edit2->setText(isaText(data.isaBase));
        data.initBlock[0] = data.isaBase;
        break;
    case 2:
    case 3:
        break;
    case 4:
    case 5: {
        const bool lan = type == 5;
        std::string &ip = lan ? data.lanIp : data.converterIp;
        int32_t &port = lan ? data.lanPort : data.converterPort;
        int32_t &timeout = lan ? data.lanTimeout : data.converterTimeout;
        if (Edit2->text().isEmpty()) {
            SetPanel(QStringLiteral("Neplatná IP adresa"));
            return;
        }
        ip = fromQt(Edit2->text());
        if (!TextInRange(Edit3->text(), 0, kUdpMax, port)) {
            SetPanel(QStringLiteral("Neplatný UDP port"));
            return;
        }
        if (!TextInRange(Edit4->text(), 0, kUdpMax, timeout)) {
            SetPanel(QStringLiteral("Neplatný UDP timeout"));
            return;
        }
        // The library reads the 8-bit text while the connection is open.
        data.initHostText = kx4860::cp1250::fromUtf8(ip);
        data.initBlock[0] = reinterpret_cast<std::intptr_t>(data.initHostText.c_str());
        data.initBlock[1] = port;
        data.initBlock[2] = timeout;
        break;
    }
    default:
        SetPanel(QStringLiteral("Neznámý typ rozhraní"));
        return;
    }

    const QString failed = QStringLiteral("Chyba inicializace připojení - ");
    int32_t code = kx::DriverInit(type, handle, data.initBlock);
    if (code != 0) {
        SetPanel(failed + ResultText(type, code));
        data.connected = false;
        return;
    }
    data.connected = true;
    code = kx::DriverSetConfig(type, handle, uint32_t(kx::BaudFromIndex(uint8_t(baudIndex))),
                               uint32_t(kx::ReplyTimeoutForBaud(uint32_t(baudIndex))), kRepetitions);
    if (code != 0) {
        CloseAfterFailure(handle, failed + ResultText(type, code));
        return;
    }

    std::string identification;
    for (uint8_t subIndex = 0; subIndex < 3; ++subIndex) {
        std::array<uint8_t, 5> bytes{};
        uint8_t status = 0;
        kx::ModuleArray response{};
        kx::ModuleTransaction(type, handle, address, kIdentify, subIndex, bytes, status, response);
        if (status != 0) {
            CloseAfterFailure(handle, ResultText(type, status));
            return;
        }
        if (subIndex == 2)
            identification += " v.";
        for (size_t i = 1; i < bytes.size(); ++i)
            identification += char(bytes[i]);
    }
    data.identification = kx4860::cp1250::toUtf8(identification);
    SetPanel(QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ") + toQt(data.identification));

    data.moduleAddress = address;
    data.baudRate = uint32_t(kx::BaudFromIndex(uint8_t(baudIndex)));
    data.statusText = "V pořádku";
    data.driverHandle = handle;
}

void TForm2::Button2Click()
{
    close();
}
