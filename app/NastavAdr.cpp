#include "NastavAdr.h"

#include "Qxxx860.h"
#include "StrToInt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kWriteMismatch = QStringLiteral(" Chyba zápisu dat.");
constexpr int kCaptionWidth = 200 - 48 - 4; // up to the edit box

} // namespace

bool TextNaBajt(const QString &text, uint8_t low, uint8_t high, uint8_t &value)
{
    return TextInRange(text, low, high, value);
}

TForm12::TForm12(QWidget *parent)
    : ConfigDialog(parent)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Nastavení komunikační adresy a rychlosti"));
    setFixedSize(393, 200);
    CenterOnScreen(this);

    AddLabel(this, "Label1", QStringLiteral("Adresa modulu  (0-255)"), {48, 40}, kCaptionWidth);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(200, 32, 121, 21);
    AddLabel(this, "Label2", QStringLiteral("Komunikační rychlost"), {48, 64}, kCaptionWidth);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(200, 56, 121, 21);
    for (uint8_t i = 0; i < 9; ++i)
        ComboBox1->addItem(QStringLiteral("%1 Bd").arg(kx::BaudFromIndex(i)));
    ComboBox1->setCurrentIndex(4);

    connect(addButton("Button1", QStringLiteral("Zapsat"), {32, 128, 75, 25}), &QPushButton::clicked, this,
            &TForm12::Button1Click);
    connect(addButton("Button2", QStringLiteral("Přečíst"), {112, 128, 75, 25}), &QPushButton::clicked, this,
            &TForm12::Button2Click);
    connect(addButton("Button3", QStringLiteral("Ok"), {200, 128, 75, 25}), &QPushButton::clicked, this,
            &TForm12::Button3Click);
    connect(addButton("Button4", QStringLiteral("Cancel"), {280, 128, 75, 25}), &QPushButton::clicked, this,
            &TForm12::Button4Click);
    addStatusPanel(250);
}

void TForm12::showEvent(QShowEvent *event)
{
    if (IsOpening(event))
        FormShow();
    ConfigDialog::showEvent(event);
}

void TForm12::FormShow()
{
    ShowConfiguration([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
}

void TForm12::ZapisOkno(const kx::TKonfigurace &configuration)
{
    Edit1->setText(QString::number(configuration.address));
    ComboBox1->setCurrentIndex(configuration.baudIndex <= 8 ? configuration.baudIndex : -1);
}

void TForm12::PrectiOkno(kx::TKonfigurace &configuration)
{
    if (!TextNaBajt(Edit1->text(), 0, 255, configuration.address)) {
        status_->setText(QStringLiteral(" Adresa modulu musí být v rozsahu 0-255."));
        return;
    }
    const int index = ComboBox1->currentIndex();
    if (index < 0 || index > 8) {
        status_->setText(QStringLiteral(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
        return;
    }
    configuration.baudIndex = uint8_t(index);
    status_->setText(QStringLiteral(" "));
}

bool TForm12::Failed(uint8_t status)
{
    if (status != 0)
        status_->setText(u' ' + ResultText(data_->interfaceType, status));
    return status != 0;
}

void TForm12::PrectiData(kx::TKonfigurace &configuration)
{
    if (!ConnectionOpen())
        return;
    const kx::TData &data = *data_;
    status_->setText(ReadingProgress(0));
    uint8_t value = 0;
    if (Failed(RegisterTransaction(data.interfaceType, data.driverHandle, data.moduleAddress, kReadRegister,
                                   kAddressRegister, 0, value)))
        return;
    configuration.address = value;
    status_->setText(ReadingProgress(50));
    ProcessMessagesAndSleep();
    if (Failed(RegisterTransaction(data.interfaceType, data.driverHandle, data.moduleAddress, kReadRegister,
                                   kBaudRegister, 0, value)))
        return;
    configuration.baudIndex = value;
    status_->setText(ReadingProgress(100));
    status_->setText(QStringLiteral(" Konfigurace přečtena."));
}

void TForm12::ZapisData(kx::TKonfigurace configuration)
{
    if (!ConnectionOpen())
        return;
    const kx::TData &data = *data_;
    status_->setText(WritingProgress(0));
    const std::pair<uint8_t, uint8_t> steps[] = {{kAddressRegister, configuration.address},
                                                 {kBaudRegister, configuration.baudIndex}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto [registerIndex, written] = steps[i];
        if (i > 0)
            ProcessMessagesAndSleep();
        uint8_t value = 0;
        if (Failed(RegisterTransaction(data.interfaceType, data.driverHandle, data.moduleAddress, kWriteRegister,
                                       registerIndex, written, value)))
            return;
        ProcessMessagesAndSleep();
        if (Failed(RegisterTransaction(data.interfaceType, data.driverHandle, data.moduleAddress, kReadRegister,
                                       registerIndex, 0, value)))
            return;
        if (value != written) {
            status_->setText(kWriteMismatch);
            return;
        }
        status_->setText(WritingProgress(int(50 * (i + 1))));
    }
    status_->setText(QStringLiteral(" Konfigurace zapsána."));
}

void TForm12::Button1Click()
{
    RunSequence([this] {
        PrectiOkno(working_);
        if (CheckPassed())
            ZapisData(working_);
    });
}

void TForm12::Button2Click()
{
    RunSequence([this] {
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

void TForm12::Button3Click()
{
    KeepAndClose([this](kx::TKonfigurace &c) { PrectiOkno(c); });
}

void TForm12::Button4Click()
{
    close();
}
