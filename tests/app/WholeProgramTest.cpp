// The whole program against the software module through the real QLAN:
// start, connect, write and read the network parameters, close, start again.
#include "../support/Cp1250Bytes.h"
#include "../support/LoopbackModule.h"
#include "../support/SettingsFile.h"
#include "../support/Windows.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

const QStringList kNewParameters = {"10", "1", "2", "3", "255", "255", "0", "0", "10", "1", "2", "254", "6000", "30"};

void fillBoxes(QWidget *dialog, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        setText(dialog, QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData(), texts[i]);
}

// The count of 14 is the length of kNewParameters; with another count the comparison of the two
// lists would fail on size alone.
QStringList boxes(QWidget *dialog)
{
    QStringList texts;
    for (int i = 1; i <= 14; ++i)
        texts << textOf(dialog, QStringLiteral("Edit%1").arg(i).toLatin1().constData());
    return texts;
}

// Opens the connection dialog, initialises, and gives back its status line.
QString connectThroughTheDialog(MainWindow &form)
{
    QString status;
    // Registered before Pipojen1Click, which opens the dialog. The handler closes the dialog
    // itself, since the modal call would otherwise not return, and fills status through the
    // captured reference.
    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        status = textOf(dialog, "Panel1");
        dialog->close();
    });
    form.form().Pipojen1Click();
    return status;
}

const QString kConnected = QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KX-4860  v.2.01");

TEST(WholeProgram, SettingsBringTheConnectionBackButNotTheModuleConfiguration)
{
    // Comes before the settings text because the port written there is taken from the running
    // server.
    LoopbackModule module;
    SettingsFile file;
    file.write(cp(QStringLiteral("[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n"
                                 "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=%1\r\nUDP timeout=200\r\n")
                      .arg(module.server.port())
                      .toStdString()));
    {
        // The inner block destroys this window before the second one is built, so no state in
        // memory is carried over.
        MainWindow form;
        form.show();
        EXPECT_EQ(connectThroughTheDialog(form), kConnected);
        EXPECT_EQ(form.panel(0)->text(), QStringLiteral(" Modul  KX-4860  v.2.01"));

        QString written, read;
        QStringList shown;
        whenModal([&](QWidget *dialog) {
            fillBoxes(dialog, kNewParameters);
            click(dialog, "Button2");
            written = textOf(dialog, "StatusPanel");
            // Overwrites every box with 1 between writing and reading, so the values in shown must
            // have come back from the module and not from what was typed.
            fillBoxes(dialog, QStringList(14, QStringLiteral("1")));
            click(dialog, "Button1");
            read = textOf(dialog, "StatusPanel");
            shown = boxes(dialog);
            click(dialog, "Button3");
        });
        form.form().NastavAIN1Click();
        EXPECT_EQ(written, QStringLiteral(" Konfigurace zapsána."));
        EXPECT_EQ(read, QStringLiteral(" Konfigurace přečtena."));
        EXPECT_EQ(shown, kNewParameters);
        // An exact total of 48, so a repeated or an extra request fails the test as well as a
        // missing one.
        EXPECT_EQ(module.server.requests(), 3u + 30u + 15u);
        // Registers 0 to 11 match the first twelve boxes, so register 11 holds the twelfth text,
        // 254.
        EXPECT_EQ(module.server.registerValue(11), 254);
        EXPECT_EQ(form.data()->module.udpPort, 6000) << "kept by Ok for this run";
        form.close();
    }
    {
        MainWindow form;
        const kx::TData &data = *form.data();
        EXPECT_EQ(data.interfaceType, 5);
        EXPECT_EQ(data.lan.ip, "127.0.0.1");
        EXPECT_EQ(data.lan.port, module.server.port());
        EXPECT_EQ(data.lan.timeout, 200);
        EXPECT_EQ(data.moduleAddress, 1);
        // Loading the file does not connect; that takes the dialog again, as below.
        EXPECT_FALSE(data.connected);
        // Compared with a default-built configuration: the 6000 accepted in the first run must be
        // gone.
        EXPECT_EQ(data.module, kx::TKonfigurace{}) << "the module configuration is not in the file";

        EXPECT_EQ(connectThroughTheDialog(form), kConnected) << "the file brought the connection back";
        form.close();
    }
}

} // namespace
