// The main window on the offscreen platform, with stand-in driver libraries
// and its settings file beside this test program.
#include "MainWindow.h"
#include "../support/Cp1250Bytes.h"
#include "../support/FakeProbe.h"
#include "../support/SettingsFile.h"
#include "../support/Windows.h"
#include "Guard.h"
#include "Qxxx860.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace app;

// What a close writes for a record nobody changed: code page 1250, CRLF line ends, and after the
// common section the one for COMx, the interface chosen in it.
const std::string kDefaultsFile = cp("[Připojení]\r\nRozhraní=COMx\r\nAdresa=0\r\nRychlost=9600\r\n"
                                     "[COMx]\r\nČíslo portu=1\r\n");

QStringList panelTexts(const MainWindow &form)
{
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << form.panel(i)->text();
    return texts;
}

// Closes the next message box that comes up and hands back its text.
void answerNextMessageBox(QString *text)
{
    // A message box runs its own event loop and holds up the caller, so this must be called before
    // the step that raises the box. The timer then fires inside that loop every 5 ms until it
    // finds one. The string must live until then.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            // Deleted later because the timer is still inside its own slot here.
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// The file member is built before a test's body and destroyed after it, so every MainWindow in a
// test starts and ends within its lifetime.
class MainWindowTest : public ::testing::Test {
protected:
    SettingsFile file;
};

TEST_F(MainWindowTest, ShowsCaptionMenuAndStatusBar)
{
    MainWindow form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" KX-4860 (v.1.02) -  nastavení modulu"));
    EXPECT_EQ(form.size(), QSize(600, 400));
    EXPECT_EQ(form.font().pixelSize(), 11);

    // Object name and caption. The ampersand marks the access key and is part of QAction::text(),
    // so it is compared as well.
    const std::vector<std::pair<const char *, const char *>> items = {
        {"Pipojen1", "&Připojení"},
        {"Nastaven1", "&Nastavení"},
        {"AdresaRychlost1", "Adresa, rychlost"},
        {"NastavAIN1", "Síťové parametry"},
        {"Konec2", "&Konec"},
        {"Nastroje1", "Nás&troje"},
        {"HledatModuly1", "&Hledat moduly"},
        {"ZalohovatKonfiguraci1", "&Zálohovat konfiguraci"},
        {"ObnovitKonfiguraci1", "&Obnovit konfiguraci"},
        {"ZaznamKomunikace1", "Záznam &komunikace"}};
    for (const auto &[name, caption] : items) {
        auto *action = form.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(action->isVisible());
    }
    // The list above proves only that the items exist; from here on their order and nesting are
    // checked. The sizes are asserted first because the indexes below rely on them.
    const QList<QAction *> top = form.menuBar()->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->objectName(), QStringLiteral("Pipojen1"));
    EXPECT_EQ(top[1]->objectName(), QStringLiteral("Nastaven1"));
    EXPECT_EQ(top[2]->objectName(), QStringLiteral("Konec2"));
    EXPECT_EQ(top[3]->objectName(), QStringLiteral("Nastroje1"));
    const QList<QAction *> sub = top[1]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub[0]->objectName(), QStringLiteral("AdresaRychlost1"));
    EXPECT_EQ(sub[1]->objectName(), QStringLiteral("NastavAIN1"));
    const QList<QAction *> tools = top[3]->menu()->actions();
    ASSERT_EQ(tools.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tools[i]->isEnabled());
        EXPECT_EQ(tools[i]->isCheckable(), i == 3) << "the trace alone shows a check mark";
        EXPECT_FALSE(tools[i]->isChecked());
    }

    auto *bar = form.findChild<QStatusBar *>(QStringLiteral("StatusBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 19);
    const int widths[] = {140, 80, 120};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form.panel(i)->width(), widths[i]);
    // The last one, 50 wide at least, takes the rest of the bar.
    EXPECT_GE(form.panel(3)->width(), 50);
    // Up to 8 pixels may stay free at the right: in a bar 600 wide the last panel has to reach x =
    // 592.
    EXPECT_GE(form.panel(3)->geometry().right(), bar->width() - 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.panel(i)->parentWidget(), bar);
    form.close();
}

// Loading the file fills the record (LAN becomes type 5, the address 7), yet the panels stay bare
// until a connection is open.
TEST_F(MainWindowTest, StartTextsStayWhenTheFileHoldsValues)
{
    file.write(cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=7\r\nRychlost=19200\r\n"));
    MainWindow form;
    EXPECT_EQ(panelTexts(form), (QStringList{" Modul", " Adresa", " Rychlost", ""}));
    ASSERT_NE(form.data(), nullptr);
    EXPECT_EQ(form.data()->interfaceType, 5);
    EXPECT_EQ(form.data()->moduleAddress, 7);

    const auto closeDialog = [](QWidget *dialog) { dialog->close(); };
    // Must come before the menu handler, which returns only when its modal dialog is closed.
    whenModal(closeDialog);
    form.form().Pipojen1Click();
    EXPECT_EQ(panelTexts(form), (QStringList{" Modul", " Adresa", " Rychlost", ""})) << "no connection open";
    // A connection to the stand-in of the LAN interface, as the dialog opens it.
    kx::TData &data = *form.data();
    data.identification = "KX-4860  v.1.00";
    // Above the signed 32-bit maximum of 2147483647: formatted as a signed number it would read
    // -294967296.
    data.baudRate = 4000000000u;
    ASSERT_EQ(kx::DriverInit(data.interfaceType, data.driverHandle, data.initBlock), 0);
    data.connected = true;
    // Nothing is pressed in the dialog this time; the panels change because the main window reads
    // the record again after the dialog closes.
    whenModal(closeDialog);
    form.form().Pipojen1Click();
    EXPECT_EQ(panelTexts(form), (QStringList{" Modul  KX-4860  v.1.00", " Adresa  7", " Rychlost  4000000000Bd", ""}));
}

TEST_F(MainWindowTest, MenuOpensEachDialogOnTheRecord)
{
    MainWindow form;
    const std::vector<std::pair<const char *, QString>> items = {
        {"Pipojen1", QStringLiteral("Připojení modulu")},
        {"AdresaRychlost1", QStringLiteral("Nastavení komunikační adresy a rychlosti")},
        {"NastavAIN1", QStringLiteral("Síťové parametry")},
        {"HledatModuly1", QStringLiteral("Hledat moduly")},
        {"ObnovitKonfiguraci1", QStringLiteral("Obnovit konfiguraci")}};
    for (const auto &[item, caption] : items) {
        // Fresh in each round, so an item that opens nothing cannot pass with the caption of the
        // one before.
        QString seen;
        bool modal = false;
        whenModal([&](QWidget *dialog) {
            seen = dialog->windowTitle();
            modal = dialog->isModal();
            dialog->close();
        });
        form.findChild<QAction *>(QLatin1String(item))->trigger();
        EXPECT_EQ(seen, caption);
        EXPECT_TRUE(modal);
    }
    EXPECT_TRUE(form.findChildren<QDialog *>().isEmpty()) << "each dialog is gone when it closes";
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa")) << "no connection was opened";
    form.close();
}

TEST_F(MainWindowTest, KonecAndTheCloseBoxBothSaveTheRecord)
{
    for (bool byMenu : {false, true}) {
        // Without this the second round could pass on the file that the first one saved.
        file.clear();
        MainWindow form;
        form.show();
        if (byMenu)
            form.findChild<QAction *>(QStringLiteral("Konec2"))->trigger();
        else
            form.close();
        EXPECT_FALSE(form.isVisible());
        // The record goes with the close, not with the window object, so data() must be checked
        // for null from here on.
        EXPECT_EQ(form.data(), nullptr) << "the record is freed";
        EXPECT_EQ(file.read(), kDefaultsFile) << (byMenu ? "Konec" : "close box");
    }
}

// Lives in the test, so it can still be read after the driver library has been unloaded.
struct DoneWitness {
    std::string fileAtDone;
    int calls = 0;
};

void recordDone(void *context)
{
    auto *witness = static_cast<DoneWitness *>(context);
    witness->fileAtDone = SettingsFile::read();
    ++witness->calls;
}

TEST_F(MainWindowTest, FailedSaveIsToldAndTheCloseCompletes)
{
    DoneWitness witness;
    // A directory in the file's place makes the save fail whatever rights the test runs with,
    // root's included. The assertion also proves that nothing was there before.
    ASSERT_TRUE(std::filesystem::create_directory(file.path()));
    MainWindow form;
    form.show();
    kx::TData &data = *form.data();
    kx::InitBlock block{};
    ASSERT_EQ(kx::DriverInit(2, data.driverHandle, block), 0);
    data.interfaceType = 2;
    data.connected = true;
    FakeState *state = fakeState("QPCI4860");
    state->onDone = recordDone;
    // The witness is declared before the form and so outlives it, which the hook needs, as it
    // fires while the form closes.
    state->onDoneContext = &witness;

    QString message;
    answerNextMessageBox(&message);
    form.close();
    EXPECT_EQ(message, QString::fromStdString("Unable to write to " + file.path().string()));
    EXPECT_FALSE(form.isVisible());
    // One call exactly: none would leave the connection open after the failed save, two would
    // close it twice.
    EXPECT_EQ(witness.calls, 1) << "the connection is closed all the same";
    EXPECT_FALSE(isLoaded("QPCI4860"));
    EXPECT_EQ(form.data(), nullptr);
}

// The record is the main window's: it stays while a dialog's sequence uses
// it, and the menus that would do nothing then look so.
TEST_F(MainWindowTest, TheWindowStaysAndItsConnectionMenusAreOffWhileADialogSearches)
{
    MainWindow form;
    form.show();
    form.data()->interfaceType = kx::kUsbConverter;
    const auto enabled = [&](const char *item) { return form.findChild<QAction *>(QLatin1String(item))->isEnabled(); };
    struct Seen {
        bool visible;
        bool connection;
        bool settings;
        // Lets whole vectors of samples be compared in one expectation.
        bool operator==(const Seen &) const = default;
    };
    std::vector<Seen> during;
    // Becomes null by itself when the dialog is deleted, so the poll never touches a dead window.
    QPointer<QWidget> dialog;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // An enabled Button2 is taken as the sign that the search is running; until then the poll
        // leaves the window alone, since a close would succeed.
        if (!dialog || !child<QPushButton>(dialog, "Button2")->isEnabled())
            return;
        // The close has to be refused each time. The menu states are sampled right after it, in
        // the same turn of the event loop.
        form.close();
        during.push_back({form.isVisible(), enabled("Pipojen1"), enabled("Nastaven1")});
    });
    poll.start(1);
    whenModal([&](QWidget *modal) {
        dialog = modal;
        // Each from a timer of its own: a timer does not fire inside its slot.
        QTimer::singleShot(0, modal, [modal] {
            click(modal, "Button1");
            // Queued only after the click has returned, so the dialog is asked to close when the
            // search is over.
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
        });
    });
    // Runs the whole scene: the trigger returns only after the dialog has closed, with the timers
    // above firing inside it.
    form.findChild<QAction *>(QStringLiteral("HledatModuly1"))->trigger();
    poll.stop();
    ASSERT_FALSE(during.empty()) << "the search ran";
    // Each sample must read visible, off, off. Comparing with as many copies as there were samples
    // catches a single odd one, not just the last.
    EXPECT_EQ(during, std::vector<Seen>(during.size(), Seen{true, false, false}));
    EXPECT_TRUE(enabled("Pipojen1"));
    EXPECT_TRUE(enabled("Nastaven1"));
    ASSERT_NE(form.data(), nullptr);
    // The same call that was refused during the search now goes through.
    form.close();
    EXPECT_FALSE(form.isVisible()) << "once nothing runs";
}

// Qt's own buttons and dialogs speak Czech, as the windows do.
TEST(QtTranslations, YesAndNoAreCzech)
{
    QTranslator *translator = loadQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "qtbase_cs.qm not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ano"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Ne"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Uložit jako"));
    // The translator is installed for the whole application, so it is taken out again before the
    // test ends; the last check sees the source text come back.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

} // namespace
