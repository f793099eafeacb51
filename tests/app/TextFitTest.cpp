// Every text a window can show, in the font actually used, fits the width
// its control is given: captions, values, status lines with the longest
// messages of every code table, buttons, list items and edit boxes with
// the longest values they take.
#include "Hlavni.h"
#include "Instance.h"
#include "NastavAdr.h"
#include "OknoDLL.h"
#include "Pripojeni.h"
#include "Qxxx860.h"
#include "SitoveParam.h"
#include "kx4860/ResultTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

namespace {

using namespace app;

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The width a control needs to show `text` whole, and the one it has; for
// a label that wraps, whether the wrapped text fits its height as well.
struct Need {
    int needed;
    int given;
};

Need need(QWidget *control, const QString &text)
{
    const QFontMetrics metrics = control->fontMetrics();
    const int advance = metrics.horizontalAdvance(text);
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
        if (label->wordWrap()) {
            const bool tallEnough = label->heightForWidth(label->width()) <= label->height();
            return {tallEnough ? label->minimumSizeHint().width() : INT_MAX, label->width()};
        }
        return {label->sizeHint().width(), label->width()};
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        return {advance + button->width() - room, button->width()};
    }
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        const int room =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
        return {advance + list->width() - room, list->width()};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
        constexpr int kInnerMargin = 2; // each side, inside QLineEdit
        return {advance + 2 * kInnerMargin + edit->width() - room, edit->width()};
    }
    return {INT_MAX, 0};
}

struct Row {
    const char *control;
    QStringList texts; // empty: the control's own text, or every item of a list
};

QStringList ownTexts(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return {label->text()};
    if (auto *button = qobject_cast<QPushButton *>(control))
        return {button->text()};
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    return {};
}

// Every misfit of a window's table, one line each.
QStringList misfits(QWidget *window, const std::vector<Row> &rows)
{
    QStringList found;
    for (const Row &row : rows) {
        auto *control = window->findChild<QWidget *>(QLatin1String(row.control));
        if (!control) {
            found << QStringLiteral("%1: no %2").arg(window->objectName(), QLatin1String(row.control));
            continue;
        }
        const QStringList texts = row.texts.isEmpty() ? ownTexts(control) : row.texts;
        for (const QString &text : texts) {
            const Need n = need(control, text);
            if (n.needed > n.given)
                found << QStringLiteral("%1/%2: \"%3\" needs %4 px, has %5")
                             .arg(window->objectName(), QLatin1String(row.control), text)
                             .arg(n.needed)
                             .arg(n.given);
        }
    }
    return found;
}

// The message of every code of both tables: the drivers' own and the binding's.
QStringList codeTexts()
{
    QStringList texts;
    for (std::string_view text : kx4860::kResultTexts)
        texts << qt(text);
    texts << qt(kx4860::kUnknownResultText);
    for (int32_t code : {100, 101, 102, 103, 104, 105, 110, 111, 112, 113, 114, 115, 116}) {
        kx::TextCodes codes{};
        kx::DriverErrorText(5, uint32_t(code), codes);
        std::string text;
        kx::CodesToText(codes, text);
        texts << qt(text);
    }
    return texts;
}

QStringList prefixed(const QString &prefix, const QStringList &texts)
{
    QStringList out;
    for (const QString &text : texts)
        out << prefix + text;
    return out;
}

QStringList progressTexts()
{
    QStringList texts;
    for (int percent : {0, 6, 13, 20, 26, 33, 40, 46, 50, 53, 60, 66, 73, 80, 86, 93, 100})
        texts << app::readingProgress(percent) << app::writingProgress(percent);
    return texts;
}

const QString kIdentification = QStringLiteral("KX-4860  v.2.01");

TEST(TextFit, EveryTextOfEveryWindowFitsItsControl)
{
    QStringList found;
    kx::TData record;
    kx::SetDefaults(&record);

    TForm1 main;
    main.setObjectName(QStringLiteral("main"));
    main.show();
    QCoreApplication::processEvents();
    found << misfits(&main, {{"Panel0", {QStringLiteral(" Modul"), QStringLiteral(" Modul  ") + kIdentification}},
                             {"Panel1", {QStringLiteral(" Adresa"), QStringLiteral(" Adresa  255")}},
                             {"Panel2", {QStringLiteral(" Rychlost"), QStringLiteral(" Rychlost  115200Bd")}},
                             {"Panel3", {QString(), u' ' + qt(kx::kRecordAllocationFailed)}}});

    TForm2 connection;
    connection.setData(&record);
    connection.show();
    QCoreApplication::processEvents();
    QStringList connectionStatus = {QStringLiteral("Připojení modulu dosud neinicializováno"),
                                    QStringLiteral("V pořádku"),
                                    QStringLiteral("Probíhá inicializace připojení"),
                                    QStringLiteral("Neplatná IP adresa"),
                                    QStringLiteral("Neplatný UDP port"),
                                    QStringLiteral("Neplatný UDP timeout"),
                                    QStringLiteral("Neznámý typ rozhraní"),
                                    QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ") +
                                        kIdentification};
    connectionStatus << codeTexts() << prefixed(QStringLiteral("Chyba inicializace připojení - "), codeTexts());
    found << misfits(
        &connection,
        {{"Label5", {}},
         {"Label3",
          {QStringLiteral("Číslo portu COMx"), QStringLiteral("Bázová adresa PCI-860"), QStringLiteral("IP adresa")}},
         {"Label6", {QStringLiteral("UDP port")}},
         {"Label7", {QStringLiteral("UDP timeout")}},
         {"Label1", {}},
         {"Label2", {}},
         {"Label4", {}},
         {"ComboBox1", {}},
         {"ComboBox2", {}},
         {"Edit1", {QStringLiteral("255")}},
         {"Edit2", {QStringLiteral("65535"), QStringLiteral("FFFFh"), QStringLiteral("255.255.255.255")}},
         {"Edit3", {QStringLiteral("4294967295")}},
         {"Edit4", {QStringLiteral("4294967295")}},
         {"Panel1", connectionStatus},
         {"Button1", {}},
         {"Button2", {}}});

    const QStringList commonStatus = QStringList{QStringLiteral(" "), QStringLiteral(" Konfigurace přečtena."),
                                                 QStringLiteral(" Konfigurace zapsána."),
                                                 QStringLiteral(" Chyba zápisu dat."), app::notConnectedText()}
                                     << progressTexts() << prefixed(QStringLiteral(" "), codeTexts());
    TForm12 address;
    address.setData(&record);
    address.show();
    QCoreApplication::processEvents();
    found << misfits(&address, {{"Label1", {}},
                                {"Label2", {}},
                                {"Edit1", {QStringLiteral("255")}},
                                {"ComboBox1", {}},
                                {"Button1", {}},
                                {"Button2", {}},
                                {"Button3", {}},
                                {"Button4", {}},
                                {"StatusPanel", QStringList(commonStatus)
                                                    << QStringLiteral(" Adresa modulu musí být v rozsahu 0-255.")
                                                    << QStringLiteral(" Komunikační rychlost musí být v rozsahu "
                                                                      "600Bd-115200Bd.")}});

    TForm5 network;
    network.setData(&record);
    network.show();
    QCoreApplication::processEvents();
    std::vector<Row> networkRows = {
        {"Label1", {}},
        {"Label2", {}},
        {"Label3", {}},
        {"Label4", {}},
        {"Label5", {}},
        {"Button1", {}},
        {"Button2", {}},
        {"Button3", {}},
        {"Button4", {}},
        {"Button5", {}},
        {"Edit13", {QStringLiteral("65535")}},
        {"StatusPanel", QStringList(commonStatus)
                            << QStringLiteral(" Probíhá restart modulu")
                            << QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!")
                            << QStringLiteral(" Modul restartován.")
                            << QStringLiteral(" Hodnoty IP adresy musí být v rozsahu 0-255.")
                            << QStringLiteral(" Hodnoty masky musí být v rozsahu 0-255.")
                            << QStringLiteral(" Hodnoty brany musí být v rozsahu 0-255.")
                            << QStringLiteral(" Hodnota portu musí být v rozsahu 0-65535.")
                            << QStringLiteral(" Hodnota timeoutu musí být v rozsahu 1-255.")}};
    static const char *const boxes[] = {"Edit1", "Edit2", "Edit3",  "Edit4",  "Edit5",  "Edit6", "Edit7",
                                        "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit14"};
    for (const char *box : boxes)
        networkRows.push_back({box, {QStringLiteral("255")}});
    found << misfits(&network, networkRows);

    // QLAN's window after a sixteen-value reply, every value at its longest.
    qlan::TData instance;
    qlan::TForm1 monitor(instance);
    monitor.setObjectName(QStringLiteral("QLAN"));
    monitor.show();
    QCoreApplication::processEvents();
    // The widest byte in this font.
    const QFontMetrics metrics(monitor.font());
    int widest = 0;
    for (int b = 1; b < 256; ++b)
        if (metrics.horizontalAdvance(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper()) >
            metrics.horizontalAdvance(QStringLiteral("%1").arg(widest, 2, 16, QLatin1Char('0')).toUpper()))
            widest = b;
    instance.init = {0xFFFFFFFFu, 65535, 65535};
    instance.init[15] = 256;
    instance.host = "255.255.255.255";
    instance.udpWait = instance.timeStamp = instance.counter = 0xFFFFFFFFu;
    instance.lastRequest.fill(widest);
    instance.lastResponse.fill(widest);
    instance.lastResult = 13;
    instance.lastStatus = uint32_t(widest);
    instance.duration = 65535;
    instance.baud = 115200;
    instance.timeoutSetting = 10000;
    instance.repetitions = 15;
    const auto values = qlan::monitorValues(instance);
    std::vector<Row> monitorRows;
    for (size_t i = 0; i < qlan::kMonitorLayout.size(); ++i) {
        monitorRows.push_back({qlan::kMonitorLayout[i].captionName.data(), {}});
        monitorRows.push_back({qlan::kMonitorLayout[i].valueName.data(), {qt(values[i])}});
    }
    found << misfits(&monitor, monitorRows);

    EXPECT_EQ(found, QStringList()) << "in " << QFontInfo(connection.font()).family().toStdString();
}

} // namespace
