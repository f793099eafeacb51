/*
 * Builds Qt widgets from a form's description and keeps them in step with the form's state. User
 * events go from the widget signals to the form; the form answers through the View methods, most
 * of which end in show() or menuChanged(). Widgets and actions are stored under the same indexes
 * as the controls and menu items they stand for. While show() writes to a widget, applying_ keeps
 * the resulting signals from returning to the form as user input.
 */
#include "QtForm.h"

#include "Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <map>

namespace app {

using forms::Kind;

QFont formFont()
{
    QFont font;
    font.setFamilies({toQt(forms::kFontFace), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels, not points, so the text keeps its proportion to the pixel coordinates of
    // the controls at other screen resolutions.
    font.setPixelSize(forms::kFontPixels);
    return font;
}

void centerOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

DialogButton::DialogButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // Inside a QDialog, Qt makes push buttons auto-default, and Enter in an edit box would press
    // one. QtForm later sets the default flag for the control that asks for it.
    setAutoDefault(false);
    setDefault(false);
}

void DialogButton::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, which is masked out here; with Ctrl, Shift
    // or Alt held the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        // Ends here so that the key does not travel on to the dialog and press its default button
        // as well.
        return;
    }
    QPushButton::keyPressEvent(event);
}

QtForm::QtForm(forms::Form &form, QWidget *window, QStatusBar *bar, QMenuBar *menu)
    : form_(form)
    , window_(window)
{
    const auto &controls = form.description().controls;
    // Sized in advance because widgets_[i] must match controls[i]; the View methods find widgets
    // by control index.
    widgets_.resize(controls.size());
    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (size_t i = 0; i < controls.size(); ++i) {
        const forms::Control &c = controls[i];
        // A copy, because the handlers below capture the name by value and run long after this
        // loop.
        const std::string name(c.name);
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Label: {
            auto *label = new QLabel(window);
            // Set before the geometry: a label described with height 0 takes its height from the
            // size hint of this text.
            label->setText(toQt(form.state(i).text));
            // A label as high as its text, as wide as the room it is given.
            label->setGeometry(c.x, c.y, c.width, c.height > 0 ? c.height : label->sizeHint().height());
            widget = label;
            break;
        }
        case Kind::Edit: {
            auto *edit = new QLineEdit(window);
            edit->setGeometry(c.x, c.y, c.width, c.height);
            QObject::connect(edit, &QLineEdit::textChanged, edit, [this, name](const QString &text) {
                // Text set by show() raises textChanged too; without this test it would come back
                // to the form as typing.
                if (!applying_)
                    guarded([&] { form_.edited(name, text.toStdString()); });
            });
            widget = edit;
            break;
        }
        case Kind::List: {
            auto *list = new QComboBox(window);
            list->setGeometry(c.x, c.y, c.width, c.height);
            QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, name](int index) {
                // Filling or clearing the list also changes its index, so those signals are
                // dropped as well.
                if (!applying_)
                    guarded([&] { form_.selected(name, index); });
            });
            widget = list;
            break;
        }
        case Kind::Button: {
            auto *button = new DialogButton(toQt(c.text), window);
            button->setGeometry(c.x, c.y, c.width, c.height);
            // Enter in a dialog presses it wherever the focus is.
            button->setDefault(c.isDefault);
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, name] { guarded([&] { form_.pressed(name); }); });
            widget = button;
            break;
        }
        case Kind::StatusLine: {
            auto *panel = new QLabel(window);
            panel->setGeometry(c.x, c.y, c.width, c.height);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setLineWidth(2);
            panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // A label does not fill its background by default, and the white set below would not
            // appear.
            panel->setAutoFillBackground(true);
            QPalette white = panel->palette();
            white.setColor(QPalette::Window, Qt::white);
            panel->setPalette(white);
            widget = panel;
            break;
        }
        case Kind::Progress: {
            auto *bar = new QProgressBar(window);
            bar->setGeometry(c.x, c.y, c.width, c.height);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        case Kind::Table: {
            auto *table = new QTreeWidget(window);
            table->setGeometry(c.x, c.y, c.width, c.height);
            table->setRootIsDecorated(false);
            table->setUniformRowHeights(true);
            table->setAllColumnsShowFocus(true);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            QStringList headings;
            for (const forms::Column &column : c.columns)
                headings << toQt(column.caption);
            // Creates the columns, so the widths can be set only after it.
            table->setHeaderLabels(headings);
            for (size_t k = 0; k < c.columns.size(); ++k)
                table->setColumnWidth(int(k), c.columns[k].width);
            table->header()->setStretchLastSection(true);
            QObject::connect(
                table, &QTreeWidget::currentItemChanged, table, [this, name, table](QTreeWidgetItem *item) {
                    // The item is null when the table loses its current row; the form then hears
                    // -1.
                    if (!applying_)
                        guarded([&] { form_.selected(name, item ? table->indexOfTopLevelItem(item) : -1); });
                });
            // The row with the focus is the selected row: a table entered
            // from the keyboard selects its first row, as a click would.
            QObject::connect(qApp, &QApplication::focusChanged, table, [this, i, name, table](QWidget *, QWidget *now) {
                if (now != table || applying_ || table->topLevelItemCount() == 0)
                    return;
                // Going back to a table keeps its current row; only a table without one falls back
                // to the first.
                QTreeWidgetItem *item = table->currentItem() ? table->currentItem() : table->topLevelItem(0);
                const int row = table->indexOfTopLevelItem(item);
                guarded([&] { form_.selected(name, row); });
                // The form may not have taken the row, so its state is read back before the table
                // marks it.
                if (form_.state(i).index == row)
                    table->setCurrentItem(item); // selected, not only outlined
            });
            widget = table;
            break;
        }
        case Kind::Panel: {
            // The first panel makes the bar if the caller gave none; later panels find it in the
            // same variable.
            if (!bar) {
                bar = new QStatusBar(window);
                bar->setGeometry(0, window->height() - forms::kStatusBarHeight, window->width(),
                                 forms::kStatusBarHeight);
            }
            bar->setObjectName(QStringLiteral("StatusBar1"));
            bar->setSizeGripEnabled(false);
            auto *panel = new QLabel(bar);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // The last panel takes the free width of the bar, where the
            // messages fit; the others keep theirs.
            const bool last = i + 1 == controls.size() || controls[i + 1].kind != Kind::Panel;
            if (last)
                panel->setMinimumWidth(c.width);
            else
                panel->setFixedWidth(c.width);
            bar->addWidget(panel, last ? 1 : 0);
            widget = panel;
            break;
        }
        }
        widget->setObjectName(QString::fromUtf8(c.name.data(), qsizetype(c.name.size())));
        widgets_[i] = widget;
        // A negative tab number leaves the control out of the chain set below.
        if (c.tab >= 0)
            tabOrder.emplace_back(c.tab, widget);
        // Needs widgets_[i] filled in, as show() looks the widget up there.
        show(i);
    }
    // setTabOrder links two widgets at a time, so the list must be in order first: tabs 2, 0, 1
    // become the links 0 to 1 and 1 to 2.
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    if (menu)
        addMenu(menu);
    // Comes last, so that the form can call this view only once its widgets and actions exist.
    form_.attach(this);
}

QtForm::~QtForm()
{
    // The form may outlive the renderer and must not call it afterwards. The widgets are left to
    // their parent window.
    form_.attach(nullptr);
}

void QtForm::addMenu(QMenuBar *menu)
{
    const auto &items = form_.description().menu;
    actions_.assign(items.size(), nullptr);
    std::map<int, QMenu *> submenus;
    for (size_t i = 0; i < items.size(); ++i) {
        const forms::MenuItem &item = items[i];
        // An item is a submenu if another item names it as parent, not by a mark of its own.
        const bool hasChildren = std::any_of(items.begin(), items.end(),
                                             [&](const forms::MenuItem &other) { return other.parent == int(i); });
        // A parent must stand before its children in the description: at() throws if its submenu
        // has not been made yet.
        QMenu *parent = item.parent >= 0 ? submenus.at(item.parent) : nullptr;
        const QString caption = toQt(item.caption);
        const QString name = toQt(item.name);
        if (hasChildren) {
            QMenu *submenu = parent ? parent->addMenu(caption) : menu->addMenu(caption);
            submenu->menuAction()->setObjectName(name);
            submenus[int(i)] = submenu;
            actions_[i] = submenu->menuAction();
            menuChanged(i);
            continue;
        }
        QAction *action = parent ? parent->addAction(caption) : menu->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(item.check);
        actions_[i] = action;
        menuChanged(i);
        QObject::connect(action, &QAction::triggered, window_, [this, i, key = std::string(item.name)] {
            guarded([&] { form_.chosen(key); });
            // Runs even after a failed handler, so the check mark Qt has just toggled returns to
            // the form's state.
            menuChanged(i);
        });
    }
}

void QtForm::show(size_t control)
{
    const forms::ControlState &state = form_.state(control);
    QWidget *widget = widgets_[control];
    applying_ = true;
    switch (form_.description().controls[control].kind) {
    case Kind::Label:
    case Kind::StatusLine:
        static_cast<QLabel *>(widget)->setText(toQt(state.text));
        break;
    case Kind::Panel: {
        auto *panel = static_cast<QLabel *>(widget);
        // Once laid out, the panel keeps its size: a new text then repaints
        // the panel alone instead of laying the whole bar out again, which
        // on an X display cost more than the repaint itself.
        if (panel->isVisible() && panel->minimumSize() != panel->maximumSize())
            panel->setFixedSize(panel->size());
        panel->setText(toQt(state.text));
        break;
    }
    case Kind::Edit: {
        auto *edit = static_cast<QLineEdit *>(widget);
        // setText moves the cursor to the end and clears the undo history, so equal text is left
        // alone; the user may be typing in the middle of it.
        if (edit->text() != toQt(state.text))
            edit->setText(toQt(state.text));
        break;
    }
    case Kind::List: {
        auto *list = static_cast<QComboBox *>(widget);
        // The item count alone decides whether the list is filled again; a list of equal length is
        // taken as unchanged.
        if (list->count() != int(state.items.size())) {
            list->clear();
            for (const std::string &item : state.items)
                list->addItem(toQt(item));
        }
        list->setCurrentIndex(state.index);
        break;
    }
    case Kind::Button:
        static_cast<QPushButton *>(widget)->setText(toQt(state.text));
        break;
    case Kind::Progress: {
        auto *bar = static_cast<QProgressBar *>(widget);
        // The maximum goes first because a progress bar ignores a value outside its range: going
        // from 100 to 250 with value 200, the value would be lost in the other order.
        bar->setMaximum(state.maximum);
        bar->setValue(state.value);
        break;
    }
    case Kind::Table:
        showRows(static_cast<QTreeWidget *>(widget), state);
        break;
    }
    widget->setEnabled(state.enabled);
    // Panels are left out, so their visible state has no effect here.
    if (form_.description().controls[control].kind != Kind::Panel)
        widget->setVisible(state.visible);
    applying_ = false;
}

// Rows are mostly added one at a time while a sequence finds them: those
// shown already stay.
void QtForm::showRows(QTreeWidget *table, const forms::ControlState &state)
{
    const auto same = [&](int row) {
        const QTreeWidgetItem *item = table->topLevelItem(row);
        const auto &cells = state.rows[size_t(row)];
        for (size_t k = 0; k < cells.size(); ++k) {
            if (item->text(int(k)) != toQt(cells[k]))
                return false;
        }
        return true;
    };
    const int shown = table->topLevelItemCount();
    // Only the last shown row is compared; those before it are taken as unchanged. With three rows
    // shown and four in the state, an equal third row means one is added. With five shown and two
    // in the state the table is cleared. The count is tested first, which keeps same() within
    // state.rows.
    if (shown > int(state.rows.size()) || (shown > 0 && !same(shown - 1)))
        table->clear();
    // Counted again, because after clear() it starts from zero.
    for (size_t row = size_t(table->topLevelItemCount()); row < state.rows.size(); ++row) {
        QStringList cells;
        for (const std::string &cell : state.rows[row])
            cells << toQt(cell);
        table->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    // Index -1 gives a null item, which leaves the table without a current row.
    QTreeWidgetItem *current = state.index >= 0 ? table->topLevelItem(state.index) : nullptr;
    if (table->currentItem() != current)
        table->setCurrentItem(current);
}

void QtForm::menuChanged(size_t item)
{
    // Without a menu bar actions_ is empty, and the call does nothing.
    QAction *action = item < actions_.size() ? actions_[item] : nullptr;
    if (!action)
        return;
    const forms::MenuState &state = form_.menuState(item);
    action->setEnabled(state.enabled);
    // The mark is the logic's: a click toggles a checkable action itself.
    action->setChecked(state.checked);
}

void QtForm::changed(size_t control)
{
    show(control);
}

void QtForm::paint(size_t control)
{
    // Unlike changed(), which leaves drawing to the event loop, this draws at once, so progress
    // shows while the logic keeps the thread busy.
    show(control);
    widgets_[control]->repaint();
}

void QtForm::holdPainting(bool hold)
{
    // Enabled again, the window is painted whole at the next events.
    window_->setUpdatesEnabled(!hold);
}

void QtForm::pause()
{
    // User events are handled in here, so button presses, Esc or a close request can reach the
    // form before this call returns.
    QCoreApplication::processEvents();
}

void QtForm::close()
{
    // Takes the same way as the close box, so the form is still asked through closing() and can
    // refuse.
    window_->close();
}

void QtForm::focus(size_t control)
{
    widgets_.at(control)->setFocus(Qt::OtherFocusReason);
}

int QtForm::focused() const
{
    // The window's focus widget: the one that has the focus while the
    // window is active, and gets it back when it is again.
    const QWidget *focus = window_->focusWidget();
    for (size_t i = 0; focus && i < widgets_.size(); ++i) {
        // The focus may lie in a child of a control, which counts as the control itself; focus
        // elsewhere, or none, gives -1.
        if (widgets_[i] == focus || widgets_[i]->isAncestorOf(focus))
            return int(i);
    }
    return -1;
}

} // namespace app
