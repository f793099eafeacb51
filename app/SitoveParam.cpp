/*
 * Lets the user view and change a module's network settings in fourteen edit boxes. PrectiOkno and
 * ZapisOkno carry values between the boxes and a configuration record; PrectiData and ZapisData
 * carry them between a record and the module. The read button fills working_ from the module and
 * then the boxes from working_; the write button goes the other way, checking the boxes first.
 * These methods return nothing: their outcome shows in the status line.
 */
#include "SitoveParam.h"

#include "InterfaceType.h"
#include "NastavAdr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app {

bool TextNaSlovo(const QString &text, uint16_t lowest, uint16_t highest, uint16_t &value)
{
    return textInRange(text, lowest, highest, value);
}

TForm5::TForm5(QWidget *parent)
    : ConfigDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Síťové parametry"));
    setFixedSize(332, 286);
    centerOnScreen(this);

    const std::pair<const char *, const char *> labels[] = {{"Label1", "IP adresa"},
                                                            {"Label2", "Maska podsítě"},
                                                            {"Label3", "Brána"},
                                                            {"Label4", "UDP port"},
                                                            {"Label5", "UDP timeout (1-255s)"}};
    // Labels start eight pixels below the top of the first row of boxes at 24. Both step by 24, so
    // each label stays level with its row.
    int y = 32;
    for (const auto &[name, text] : labels) {
        addLabel(this, name, QString::fromUtf8(text), {24, y}, 152 - 24 - 4); // up to the edit boxes
        y += 24;
    }
    // Boxes 0 to 11 form three rows of four for address, mask and gateway; 12 and 13 lie below, as
    // wide as a whole row (3 * 40 + 33 = 153). Box 6 falls in column 2 of row 1, at x = 152 + 80 =
    // 232 and y = 24 + 24 = 48. ZapisOkno and PrectiOkno depend on this numbering.
    for (size_t i = 0; i < edits_.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        if (i < 12)
            edit->setGeometry(152 + 40 * int(i % 4), 24 + 24 * int(i / 4), 33, 21);
        else
            edit->setGeometry(152, 96 + 24 * int(i - 12), 153, 21);
        edits_[i] = edit;
    }
    QPushButton *write = addButton("Button2", QStringLiteral("Zapsat"), {24, 224, 65, 25});
    QPushButton *read = addButton("Button1", QStringLiteral("Přečíst"), {96, 224, 65, 25});
    QPushButton *ok = addButton("Button3", QStringLiteral("Ok"), {168, 224, 65, 25});
    QPushButton *cancel = addButton("Button4", QStringLiteral("Cancel"), {240, 224, 65, 25});
    QPushButton *restart = addButton("Button5", QStringLiteral("Restart"), {240, 168, 65, 25});
    connect(read, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(write, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(ok, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(cancel, &QPushButton::clicked, this, &TForm5::Button4Click);
    connect(restart, &QPushButton::clicked, this, &TForm5::Button5Click);

    // The tab order takes the boxes by index, then read before write, although write stands to its
    // left.
    std::vector<QWidget *> order(edits_.begin(), edits_.end());
    order.insert(order.end(), {read, write, ok, cancel, restart});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    addStatusPanel(width());
}

void TForm5::showEvent(QShowEvent *event)
{
    if (isOpening(event))
        FormShow();
    ConfigDialog::showEvent(event);
}

void TForm5::FormShow()
{
    showConfiguration([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
}

void TForm5::ZapisOkno(kx::TKonfigurace configuration)
{
    for (size_t i = 0; i < 4; ++i) {
        edits_[i]->setText(QString::number(configuration.ip[i]));
        edits_[4 + i]->setText(QString::number(configuration.mask[i]));
        edits_[8 + i]->setText(QString::number(configuration.gateway[i]));
    }
    edits_[12]->setText(QString::number(configuration.udpPort));
    edits_[13]->setText(QString::number(configuration.udpTimeout));
}

// Stops at the first value refused, with the fields before it already stored in the record. For an
// address of 192, 168, 300, 1 the first two bytes are stored, the third is refused, and the fourth
// box, the mask and the rest are not read.
void TForm5::PrectiOkno(kx::TKonfigurace &configuration)
{
    // The array is held by reference, so the loop below writes straight into the caller's record.
    struct Group {
        std::array<uint8_t, 4> &bytes;
        size_t firstEdit;
        const char *message;
    };
    const Group groups[] = {{configuration.ip, 0, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                            {configuration.mask, 4, "Hodnoty masky musí být v rozsahu 0-255."},
                            {configuration.gateway, 8, "Hodnoty brany musí být v rozsahu 0-255."}};
    const auto fail = [this](const char *message) { status_->setText(u' ' + QString::fromUtf8(message)); };
    for (const Group &group : groups) {
        for (size_t k = 0; k < 4; ++k) {
            if (!TextNaBajt(edits_[group.firstEdit + k]->text(), 0, 255, group.bytes[k]))
                return fail(group.message);
        }
    }
    if (!TextNaSlovo(edits_[12]->text(), 0, 65535, configuration.udpPort))
        return fail("Hodnota portu musí být v rozsahu 0-65535.");
    // Zero is refused here, while the port accepts it.
    if (!TextNaBajt(edits_[13]->text(), 1, 255, configuration.udpTimeout))
        return fail("Hodnota timeoutu musí být v rozsahu 1-255.");
    // Replaces the message that an earlier refused value may have left.
    status_->setText(QStringLiteral(" "));
}

void TForm5::PrectiData(kx::TKonfigurace &configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::ReadNetwork(connection(), hooks(readingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status_->setText(QStringLiteral(" Konfigurace přečtena."));
}

void TForm5::ZapisData(kx::TKonfigurace configuration)
{
    if (!connectionOpen())
        return;
    const kx::SequenceResult result = kx::WriteNetwork(connection(), hooks(writingProgress), configuration);
    if (!result.ok())
        return showFailure(result);
    status_->setText(QStringLiteral(" Konfigurace zapsána."));
}

void TForm5::RestartModulu()
{
    if (!connectionOpen())
        return;
    status_->setText(QStringLiteral(" Probíhá restart modulu"));
    kx::RestartModule(connection()); // a module that restarts may not answer
    // The call's outcome is not examined, so this text follows either way; over kPcLan it also
    // asks for the connection to be initialised again.
    status_->setText(data_->interfaceType == kx::kPcLan
                         ? QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!")
                         : QStringLiteral(" Modul restartován."));
}

void TForm5::Button1Click()
{
    // The boxes are refilled from working_ even if no connection was open, so text typed but not
    // yet taken over is replaced.
    runSequence([this] {
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

void TForm5::Button2Click()
{
    // The typed values enter working_ before anything is sent. PrectiOkno returns no result, so
    // checkPassed has to decide whether the write goes ahead.
    runSequence([this] {
        PrectiOkno(working_);
        if (checkPassed())
            ZapisData(working_);
    });
}

void TForm5::Button3Click()
{
    keepAndClose([this](kx::TKonfigurace &c) { PrectiOkno(c); });
}

void TForm5::Button4Click()
{
    close();
}

void TForm5::Button5Click()
{
    // This path does not use runSequence, so it tests for a running sequence itself. The Sequence
    // object needs its name: a temporary would be destroyed before RestartModulu starts.
    if (isBusy())
        return;
    const Sequence sequence(*this);
    RestartModulu();
}

} // namespace app
