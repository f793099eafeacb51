// The tools windows drawn by Qt, through QLAN against software modules on
// three loopback addresses at one port: a search finds exactly the modules
// started, and a restore writes only what differs and ends equal to the
// backup.
#include "../forms/ScriptedAsk.h"
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "BackupFile.h"
#include "FieldValues.h"
#include "HledatModuly.h"
#include "ObnovitKonfiguraci.h"
#include "SitoveParam.h"

#include "../support/Eventually.h"
#include "Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace app;

// Rows are read from top to bottom, so comparing the list checks the order and the number of
// modules as well as the texts.
QStringList column(const QTreeWidget *table, int k)
{
    QStringList texts;
    for (int row = 0; row < table->topLevelItemCount(); ++row)
        texts << table->topLevelItem(row)->text(k);
    return texts;
}

// The member initialisers can take the port from module because the base fixture is built first.
// second and third do not answer until a test calls start(), so a test that does not call it has
// one module only.
class ToolsWindows : public DialogFixture {
protected:
    void SetUp() override
    {
        // The base comes first, so that nothing it puts into the record replaces the values set
        // below.
        DialogFixture::SetUp();
        data.interfaceType = kx::kPcLan;
        data.lan.timeout = 200;
    }
    // The same module twice more, at .2 and .3, on the first one's port.
    sim::Server second{"127.0.0.2", module.server.port()};
    sim::Server third{"127.0.0.3", module.server.port()};
};

TEST_F(ToolsWindows, AHostSearchFindsExactlyTheModulesStartedAndTakesOne)
{
    second.start();
    third.start();
    QtDialog<forms::THledatModuly> dialog(&data);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Hledat moduly"));
    // Index 1 searches a range of hosts for the one module address in Edit1. With the list left as
    // it opens, as in AnAddressSearchAtOneHost, the dialog searches a range of addresses at one
    // host.
    child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(1);
    setText(&dialog, "Edit1", QStringLiteral("1"));
    setText(&dialog, "Edit3", QStringLiteral("127.0.0.1-127.0.0.4"));
    click(&dialog, "Button1");

    const auto *table = child<QTreeWidget>(&dialog, "ListView1");
    EXPECT_EQ(column(table, 1), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(column(table, 2), QStringList(3, QString::number(module.server.port())));
    EXPECT_EQ(column(table, 3), QStringList(3, QStringLiteral("KX-4860 ")));
    const auto *bar = child<QProgressBar>(&dialog, "ProgressBar1");
    // The bar counts the hosts asked, not the modules found: 4 with the silent one.
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(textOf(&dialog, "StatusPanel"), QStringLiteral(" Hledání skončeno. Nalezeno modulů: 3"));
    // Identifying a module takes three requests, so a host identified twice would show 6.
    for (const sim::Server *server : {&module.server, &second, &third})
        EXPECT_EQ(server->requests(), 3u) << "each identified once";

    EXPECT_FALSE(child<QPushButton>(&dialog, "Button3")->isEnabled());
    // Row 1 is 127.0.0.2. Taking a row other than the first shows that the button goes by the
    // selection.
    child<QTreeWidget>(&dialog, "ListView1")->setCurrentItem(table->topLevelItem(1));
    ASSERT_TRUE(child<QPushButton>(&dialog, "Button3")->isEnabled());
    click(&dialog, "Button3");
    EXPECT_EQ(data.lan.ip, "127.0.0.2");
    EXPECT_EQ(data.lan.port, module.server.port());
    EXPECT_EQ(data.moduleAddress, 1);
}

// sendEvent returns only when the event has been handled. The search runs inside the handling of
// Enter, so key() on Hledat comes back after the search has ended or been stopped.
void key(QWidget *to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
}

// The keyboard alone: Enter on Hledat; while the search runs the focus is on
// Zastavit and Esc stops it there; afterwards Hledat has it again, Tab into
// the table selects the one module found, and Enter on Převzít takes it.
TEST_F(ToolsWindows, TheKeyboardAloneSearchesStopsAndTakesAModule)
{
    QtDialog<forms::THledatModuly> dialog(&data);
    dialog.show();
    dialog.activateWindow();
    // setFocus() and focusWidget() depend on the window being active, which may come some time
    // after activateWindow(); without the wait the focus checks could fail by chance.
    ASSERT_TRUE(
        eventually([&] { return QApplication::activeWindow() == &dialog; }, kEventuallyBound, processEventsAwhile));
    child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(1);
    setText(&dialog, "Edit1", QStringLiteral("1"));
    setText(&dialog, "Edit3", QStringLiteral("127.0.0.1-127.0.0.3"));
    auto *hledat = child<QPushButton>(&dialog, "Button1");
    auto *zastavit = child<QPushButton>(&dialog, "Button2");
    auto *table = child<QTreeWidget>(&dialog, "ListView1");
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "to the end");
        QWidget *during = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // An enabled Zastavit is the sign that the search is running. Once during is set,
            // later turns do nothing, so the focus is noted, and Esc sent, once in each search.
            if (during || !zastavit->isEnabled())
                return;
            during = QApplication::focusWidget();
            if (esc)
                key(during, Qt::Key_Escape);
        });
        // The poll has to be running before Enter is sent, since key() does not return until the
        // search is over; its turns come from the events processed during the search.
        poll.start(1);
        hledat->setFocus();
        key(hledat, Qt::Key_Return);
        poll.stop();
        EXPECT_EQ(during, zastavit);
        EXPECT_TRUE(dialog.isVisible()) << "Esc stopped the search, not the window";
        EXPECT_EQ(QApplication::focusWidget(), hledat) << "back on Hledat";
        const int found = table->topLevelItemCount();
        EXPECT_EQ(textOf(&dialog, "StatusPanel").toStdString(),
                  esc ? forms::text::searchStopped(found) : forms::text::searchDone(1));
    }
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_FALSE(child<QPushButton>(&dialog, "Button3")->isEnabled());
    key(hledat, Qt::Key_Tab); // Zastavit is disabled: the table is next
    EXPECT_EQ(QApplication::focusWidget(), table);
    EXPECT_EQ(table->currentItem(), table->topLevelItem(0)) << "the row with the focus is the one selected";
    EXPECT_TRUE(table->topLevelItem(0)->isSelected());
    auto *take = child<QPushButton>(&dialog, "Button3");
    ASSERT_TRUE(take->isEnabled());
    key(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), take);
    data.lan.ip = "127.0.0.9";
    key(take, Qt::Key_Return);
    EXPECT_EQ(data.lan.ip, "127.0.0.1");
    EXPECT_EQ(textOf(&dialog, "StatusPanel").toStdString(), forms::text::kTaken);
}

TEST_F(ToolsWindows, AnAddressSearchAtOneHost)
{
    module.server.setAddress(2);
    QtDialog<forms::THledatModuly> dialog(&data);
    dialog.show();
    // Addresses 0 to 3 make the four searched, and the module answers at 2 alone.
    setText(&dialog, "Edit1", QStringLiteral("0"));
    setText(&dialog, "Edit2", QStringLiteral("3"));
    click(&dialog, "Button1");
    const auto *table = child<QTreeWidget>(&dialog, "ListView1");
    EXPECT_EQ(column(table, 0), QStringList{"2"});
    EXPECT_EQ(column(table, 1), QStringList{"127.0.0.1"});
    EXPECT_EQ(textOf(&dialog, "Label7"), QStringLiteral("Prohledáno 4 z 4, nalezeno 1"));
    EXPECT_EQ(second.requests(), 0u);
}

// The order of the members matters: logic points to ask, and dialog works on logic, so each is
// declared after what it uses and destroyed before it.
class RestoreWindow : public ToolsWindows {
protected:
    ScriptedAsk ask;
    TempFolder folder;
    forms::TObnovitKonfiguraci logic{&data, &ask};
    Dialog dialog{logic};

    // What the module holds now.
    kx::TKonfigurace held() const
    {
        kx::TKonfigurace values;
        for (const uint8_t r : kx::readOrder(kx::allFields()))
            kx::setRegisterByte(values, r, module.server.registerValue(r));
        return values;
    }
    // The backup the dialog opens.
    void writeBackup(const kx::TKonfigurace &values)
    {
        kx::Identification id;
        id.typeName = "KX-4860 ";
        id.version = "2.01";
        // The script's answer when the dialog asks for a file, so writeBackup() has to run before
        // Button1 is clicked.
        ask.file = folder.file("backup.json");
        TempFolder::write(*ask.file, kx::backupFileText(kx::makeBackup(id, values, 0)));
    }
};

TEST_F(RestoreWindow, WritesOnlyWhatDiffersAndEndsEqualToTheBackup)
{
    connect(kx::kPcLan);
    // The backup: what the module holds, the mask and the UDP timeout apart.
    kx::TKonfigurace wanted = held();
    wanted.mask = {255, 0, 0, 0};
    wanted.udpTimeout = 30;
    writeBackup(wanted);

    dialog.show();
    click(&dialog, "Button1");
    const auto *table = child<QTreeWidget>(&dialog, "ListView1");
    EXPECT_EQ(column(table, 0), (QStringList{"Maska podsítě", "UDP timeout"}));
    EXPECT_EQ(column(table, 2), (QStringList{"255.0.0.0", "30"}));
    const uint64_t read = module.server.requests();
    // Three requests identify the module, and each of the 17 registers is then read with one.
    EXPECT_EQ(read, 3u + 17u);

    ask.answers = {true};
    click(&dialog, "Button2");
    // The other two bytes of the mask already match and are not written: three registers, with a
    // write and a read each, make 6.
    EXPECT_EQ(module.server.requests() - read, 2u * 3u) << "two mask registers and the time-out, each read back";
    EXPECT_EQ(textOf(&dialog, "StatusPanel"), QStringLiteral(" Zapsáno: Maska podsítě, UDP timeout."));
    EXPECT_EQ(table->topLevelItemCount(), 0);
    // This goes over the registers of all the fields, so a stray change outside the two restored
    // ones would show as well.
    for (const uint8_t r : kx::readOrder(kx::allFields()))
        EXPECT_EQ(module.server.registerValue(r), kx::registerByte(wanted, r)) << "register " << int(r);
}

// The record between two windows: the network dialog after a restore shows
// the module's values, and a change of the port alone leaves the restored
// time-out in the module.
TEST_F(RestoreWindow, TheNetworkDialogStartsFromWhatTheRestoreWrote)
{
    connect(kx::kPcLan);
    {
        // The block destroys this dialog before the restore begins; the record it worked on stays
        // and is handed to the later windows.
        QtDialog<forms::TForm5> network(&data);
        network.show();
        QCoreApplication::processEvents();
        setText(&network, "Edit14", QStringLiteral("20"));
        click(&network, "Button2"); // Zapsat
        ASSERT_EQ(module.server.registerValue(kx4860::reg::kTimeout), 20);
        click(&network, "Button3"); // Ok
    }
    // Taken after the 20 was written, so the time-out is all that differs from the backup and the
    // status line names it alone.
    kx::TKonfigurace wanted = held();
    wanted.udpTimeout = 10;
    writeBackup(wanted);
    dialog.show();
    click(&dialog, "Button1");
    ask.answers = {true};
    click(&dialog, "Button2");
    ASSERT_EQ(textOf(&dialog, "StatusPanel"), QStringLiteral(" Zapsáno: UDP timeout."));
    ASSERT_EQ(module.server.registerValue(kx4860::reg::kTimeout), 10);

    QtDialog<forms::TForm5> again(&data);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(&again, "Edit14"), QStringLiteral("10"));
    setText(&again, "Edit13", QStringLiteral("6001"));
    click(&again, "Button2");
    EXPECT_EQ(textOf(&again, "StatusPanel"), QStringLiteral(" Konfigurace zapsána."));
    EXPECT_EQ(module.server.registerValue(kx4860::reg::kTimeout), 10) << "not the stale 20";
    // 6001 is 0x1771: the low register holds 0x71 = 113 and the high one 0x17 = 23, and 23 * 256 +
    // 113 = 6001.
    EXPECT_EQ(module.server.registerValue(kx4860::reg::kPortLow), 6001 & 0xFF);
    EXPECT_EQ(module.server.registerValue(kx4860::reg::kPortHigh), 6001 >> 8);
}

} // namespace
