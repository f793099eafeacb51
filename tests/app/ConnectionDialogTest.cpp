// The connection dialog, driven on the offscreen platform: through QLAN
// against the software module for the PC's LAN, through the stand-in
// libraries for the other interfaces.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "MainWindow.h"
#include "Pripojeni.h"

#include <QComboBox>
#include <QKeyEvent>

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

struct AddressCase {
    const char *text;
    const char *shown;
};

class AddressText : public ConnectionDialog, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressText, BecomesItsLowByte)
{
    choose(3);
    setText(&dialog, "Edit1", QString::fromLatin1(GetParam().text));
    initialise();
    EXPECT_EQ(textOf(&dialog, "Edit1"), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(fakeState("QUSB4860"), nullptr) << "no module at that address: closed again";
    EXPECT_EQ(panel(), QStringLiteral("Chyba spojení s modulem KX-4860"));
    EXPECT_FALSE(data.connected);
}

INSTANTIATE_TEST_SUITE_P(Texts, AddressText,
                         ::testing::Values(AddressCase{"300", "44"}, AddressCase{"-1", "255"},
                                           AddressCase{"abc", "0"}));

struct IsaCase {
    const char *text;
    const char *shown;
    int32_t base;
};

class IsaText : public ConnectionDialog, public ::testing::WithParamInterface<IsaCase> {};

TEST_P(IsaText, ReadsThreeHexadecimalDigits)
{
    choose(1);
    setText(&dialog, "Edit2", QString::fromLatin1(GetParam().text));
    initialise();
    EXPECT_EQ(panel(), kSuccess);
    EXPECT_EQ(textOf(&dialog, "Edit2"), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(data.isaBase, GetParam().base);
    EXPECT_EQ(data.initBlock[0], GetParam().base);
    EXPECT_EQ(fakeState("QPCI860")->initValue, GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(Texts, IsaText,
                         ::testing::Values(IsaCase{"3A0h", "3A0h", 0x3A0}, IsaCase{"300", "300h", 0x300},
                                           IsaCase{"0x300", "300h", 0x300}, IsaCase{"ZZZh", "300h", 0x300},
                                           IsaCase{"02ax", "02Ah", 0x2A}, IsaCase{"-10h", "300h", 0x300}));

TEST_F(ConnectionDialog, ComPortTexts)
{
    const struct {
        const char *text, *shown;
        uint8_t port;
        int32_t element;
    } cases[] = {{"abc", "1", 1, 1}, {"70000", "4464", 112, 4464}, {"3", "3", 3, 3}};
    for (const auto &c : cases) {
        choose(0);
        setText(&dialog, "Edit2", QString::fromLatin1(c.text));
        initialise();
        EXPECT_EQ(panel(), kSuccess) << c.text;
        EXPECT_EQ(textOf(&dialog, "Edit2"), QString::fromLatin1(c.shown));
        EXPECT_EQ(data.comPort, c.port);
        EXPECT_EQ(fakeState("QCOM860")->initValue, c.element);
    }
}

struct UdpCase {
    const char *ip, *port, *timeout;
    const char *message; // null: accepted
};

class UdpFields : public ConnectionDialog, public ::testing::WithParamInterface<UdpCase> {};

TEST_P(UdpFields, AreChecked)
{
    const UdpCase &c = GetParam();
    choose(4);
    setText(&dialog, "Edit2", QString::fromLatin1(c.ip));
    setText(&dialog, "Edit3", QString::fromLatin1(c.port));
    setText(&dialog, "Edit4", QString::fromLatin1(c.timeout));
    initialise();
    if (c.message) {
        EXPECT_EQ(panel(), QString::fromUtf8(c.message));
        EXPECT_EQ(fakeState("QKX4860"), nullptr) << "nothing loaded";
    } else {
        EXPECT_EQ(panel(), kSuccess);
        EXPECT_STREQ(fakeState("QKX4860")->initText, c.ip);
        EXPECT_EQ(fakeState("QKX4860")->initBlock[1], QByteArray(c.port).toInt());
        EXPECT_EQ(fakeState("QKX4860")->initBlock[2], QByteArray(c.timeout).toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(Values, UdpFields,
                         ::testing::Values(UdpCase{"10.0.0.1", "65535", "0", nullptr},
                                           UdpCase{"not an address", "0", "65535", nullptr},
                                           UdpCase{"10.0.0.1", "65536", "100", "Neplatný UDP port"},
                                           UdpCase{"10.0.0.1", "-1", "100", "Neplatný UDP port"},
                                           UdpCase{"10.0.0.1", "x", "100", "Neplatný UDP port"},
                                           UdpCase{"10.0.0.1", "5000", "65536", "Neplatný UDP timeout"},
                                           UdpCase{"10.0.0.1", "5000", "", "Neplatný UDP timeout"},
                                           UdpCase{"", "5000", "100", "Neplatná IP adresa"}));

TEST_F(ConnectionDialog, WhatPassedStaysStoredWhenALaterCheckFails)
{
    choose(5);
    setText(&dialog, "Edit2", QStringLiteral("10.9.9.9"));
    setText(&dialog, "Edit3", QStringLiteral("6000"));
    setText(&dialog, "Edit4", QStringLiteral("-5"));
    initialise();
    EXPECT_EQ(panel(), QStringLiteral("Neplatný UDP timeout"));
    EXPECT_EQ(data.lan.ip, "10.9.9.9");
    EXPECT_EQ(data.lan.port, 6000);
    EXPECT_EQ(data.lan.timeout, 100);
    EXPECT_EQ(data.interfaceType, 5);
}

TEST_F(ConnectionDialog, PressingAgainClosesTheOpenConnectionFirst)
{
    choose(3);
    initialise();
    ASSERT_EQ(panel(), kSuccess);
    ASSERT_TRUE(isLoaded("QUSB4860"));
    choose(5);
    setText(&dialog, "Edit3", QStringLiteral("port"));
    initialise();
    EXPECT_EQ(panel(), QStringLiteral("Neplatný UDP port"));
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(data.driverHandle, 0u);
    EXPECT_FALSE(isLoaded("QUSB4860"));
}

TEST_F(ConnectionDialog, FailuresOfEachStepShowTheirTextAndLeaveItClosed)
{
    {
        HeldFake held("QKX4860");
        held.state()->initResult = 14;
        choose(4);
        initialise();
        EXPECT_EQ(panel(), kFailed + QStringLiteral("Chyba inicializačních parametrů"));
        EXPECT_FALSE(data.connected);
        EXPECT_EQ(held.state()->doneCalls, 0) << "a failed _Init is not closed";
    }
    {
        HeldFake held("QPCI4860");
        held.state()->setConfigResult = 1;
        choose(2);
        initialise();
        EXPECT_EQ(panel(), kFailed + QStringLiteral("Chybná komunikační rychlost"));
        EXPECT_FALSE(data.connected);
        EXPECT_EQ(held.state()->doneCalls, 1);
        EXPECT_EQ(data.driverHandle, 0u);
    }
    {
        HeldFake held("QPCI4860");
        sim::Faults silent;
        silent.drop = true;
        fakeModule("QPCI4860").faults = silent;
        choose(2);
        initialise();
        EXPECT_EQ(panel(), QStringLiteral("Chyba spojení s modulem KX-4860"));
        EXPECT_FALSE(data.connected);
        EXPECT_EQ(held.state()->doneCalls, 1);
        EXPECT_EQ(held.state()->sendCalls, 1) << "stops at the first identification";
    }
    EXPECT_EQ(data.statusText, "Připojení modulu dosud neinicializováno");
    EXPECT_TRUE(data.identification.empty());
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
    QTimer::singleShot(10, [&] {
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
    initialise();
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

// The main window's status bar after the dialog closes.
TEST(ConnectionDialogFromMainWindow, StatusBarShowsTheLastSuccess)
{
    LoopbackModule module;
    MainWindow form;
    kx::TData &data = *form.data();
    data.interfaceType = 5;
    data.lan.ip = "127.0.0.1";
    data.lan.port = module.server.port();
    data.moduleAddress = 1;
    data.baudRate = 19200;

    whenModal([](QWidget *dialog) { dialog->close(); });
    form.form().Pipojen1Click();
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  "));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost  19200Bd"));

    whenModal([](QWidget *dialog) {
        click(dialog, "Button1");
        dialog->close();
    });
    form.form().Pipojen1Click();
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  KX-4860  v.2.01"));
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa  1"));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost  19200Bd"));

    // A later failure, at another address and rate, changes nothing shown.
    whenModal([](QWidget *dialog) {
        setText(dialog, "Edit1", QStringLiteral("9"));
        child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(0);
        click(dialog, "Button1");
        dialog->close();
    });
    form.form().Pipojen1Click();
    EXPECT_FALSE(data.connected);
    EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  KX-4860  v.2.01"));
    EXPECT_EQ(form.panel(1)->text(), QStringLiteral(" Adresa  1"));
    EXPECT_EQ(form.panel(2)->text(), QStringLiteral(" Rychlost  19200Bd"));
    form.close();
}

} // namespace
