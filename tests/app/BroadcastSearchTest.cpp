// "Hledat moduly" drawn by Qt, its broadcast search against the namespace
// plant (tests/support/netns-plant.sh): the kind chosen in the list, the
// rows as the modules answer, one taken into the connection record. A
// picture of the window after the search is left beside the test.
// Skipped anywhere but inside the plant: a broadcast never leaves it.
#include "../support/QtDialog.h"
#include "../support/Windows.h"
#include "HledatModuly.h"
#include "Qxxx860.h"
#include "Texts.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

QStringList row(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int k = 0; k < item->columnCount(); ++k)
        texts << item->text(k);
    return texts;
}

// A click of the mouse on the row, as a user chooses it.
void clickRow(QTreeWidget *table, QTreeWidgetItem *item)
{
    const QPoint at = table->visualItemRect(item).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &event);
    }
    QCoreApplication::processEvents();
}

TEST(BroadcastSearchWindow, FindsThePlantsModulesAndTakesOne)
{
    if (!std::getenv("KX_PLANT"))
        GTEST_SKIP() << "only inside tests/support/netns-plant.sh";
    kx::TData data;
    kx::SetDefaults(&data);
    data.interfaceType = kx::kPcLan;
    data.lan.ip = "127.0.0.1";
    data.lan.port = 5000;
    data.lan.timeout = 1000; // generous: the finds are asserted, not the time
    data.moduleAddress = 1;
    QtDialog<forms::THledatModuly> dialog(&data);
    dialog.show();
    QCoreApplication::processEvents();

    auto *kinds = child<QComboBox>(&dialog, "ComboBox1");
    ASSERT_EQ(kinds->count(), 3);
    EXPECT_EQ(kinds->itemText(2), QStringLiteral("Celá síť (všesměrově)"));
    kinds->setCurrentIndex(2);
    EXPECT_FALSE(child(&dialog, "Edit3")->isVisible());
    setText(&dialog, "Edit1", QStringLiteral("0"));
    setText(&dialog, "Edit2", QStringLiteral("15"));
    // Zastavit is the only input while the search runs.
    bool inputsDuring = false;
    bool zastavitDuring = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        zastavitDuring = zastavitDuring || child<QPushButton>(&dialog, "Button2")->isEnabled();
        inputsDuring = inputsDuring || child<QPushButton>(&dialog, "Button1")->isEnabled() || kinds->isEnabled() ||
                       child(&dialog, "Edit1")->isEnabled();
    });
    poll.start(1);
    click(&dialog, "Button1"); // returns when the search has ended
    poll.stop();
    EXPECT_TRUE(zastavitDuring);
    EXPECT_FALSE(inputsDuring);

    auto *table = child<QTreeWidget>(&dialog, "ListView1");
    std::vector<QStringList> rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        rows.push_back(row(table->topLevelItem(i)));
    std::sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) { return a[1] < b[1]; });
    const QString type = QStringLiteral("KX-4860 ");
    const QString version = QStringLiteral("2.01");
    EXPECT_EQ(rows, (std::vector<QStringList>{{"1", "10.1.0.10", "5000", type, version, ""},
                                              {"7", "10.2.0.20", "5000", type, version, ""},
                                              {"1", "10.3.0.30", "5000", type, version, "mimo síť"}}));
    EXPECT_EQ(table->headerItem()->text(5), QStringLiteral("Dosah"));
    EXPECT_EQ(child<QProgressBar>(&dialog, "ProgressBar1")->value(), 16);
    EXPECT_EQ(textOf(&dialog, "StatusPanel"), QStringLiteral(" Hledání skončeno. Nalezeno modulů: 3"));

    // The foreign module chosen, as the picture shows it.
    QTreeWidgetItem *foreign = table->findItems(QStringLiteral("10.3.0.30"), Qt::MatchExactly, 1).value(0);
    ASSERT_NE(foreign, nullptr);
    clickRow(table, foreign);
    const QString picture = QDir::current().filePath(QStringLiteral("broadcast-search.png"));
    EXPECT_TRUE(dialog.grab().save(picture)) << picture.toStdString();

    ASSERT_TRUE(child<QPushButton>(&dialog, "Button3")->isEnabled());
    click(&dialog, "Button3");
    EXPECT_EQ(data.lan.ip, "10.3.0.30");
    EXPECT_EQ(data.lan.port, 5000);
    EXPECT_EQ(data.moduleAddress, 1);
    EXPECT_EQ(textOf(&dialog, "StatusPanel"), QStringLiteral(" Modul převzat do nastavení připojení."));
}

} // namespace
