/*
 * Runs the main window around one connection record. The constructor builds the menu and the
 * status panels and then loads the settings into the record. The menu commands lend the record to
 * a modal dialog, and after the connection dialog the first three panels are rewritten from it.
 * FormClose saves the settings, closes the connection and frees the record, once, whether a close
 * event or the destructor gets there first.
 */
#include "Hlavni.h"

#include "DialogSupport.h"
#include "IniFile.h"
#include "NastavAdr.h"
#include "Pripojeni.h"
#include "Qxxx860.h"
#include "SitoveParam.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <cstdio>
#include <new>

namespace app {

namespace {

// The first three are fixed and take 340 of the window's initial 600 pixels; the fourth is a
// minimum, stretched over the rest.
constexpr std::array<int, 4> kPanelWidths = {140, 80, 120, 50};
constexpr std::array<const char16_t *, 4> kPanelStartTexts = {u" Modul", u" Adresa", u" Rychlost", u""};

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral(" KX-4860 (v.1.02) -  nastavení modulu"));
    setFont(formFont());
    resize(600, 400);
    centerOnScreen(this);

    QMenuBar *menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    QAction *connection = menu->addAction(QStringLiteral("&Připojení"), this, &TForm1::Pipojen1Click);
    connection->setObjectName(QStringLiteral("Pipojen1"));
    QMenu *settings = menu->addMenu(QStringLiteral("&Nastavení"));
    settings->menuAction()->setObjectName(QStringLiteral("Nastaven1"));
    settings->addAction(QStringLiteral("Adresa, rychlost"), this, &TForm1::AdresaRychlost1Click)
        ->setObjectName(QStringLiteral("AdresaRychlost1"));
    settings->addAction(QStringLiteral("Síťové parametry"), this, &TForm1::NastavAIN1Click)
        ->setObjectName(QStringLiteral("NastavAIN1"));
    menu->addAction(QStringLiteral("&Konec"), this, &TForm1::Konec2Click)->setObjectName(QStringLiteral("Konec2"));

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < panels_.size(); ++i) {
        auto *label = new QLabel(QString::fromUtf16(kPanelStartTexts[i]), bar);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // The last panel takes the free width of the bar, where the one
        // message it can show fits.
        const bool last = i + 1 == panels_.size();
        if (last)
            label->setMinimumWidth(kPanelWidths[i]);
        else
            label->setFixedWidth(kPanelWidths[i]);
        bar->addWidget(label, last ? 1 : 0);
        panels_[i] = label;
    }

    // Comes last because a failed allocation is reported in panels_[3], which has to exist by
    // then.
    FormCreate();
}

TForm1::~TForm1()
{
    // Covers a window destroyed without a close event; after one, closed_ makes this call do
    // nothing.
    FormClose();
}

void TForm1::FormCreate()
{
    // With nothrow a failed allocation of the record gives null instead of an exception: the
    // window still opens, and the menu handlers that need the record do nothing.
    data_.reset(new (std::nothrow) kx::TData);
    if (!data_) {
        panels_[3]->setText(QLatin1Char(' ') + toQt(kx::kRecordAllocationFailed));
        return;
    }
    kx::SetDefaults(data_.get());
    kx::LoadSettings(data_.get());
}

void TForm1::FormClose()
{
    if (closed_)
        return;
    // Set before the save, because the message box below runs its own event loop and another close
    // event could arrive during it.
    closed_ = true;
    if (data_) {
        try {
            kx::SaveSettings(data_.get());
        } catch (const kx::IniWriteError &error) {
            // The close goes on; the user learns that the settings are not kept.
            if (terminating_)
                std::fprintf(stderr, "W_KX4860: %s\n", error.what());
            else
                QMessageBox::warning(this, windowTitle(), QString::fromStdString(error.what()));
        }
    }
    // Stands after the try block, so that a caught write error still leads to closing the
    // connection, and before the reset, which frees the record it needs.
    if (data_)
        kx::CloseConnection(*data_);
    data_.reset();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::refreshStatusPanels()
{
    panels_[0]->setText(QStringLiteral(" Modul  ") + toQt(data_->identification));
    panels_[1]->setText(QStringLiteral(" Adresa  ") + QString::number(data_->moduleAddress));
    panels_[2]->setText(QStringLiteral(" Rychlost  ") + QString::number(data_->baudRate) + QStringLiteral("Bd"));
}

namespace {

// A new dialog for each opening, shown modally, gone when it closes.
template <typename Dialog> void openDialog(TForm1 *owner, kx::TData *data)
{
    Dialog dialog(owner);
    // Has to come before exec(): showing the dialog runs its FormShow, which fills the fields from
    // the record.
    dialog.setData(data);
    dialog.exec();
}

} // namespace

void TForm1::Pipojen1Click()
{
    if (!data_)
        return;
    openDialog<TForm2>(this, data_.get());
    refreshStatusPanels();
}

void TForm1::AdresaRychlost1Click()
{
    if (data_)
        openDialog<TForm12>(this, data_.get());
}

void TForm1::NastavAIN1Click()
{
    if (data_)
        openDialog<TForm5>(this, data_.get());
}

void TForm1::Konec2Click()
{
    close();
}

void TForm1::closeForTermination()
{
    // Set before close(), which runs FormClose through closeEvent within the call; the flag
    // decides there how a write error is reported.
    terminating_ = true;
    close();
}

} // namespace app
