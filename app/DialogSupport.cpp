/*
 * Builds what the windows have in common: font, centring, labels, a one-panel status bar and two
 * dialog base classes. A module sequence started through runSequence holds a Sequence object for
 * as long as it lasts. Its hooks process window messages between transactions, so clicks and keys
 * can arrive in the middle; busy_ and the disabled inputs keep them from closing the dialog or
 * starting a second sequence. Results are shown as text in the StatusPanel, and the length of that
 * text also tells keepAndClose whether the values passed.
 */
#include "DialogSupport.h"

#include "Qxxx860.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QThread>

namespace app {

QFont formFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points, so the text does not grow with the screen's DPI while the
    // controls keep their fixed pixel geometry.
    font.setPixelSize(11);
    return font;
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, QPoint at, int width)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The height comes from the size hint and so from the font: the parent's font has to be set
    // before labels are added, as GuardedDialog does in its constructor.
    label->setGeometry(at.x(), at.y(), width, label->sizeHint().height());
    return label;
}

void centerOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QString readingProgress(int percent)
{
    return QStringLiteral(" Probíhá čtení konfigurace z modulu (%1 %)").arg(percent);
}

QString writingProgress(int percent)
{
    return QStringLiteral(" Probíhá zápis konfigurace do modulu (%1 %)").arg(percent);
}

QString notConnectedText()
{
    return QStringLiteral(" Připojení k modulu není inicializováno.");
}

void processMessagesAndSleep()
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
}

StatusPanel::StatusPanel(QWidget *window, int panelWidth)
    : bar_(new QStatusBar(window))
    , panel_(new QLabel(bar_))
{
    bar_->setObjectName(QStringLiteral("StatusBar1"));
    bar_->setSizeGripEnabled(false);
    // Placed once, from the window's height at this moment: a dialog 200 high gets its bar at y =
    // 181.
    bar_->setGeometry(0, window->height() - 19, window->width(), 19);
    panel_->setObjectName(QStringLiteral("StatusPanel"));
    panel_->setMinimumWidth(panelWidth);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar_->addWidget(panel_, 1);
}

void StatusPanel::setText(const QString &text)
{
    // Once laid out, the panel keeps its size: a new text then repaints the
    // panel alone instead of laying the whole bar out again, which on an X
    // display cost more than the repaint itself.
    if (panel_->isVisible() && panel_->minimumSize() != panel_->maximumSize())
        panel_->setFixedSize(panel_->size());
    panel_->setText(text);
    panel_->repaint();
}

QString StatusPanel::text() const
{
    return panel_->text();
}

DialogButton::DialogButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in an edit
    // box could then press it.
    setAutoDefault(false);
    setDefault(false);
}

void DialogButton::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out; Enter with
    // Ctrl, Shift or Alt goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

GuardedDialog::GuardedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setFont(formFont());
}

void GuardedDialog::done(int result)
{
    // Esc, the close box and close() reach this through reject(), so this one test keeps the
    // dialog open during a sequence.
    if (!busy_)
        QDialog::done(result);
}

QPushButton *GuardedDialog::addButton(const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new DialogButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

bool GuardedDialog::isOpening(const QShowEvent *event)
{
    return !event->spontaneous();
}

GuardedDialog::Sequence::Sequence(GuardedDialog &dialog)
    : dialog_(dialog)
{
    dialog_.busy_ = true;
    for (QWidget *input : dialog_.findChildren<QWidget *>()) {
        const bool isInput = qobject_cast<QAbstractButton *>(input) || qobject_cast<QLineEdit *>(input) ||
                             qobject_cast<QComboBox *>(input);
        // Each gets back the state it had: fields hidden or disabled for
        // the interface type stay so.
        if (isInput && input->isEnabled()) {
            input->setEnabled(false);
            disabled_.push_back(input);
        }
    }
}

GuardedDialog::Sequence::~Sequence()
{
    for (QWidget *input : disabled_)
        input->setEnabled(true);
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

bool ConfigDialog::connectionOpen() const
{
    return data_ && data_->connected && data_->driverHandle != 0;
}

kx::Connection ConfigDialog::connection() const
{
    // Dereferences the record unchecked: call it only after connectionOpen() has returned true.
    return {data_->interfaceType, data_->driverHandle, data_->moduleAddress};
}

kx::Hooks ConfigDialog::hooks(QString (*progress)(int percent))
{
    // The callback keeps `this`, so the hooks must not outlive the dialog.
    return {processMessagesAndSleep, [this, progress](int percent) { status_->setText(progress(percent)); }};
}

void ConfigDialog::showFailure(const kx::SequenceResult &result)
{
    status_->setText(u' ' + toQt(result.text));
}

} // namespace app
