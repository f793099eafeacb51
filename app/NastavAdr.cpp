/*
 * Lets the user edit the module's address and baud rate in working_, a copy of the record's
 * configuration. ZapisOkno puts the copy into the controls, and PrectiOkno checks the controls and
 * takes their values back; PrectiData and ZapisData exchange the copy with the module. The outcome
 * of a check travels as the status text: a single blank means passed, anything longer is a
 * message. The record keeps its old configuration through reads and writes until Ok stores the
 * copy.
 */
#include "NastavAdr.h"

#include "kx4860/BaudRates.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app {

namespace {

constexpr int kCaptionWidth = 200 - 48 - 4; // up to the edit box

} // namespace

bool TextNaBajt(const QString &text, uint8_t low, uint8_t high, uint8_t &value)
{
    // The range is checked before the number is narrowed to a byte: "256" is refused and does not
    // wrap round to 0.
    return textInRange(text, low, high, value);
}

TForm12::TForm12(QWidget *parent)
    : ConfigDialog(parent)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Nastavení komunikační adresy a rychlosti"));
    setFixedSize(393, 200);
    centerOnScreen(this);

    addLabel(this, "Label1", QStringLiteral("Adresa modulu  (0-255)"), {48, 40}, kCaptionWidth);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(200, 32, 121, 21);
    addLabel(this, "Label2", QStringLiteral("Komunikační rychlost"), {48, 64}, kCaptionWidth);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(200, 56, 121, 21);
    // Filled in table order, so the position in the list is the baud index kept in the
    // configuration.
    for (const int32_t rate : kx4860::kBaudRates)
        ComboBox1->addItem(QStringLiteral("%1 Bd").arg(rate));
    ComboBox1->setCurrentIndex(kx4860::kDefaultBaudIndex);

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
    if (isOpening(event))
        FormShow();
    ConfigDialog::showEvent(event);
}

void TForm12::FormShow()
{
    showConfiguration([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
}

void TForm12::ZapisOkno(const kx::TKonfigurace &configuration)
{
    Edit1->setText(QString::number(configuration.address));
    // An index outside the table shows as no selection, which PrectiOkno then refuses.
    ComboBox1->setCurrentIndex(configuration.baudIndex < kx4860::kBaudRates.size() ? configuration.baudIndex : -1);
}

void TForm12::PrectiOkno(kx::TKonfigurace &configuration)
{
    // The address is stored as soon as it passes, so a refused rate leaves the copy half updated;
    // the record is spared, since the message is longer than the one character keepAndClose asks
    // for.
    if (!TextNaBajt(Edit1->text(), 0, 255, configuration.address)) {
        status_->setText(QStringLiteral(" Adresa modulu musí být v rozsahu 0-255."));
        return;
    }
    const int index = ComboBox1->currentIndex();
    if (index < 0 || index >= int(kx4860::kBaudRates.size())) {
        status_->setText(QStringLiteral(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
        return;
    }
    configuration.baudIndex = uint8_t(index);
    // Replaces any earlier message; checkPassed() and keepAndClose() take this single blank as
    // their sign of success.
    status_->setText(QStringLiteral(" "));
}

void TForm12::PrectiData(kx::TKonfigurace &configuration)
{
    // Returns without a message: for the buttons, runSequence has already shown the not-connected
    // text.
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::ReadAddressAndBaud(connection(), hooks(readingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status_->setText(QStringLiteral(" Konfigurace přečtena."));
}

void TForm12::ZapisData(kx::TKonfigurace configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::WriteAddressAndBaud(connection(), hooks(writingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status_->setText(QStringLiteral(" Konfigurace zapsána."));
}

void TForm12::Button1Click()
{
    runSequence([this] {
        PrectiOkno(working_);
        if (checkPassed())
            ZapisData(working_);
    });
}

void TForm12::Button2Click()
{
    runSequence([this] {
        // Its message stays visible afterwards, because ZapisOkno does not touch the status text.
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

void TForm12::Button3Click()
{
    keepAndClose([this](kx::TKonfigurace &c) { PrectiOkno(c); });
}

void TForm12::Button4Click()
{
    close();
}

} // namespace app
