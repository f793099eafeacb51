// Every text a window can show, in the font actually used, fits the width
// its control is given: captions, values, status lines with the longest
// messages of every code table, buttons, list items and edit boxes with
// the longest values they take.
#include "../support/QtDialog.h"
#include "HledatModuly.h"
#include "Instance.h"
#include "MainWindow.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "OknoDLL.h"
#include "Pripojeni.h"
#include "SitoveParam.h"
#include "Texts.h"
#include "kx4860/ResultCodes.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace app;

// The length is passed along because a string_view need not end in a null.
QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The width a control needs to show `text` whole, and the one it has; for
// a label that wraps, whether the wrapped text fits its height as well.
struct Need {
    // In pixels. A text fits when needed is no more than given, so INT_MAX here is a misfit at any
    // width.
    int needed;
    int given;
};

// What the style takes for borders is added to the text's advance, so that the result can be
// compared with the control's full width. Each kind of control has its own way of telling that
// part.
Need need(QWidget *control, const QString &text)
{
    const QFontMetrics metrics = control->fontMetrics();
    const int advance = metrics.horizontalAdvance(text);
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // A label's size hints are worked out from the text it holds, so it has to be given this
        // one; it keeps it afterwards.
        label->setText(text);
        if (label->wordWrap()) {
            const bool tallEnough = label->heightForWidth(label->width()) <= label->height();
            // Need has no field for height: wrapped text that is too tall returns INT_MAX and so
            // fails. Otherwise the minimum hint's width is compared, which catches a single word
            // too wide to be broken.
            return {tallEnough ? label->minimumSizeHint().width() : INT_MAX, label->width()};
        }
        return {label->sizeHint().width(), label->width()};
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The room is what the style leaves between the borders. With a width of 75, a room of 67
        // and a text of 70, needed is 70 + 75 - 67 = 78, more than 75: in effect the test is
        // advance > room.
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        return {advance + button->width() - room, button->width()};
    }
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The edit field's rectangle leaves out the drop-down arrow, which the full width
        // includes.
        const int room =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
        return {advance + list->width() - room, list->width()};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom fills in only what all widgets share, so the frame's width is set by hand; left
        // at 0, the style would count the frame as room for text.
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
        constexpr int kInnerMargin = 2; // each side, inside QLineEdit
        return {advance + 2 * kInnerMargin + edit->width() - room, edit->width()};
    }
    // A control of a kind not handled above is a misfit for whatever text it is given, so that it
    // cannot pass unmeasured.
    return {INT_MAX, 0};
}

struct Row {
    const char *control;
    QStringList texts; // empty: the control's own text, or every item of a list
};

// Line edits and tables get an empty list: for them a row without texts checks only that the
// control exists.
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
        // A name the window lacks is itself a finding; passing over it would let a renamed control
        // drop out of the check.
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

// Every text of a table's column, and each heading, against the column's
// width: the text and the item's margins each side.
QStringList cellMisfits(QWidget *window, const forms::Description &description)
{
    QStringList found;
    const auto check = [&](const QTreeWidget *table, int k, const QString &text, const QFontMetrics &metrics) {
        // Qt's item delegates keep the focus frame's margin and one pixel more on each side of a
        // text. With a frame margin of 2, a text 50 wide needs 50 + 2 * 3 = 56.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        const int needed = metrics.horizontalAdvance(text) + 2 * margin;
        if (needed > table->columnWidth(k))
            found << QStringLiteral("%1/%2[%3]: \"%4\" needs %5 px, has %6")
                         .arg(window->objectName(), table->objectName())
                         .arg(k)
                         .arg(text)
                         .arg(needed)
                         .arg(table->columnWidth(k));
    };
    for (const forms::Control &control : description.controls) {
        if (control.kind != forms::Kind::Table)
            continue;
        auto *table = window->findChild<QTreeWidget *>(qt(control.name));
        if (!table) {
            found << QStringLiteral("%1: no %2").arg(window->objectName(), qt(control.name));
            continue;
        }
        // Headings are measured in the header's font and the cells below in the table's own, as
        // the two can differ.
        for (size_t k = 0; k < control.columns.size(); ++k)
            check(table, int(k), qt(control.columns[k].caption), table->header()->fontMetrics());
    }
    for (const forms::text::Cell &cell : forms::text::everyCell(description)) {
        auto *table = window->findChild<QTreeWidget *>(qt(cell.table));
        if (table)
            check(table, int(cell.column), qt(cell.text), table->fontMetrics());
    }
    return found;
}

// Every control of a window of forms/ with its own texts and every text its
// logic can put there.
std::vector<Row> rowsOf(const forms::Description &window)
{
    std::vector<Row> rows;
    for (const forms::Control &control : window.controls) {
        // Row keeps the bare pointer and QLatin1String reads it up to a null, so the description's
        // names have to be null-terminated and outlive the rows.
        Row row{control.name.data(), {}};
        for (const auto &[name, text] : forms::text::everyText(window))
            if (name == control.name)
                row.texts << qt(text);
        // An edit box without listed texts gets no row, as there is nothing to measure. Any other
        // control without them gets an empty list, which makes misfits() take the text it shows.
        if (!row.texts.isEmpty() || control.kind != forms::Kind::Edit)
            rows.push_back(row);
        if (!row.texts.isEmpty() && control.kind != forms::Kind::Edit && !control.text.empty())
            rows.push_back({control.name.data(), {}}); // its design text too
    }
    return rows;
}

TEST(TextFit, EveryTextOfEveryWindowFitsItsControl)
{
    QStringList found;
    kx::TData record;
    kx::SetDefaults(&record);

    MainWindow main;
    // Style, font and layout are settled only once a window is shown and its events have run, so
    // each window goes through both before it is measured.
    main.show();
    QCoreApplication::processEvents();
    found << misfits(&main, rowsOf(forms::kMainWindow));

    QtDialog<forms::TForm2> connection(&record);
    QtDialog<forms::TForm12> address(&record);
    QtDialog<forms::TForm5> network(&record);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&connection, &address, &network}) {
        dialog->show();
        QCoreApplication::processEvents();
    }
    found << misfits(&connection, rowsOf(forms::kConnectionDialog));
    found << misfits(&address, rowsOf(forms::kAddressDialog));
    found << misfits(&network, rowsOf(forms::kNetworkDialog));

    QtDialog<forms::THledatModuly> search(&record);
    // Declared before the dialog that works on it, so that it is destroyed after it.
    forms::TObnovitKonfiguraci restoreLogic(&record, nullptr);
    Dialog restore(restoreLogic);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&search, &restore}) {
        dialog->show();
        QCoreApplication::processEvents();
    }
    found << misfits(&search, rowsOf(forms::kFindModulesDialog)) << cellMisfits(&search, forms::kFindModulesDialog);
    found << misfits(&restore, rowsOf(forms::kRestoreDialog)) << cellMisfits(&restore, forms::kRestoreDialog);

    // QLAN's window after a sixteen-value reply, every value at its longest.
    qlan::TData instance;
    qlan::TForm1 monitor(instance);
    monitor.setObjectName(QStringLiteral("QLAN"));
    monitor.show();
    QCoreApplication::processEvents();
    // The widest byte in this font.
    const QFontMetrics metrics(monitor.font());
    // The search starts from 00 and the strict comparison keeps the first of equals: in a
    // fixed-pitch font no byte is wider, and widest stays 0.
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
    instance.lastResult = kx4860::kNetworkError;
    instance.lastStatus = uint32_t(widest);
    instance.duration = 65535;
    instance.baud = 115200;
    instance.timeoutSetting = 10000;
    instance.repetitions = 15;
    // The texts are made from the record and need() puts them into the labels, so the window need
    // not refresh itself after the changes above. values[i] belongs to entry i of kMonitorLayout.
    const auto values = qlan::monitorValues(instance);
    std::vector<Row> monitorRows;
    for (size_t i = 0; i < qlan::kMonitorLayout.size(); ++i) {
        monitorRows.push_back({qlan::kMonitorLayout[i].captionName.data(), {}});
        monitorRows.push_back({qlan::kMonitorLayout[i].valueName.data(), {qt(values[i])}});
    }
    found << misfits(&monitor, monitorRows);

    // Widths depend on the font, so a failure names the family Qt resolved, which can differ from
    // the one asked for.
    EXPECT_EQ(found, QStringList()) << "in " << QFontInfo(connection.font()).family().toStdString();
}

} // namespace
