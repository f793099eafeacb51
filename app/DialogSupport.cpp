#include "DialogSupport.h"

#include "Qxxx860.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

QFont FormFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

void CenterOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QString ResultText(uint8_t interfaceType, int32_t code)
{
    kx::TextCodes codes{};
    kx::DriverErrorText(interfaceType, uint32_t(code), codes);
    QString text;
    kx::CodesToText(codes, text);
    return text;
}

QString ReadingProgress(int percent)
{
    return QStringLiteral(" Probíhá čtení konfigurace z modulu (%1 %)").arg(percent);
}

QString WritingProgress(int percent)
{
    return QStringLiteral(" Probíhá zápis konfigurace do modulu (%1 %)").arg(percent);
}

QString NotConnectedText()
{
    return QStringLiteral(" Připojení k modulu není inicializováno.");
}

void ProcessMessagesAndSleep()
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
}

uint8_t RegisterTransaction(uint8_t interfaceType, KxHandle handle, uint8_t address, uint8_t command,
                            uint8_t registerIndex, uint8_t v, uint8_t &value)
{
    std::array<uint8_t, 5> data = {0, registerIndex, registerIndex, v, v};
    uint8_t status = 0;
    kx::ModuleArray response{};
    kx::ModuleTransaction(interfaceType, handle, address, command, 0, data, status, response);
    if (status == 0)
        value = data[3]; // reply value 3
    return status;
}

StatusPanel::StatusPanel(QWidget *window, int panelWidth)
    : bar_(new QStatusBar(window))
    , panel_(new QLabel(bar_))
{
    bar_->setObjectName(QStringLiteral("StatusBar1"));
    bar_->setSizeGripEnabled(false);
    bar_->setGeometry(0, window->height() - 19, window->width(), 19);
    panel_->setObjectName(QStringLiteral("StatusPanel"));
    panel_->setFixedWidth(panelWidth);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar_->addWidget(panel_);
}

void StatusPanel::setText(const QString &text)
{
    panel_->setText(text);
    panel_->repaint();
}

QString StatusPanel::text() const
{
    return panel_->text();
}

GuardedDialog::GuardedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFont(FormFont());
}

void GuardedDialog::done(int result)
{
    if (!busy_)
        QDialog::done(result);
}

QPushButton *GuardedDialog::addButton(const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

GuardedDialog::Sequence::Sequence(GuardedDialog &dialog)
    : dialog_(dialog)
{
    dialog_.busy_ = true;
    for (QPushButton *button : dialog_.findChildren<QPushButton *>()) {
        if (button->isEnabled()) {
            button->setEnabled(false);
            disabled_.push_back(button);
        }
    }
}

GuardedDialog::Sequence::~Sequence()
{
    for (QPushButton *button : disabled_)
        button->setEnabled(true);
    dialog_.busy_ = false;
}

ConfigDialog::ConfigDialog(QWidget *parent)
    : GuardedDialog(parent)
{
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::addStatusPanel(int width)
{
    status_ = std::make_unique<StatusPanel>(this, width);
}

bool ConfigDialog::ConnectionOpen() const
{
    return data_ && data_->connected && data_->driverHandle != 0;
}
