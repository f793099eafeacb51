#include "SitoveParam.h"

#include "NastavAdr.h"
#include "Qxxx860.h"
#include "StrToInt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr uint8_t kRestart = 101;
constexpr uint8_t kRestartSubIndex = 251;
constexpr uint8_t kReadBackMismatch = 9;
constexpr int kSteps = 15;

// The registers in the order of reading and writing.
constexpr std::array<uint8_t, kSteps> kRegisters = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48};

int percentAfter(int step)
{
    return step * 100 / kSteps;
}

// The byte of the configuration that register R holds.
uint8_t registerValue(const kx::TKonfigurace &c, uint8_t r)
{
    if (r < TForm5::kMaskRegister)
        return c.ip[r];
    if (r < TForm5::kGatewayRegister)
        return c.mask[r - TForm5::kMaskRegister];
    if (r < TForm5::kPortRegister)
        return c.gateway[r - TForm5::kGatewayRegister];
    if (r == TForm5::kPortRegister)
        return uint8_t(c.udpPort & 0xFF);
    if (r == TForm5::kPortRegister + 1)
        return uint8_t(c.udpPort >> 8);
    return c.udpTimeout;
}

// Takes register R's value into the configuration as a read does.
void takeRegister(kx::TKonfigurace &c, uint8_t r, uint8_t value)
{
    if (r < TForm5::kMaskRegister)
        c.ip[r] = value;
    else if (r < TForm5::kGatewayRegister)
        c.mask[r - TForm5::kMaskRegister] = value;
    else if (r < TForm5::kPortRegister)
        c.gateway[r - TForm5::kGatewayRegister] = value;
    else if (r == TForm5::kPortRegister)
        c.udpPort = value; // the high byte comes next
    else if (r == TForm5::kPortRegister + 1)
        c.udpPort = uint16_t(c.udpPort + value * 256);
    else
        c.udpTimeout = value;
}

} // namespace

bool TextNaSlovo(const QString &text, uint16_t lowest, uint16_t highest, uint16_t &value)
{
    return TextInRange(text, lowest, highest, value);
}

uint8_t ZapisRegistr(uint8_t interfaceType, KxHandle handle, uint8_t address, uint8_t registerIndex, uint8_t value,
                     QString &error)
{
    uint8_t readBack = 0;
    for (const uint8_t command : {kWriteRegister, kReadRegister}) {
        const uint8_t status =
            RegisterTransaction(interfaceType, handle, address, command, registerIndex, value, readBack);
        if (status != 0) {
            error = ResultText(interfaceType, status);
            return status;
        }
    }
    if (readBack != value) {
        error = QStringLiteral("Chyba zápisu dat.");
        return kReadBackMismatch;
    }
    error.clear();
    return 0;
}

TForm5::TForm5(QWidget *parent)
    : ConfigDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Síťové parametry"));
    setFixedSize(332, 286);
    CenterOnScreen(this);

    const std::pair<const char *, const char *> labels[] = {{"Label1", "IP adresa"},
                                                            {"Label2", "Maska podsítě"},
                                                            {"Label3", "Brána"},
                                                            {"Label4", "UDP port"},
                                                            {"Label5", "UDP timeout (1-255s)"}};
    int y = 32;
    for (const auto &[name, text] : labels) {
        AddLabel(this, name, QString::fromUtf8(text), {24, y}, 152 - 24 - 4); // up to the edit boxes
        y += 24;
    }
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

    std::vector<QWidget *> order(edits_.begin(), edits_.end());
    order.insert(order.end(), {read, write, ok, cancel, restart});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    addStatusPanel(width());
}

void TForm5::showEvent(QShowEvent *event)
{
    if (IsOpening(event))
        FormShow();
    ConfigDialog::showEvent(event);
}

void TForm5::FormShow()
{
    ShowConfiguration([this](const kx::TKonfigurace &c) { ZapisOkno(c); });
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

void TForm5::PrectiOkno(kx::TKonfigurace &configuration)
{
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
    if (!TextNaBajt(edits_[13]->text(), 1, 255, configuration.udpTimeout))
        return fail("Hodnota timeoutu musí být v rozsahu 1-255.");
    status_->setText(QStringLiteral(" "));
}

void TForm5::PrectiData(kx::TKonfigurace &configuration)
{
    if (!ConnectionOpen())
        return;
    status_->setText(ReadingProgress(0));
    const uint8_t address = data_->moduleAddress;
    const KxHandle handle = data_->driverHandle;
    for (int step = 1; step <= kSteps; ++step) {
        const uint8_t r = kRegisters[size_t(step - 1)];
        uint8_t value = 0;
        const uint8_t status = RegisterTransaction(data_->interfaceType, handle, address, kReadRegister, r, 0, value);
        if (status != 0) {
            status_->setText(u' ' + ResultText(data_->interfaceType, status));
            return;
        }
        takeRegister(configuration, r, value);
        status_->setText(ReadingProgress(percentAfter(step)));
        if (step <= 12)
            ProcessMessagesAndSleep();
    }
    status_->setText(QStringLiteral(" Konfigurace přečtena."));
}

void TForm5::ZapisData(kx::TKonfigurace configuration)
{
    if (!ConnectionOpen())
        return;
    status_->setText(WritingProgress(0));
    const uint8_t address = data_->moduleAddress;
    const KxHandle handle = data_->driverHandle;
    for (int step = 1; step <= kSteps; ++step) {
        if (step <= 12 || step == 14)
            ProcessMessagesAndSleep();
        const uint8_t r = kRegisters[size_t(step - 1)];
        QString error;
        if (ZapisRegistr(data_->interfaceType, handle, address, r, registerValue(configuration, r), error) != 0) {
            status_->setText(u' ' + error);
            return;
        }
        status_->setText(WritingProgress(percentAfter(step)));
    }
    status_->setText(QStringLiteral(" Konfigurace zapsána."));
}

void TForm5::RestartModulu()
{
    if (!ConnectionOpen())
        return;
    status_->setText(QStringLiteral(" Probíhá restart modulu"));
    std::array<uint8_t, 5> bytes{};
    uint8_t status = 0;
    kx::ModuleArray response{};
    // Its status is not examined: a module that restarts may not answer.
    kx::ModuleTransaction(data_->interfaceType, data_->driverHandle, data_->moduleAddress, kRestart, kRestartSubIndex,
                          bytes, status, response);
    status_->setText(data_->interfaceType == 5
                         ? QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!")
                         : QStringLiteral(" Modul restartován."));
}

void TForm5::Button1Click()
{
    RunSequence([this] {
        PrectiData(working_);
        ZapisOkno(working_); // also after a failed read
    });
}

void TForm5::Button2Click()
{
    RunSequence([this] {
        PrectiOkno(working_);
        if (CheckPassed())
            ZapisData(working_);
    });
}

void TForm5::Button3Click()
{
    KeepAndClose([this](kx::TKonfigurace &c) { PrectiOkno(c); });
}

void TForm5::Button4Click()
{
    close();
}

void TForm5::Button5Click()
{
    if (isBusy())
        return;
    const Sequence sequence(*this);
    RestartModulu();
}
