// The connection dialog, driven on the offscreen platform: through QLAN
// against the software module for the PC's LAN, through the stand-in
// libraries for the other interfaces.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "MainWindow.h"
#include "Pripojeni.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTreeWidget>

namespace {

using namespace app;

const QString kFailed = QStringLiteral("Chyba inicializace připojení - ");
const QString kSuccess = QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KX-4860  v.2.01");

class ConnectionDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        dialog.show();
    }
    void choose(int type) { child<QComboBox>(&dialog, "ComboBox2")->setCurrentIndex(type); }
    QString panel() const { return textOf(&dialog, "Panel1"); }
    void initialise() { click(&dialog, "Button1"); }

    QtDialog<forms::TForm2> dialog{&data};
};

TEST_F(ConnectionDialog, ShowsTheRecord)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Připojení modulu"));
    EXPECT_EQ(dialog.size(), QSize(592, 373));
    EXPECT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("1"));
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboBox1")->currentText(), QStringLiteral("9600 Bd"));
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboBox2")->currentText(), QStringLiteral("Standardní COMx"));
    EXPECT_EQ(textOf(&dialog, "Label3"), QStringLiteral("Číslo portu COMx"));
    EXPECT_EQ(textOf(&dialog, "Edit2"), QStringLiteral("1"));
    EXPECT_FALSE(child(&dialog, "Edit3")->isVisible());
    EXPECT_EQ(panel(), QStringLiteral("Připojení modulu dosud neinicializováno"));
    EXPECT_EQ(child(&dialog, "Panel1")->geometry(), QRect(32, 248, 521, 22));
}

TEST_F(ConnectionDialog, ParameterFieldsFollowTheInterface)
{
    data.isaBase = 0x2A;
    data.converter.ip = "10.0.0.9";
    data.converter.port = -1;
    choose(1);
    EXPECT_EQ(textOf(&dialog, "Label3"), QStringLiteral("Bázová adresa PCI-860"));
    EXPECT_EQ(textOf(&dialog, "Edit2"), QStringLiteral("02Ah"));
    for (int type : {2, 3}) {
        choose(type);
        EXPECT_FALSE(child(&dialog, "Edit2")->isVisible());
        EXPECT_FALSE(child(&dialog, "Label3")->isVisible());
    }
    choose(4);
    EXPECT_EQ(textOf(&dialog, "Edit2"), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(textOf(&dialog, "Edit3"), QStringLiteral("4294967295")) << "shown unsigned";
    EXPECT_EQ(textOf(&dialog, "Label7"), QStringLiteral("UDP timeout"));
    EXPECT_EQ(textOf(&dialog, "Edit4"), QStringLiteral("100"));
    // Typed values that no initialisation used are lost when switching away.
    choose(5);
    setText(&dialog, "Edit2", QStringLiteral("1.2.3.4"));
    choose(0);
    choose(5);
    EXPECT_EQ(textOf(&dialog, "Edit2"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(data.lan.ip, "127.0.0.1");
}

TEST_F(ConnectionDialog, LanThroughQlanIdentifiesTheModule)
{
    choose(5);
    child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(6);
    initialise();
    EXPECT_EQ(panel(), kSuccess);
    EXPECT_TRUE(data.connected);
    EXPECT_NE(data.driverHandle, 0u);
    EXPECT_EQ(data.identification, "KX-4860  v.2.01");
    EXPECT_EQ(data.baudRate, 38400u);
    EXPECT_EQ(data.statusText, "V pořádku");
    EXPECT_EQ(module.server.requests(), 3u);
    // What the bound QLAN took from the dialog.
    void *qlan = dlopen(fakePath("QLAN").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(qlan, nullptr);
    auto getConfig = reinterpret_cast<KxGetConfigFn>(dlsym(qlan, "QLAN_GetConfig"));
    dlclose(qlan);
    int32_t baud = 0, timeout = 0, repetitions = 0;
    ASSERT_EQ(getConfig(data.driverHandle, &baud, &timeout, &repetitions), 0);
    EXPECT_EQ(baud, 38400);
    EXPECT_EQ(timeout, 5);
    EXPECT_EQ(repetitions, 2);
}

TEST_F(ConnectionDialog, QlanRefusingTheHostShowsItsText)
{
    choose(5);
    setText(&dialog, "Edit2", QStringLiteral("0.0.0.0"));
    initialise();
    EXPECT_EQ(panel(), QStringLiteral("Chyba přístupu na síť"));
    EXPECT_FALSE(data.connected);
}

TEST_F(ConnectionDialog, ASecondPressDuringTheSequenceStartsNothing)
{
    sim::Faults slow;
    slow.delayMs = 30;
    module.server.setFaults(slow);
    choose(5);
    const char *const inputs[] = {"ComboBox2", "Edit2", "Edit3", "Edit4", "Edit1", "ComboBox1", "Button1", "Button2"};
    QStringList enabledDuring;
    bool stayedOpen = false;
    bool tried = false;
    // Once the sequence runs (QLAN processes the window's events while it
    // waits for the module's late reply), the user tries once.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (tried || !dialog.form().busy())
            return;
        tried = true;
        for (const char *name : inputs)
            if (child(&dialog, name)->isEnabled())
                enabledDuring << QString::fromLatin1(name);
        // A user's attempts: another interface, another press, closing.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(child(&dialog, "ComboBox2"), &down);
        child<QPushButton>(&dialog, "Button1")->click();
        dialog.close();
        dialog.reject();
        stayedOpen = dialog.isVisible();
    });
    watch.start(1);
    initialise();
    watch.stop();
    ASSERT_TRUE(tried) << "the sequence was seen running";
    EXPECT_EQ(enabledDuring, QStringList());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboBox2")->currentIndex(), 5);
    EXPECT_EQ(panel(), kSuccess);
    EXPECT_EQ(module.server.requests(), 3u);
    for (const char *name : inputs)
        EXPECT_TRUE(child(&dialog, name)->isEnabled()) << name << " given back at the end";
    EXPECT_TRUE(child(&dialog, "Edit3")->isVisible());

    // Fields the interface type hides stay hidden, and come back usable.
    module.server.setFaults({});
    choose(3);
    initialise();
    EXPECT_EQ(panel(), kSuccess);
    EXPECT_FALSE(child(&dialog, "Edit2")->isVisible());
    choose(5);
    EXPECT_TRUE(child(&dialog, "Edit2")->isVisible());
    EXPECT_TRUE(child(&dialog, "Edit2")->isEnabled());
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ConnectionDialog, CancelClosesAndChangesNothing)
{
    const kx::TKonfigurace before = data.module;
    click(&dialog, "Button2");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.module, before);
}

// The main window's record pointed at the software module, at address 1.
kx::TData &pointedAt(MainWindow &form, const LoopbackModule &module)
{
    kx::TData &data = *form.data();
    data.interfaceType = 5;
    data.lan.ip = "127.0.0.1";
    data.lan.port = module.server.port();
    data.moduleAddress = 1;
    return data;
}

// The main window's status bar: the connection that is open, none after a
// failure.
TEST(ConnectionDialogFromMainWindow, StatusBarShowsTheOpenConnection)
{
    LoopbackModule module;
    MainWindow form;
    kx::TData &data = pointedAt(form, module);
    data.baudRate = 19200;

    whenModal([](QWidget *dialog) { dialog->close(); });
    form.form().Pipojen1Click();
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul"));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost"));

    whenModal([](QWidget *dialog) {
        click(dialog, "Button1");
        dialog->close();
    });
    form.form().Pipojen1Click();
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  KX-4860  v.2.01"));
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa  1"));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost  19200Bd"));

    // A later failure, at another address and rate, ends the connection:
    // the old module is shown no more, already while the dialog is open.
    QString duringDialog;
    whenModal([&](QWidget *dialog) {
        setText(dialog, "Edit1", QStringLiteral("9"));
        child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(0);
        click(dialog, "Button1");
        duringDialog = form.panel(1)->text();
        dialog->close();
    });
    form.form().Pipojen1Click();
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(duringDialog, QStringLiteral(" Adresa"));
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul"));
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa"));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost"));
    form.close();
}

// "Převzít do připojení" of another address at the host the connection
// talks to: the connection goes on, and the status bar names the module
// taken.
TEST(ConnectionDialogFromMainWindow, AModuleTakenAtTheSameHostIsShown)
{
    LoopbackModule module;
    MainWindow form;
    kx::TData &data = pointedAt(form, module);
    whenModal([](QWidget *dialog) {
        click(dialog, "Button1");
        dialog->close();
    });
    form.form().Pipojen1Click();
    ASSERT_TRUE(data.connected);
    ASSERT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa  1"));

    module.server.setAddress(3); // the module answers at 3 from now on
    whenModal([&](QWidget *dialog) {
        setText(dialog, "Edit1", QStringLiteral("2"));
        setText(dialog, "Edit2", QStringLiteral("4"));
        click(dialog, "Button1");
        auto *table = child<QTreeWidget>(dialog, "ListView1");
        ASSERT_EQ(table->topLevelItemCount(), 1);
        // The one row may be the table's current item already, unchosen.
        table->setCurrentItem(nullptr);
        table->setCurrentItem(table->topLevelItem(0));
        ASSERT_TRUE(child<QPushButton>(dialog, "Button3")->isEnabled());
        click(dialog, "Button3");
        dialog->close();
    });
    form.form().HledatModuly1Click();
    EXPECT_TRUE(data.connected) << "the same host and port";
    EXPECT_EQ(data.moduleAddress, 3);
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  KX-4860  v.2.01"));
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa  3"));
    form.close();
}

} // namespace
