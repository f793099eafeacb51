// The Qt renderer of a window of forms/: builds its controls from the
// description as Qt widgets, each with the control's name as its object
// name, forwards the user's events to the logic and shows its state. It
// holds no text, check or behaviour of its own.
#pragma once

#include "Form.h"

#include <QFont>
#include <QPushButton>
#include <QString>
#include <vector>

class QStatusBar;
class QMenuBar;
class QTreeWidget;
class QAction;

namespace app {

// Texts of the logic are UTF-8; the widgets show QString.
inline QString toQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "MS Sans Serif" of height -11, else a face of the same metrics
// (Liberation Sans, Arial), else the system's sans serif.
QFont formFont();
void centerOnScreen(QWidget *window);

// A dialog button: Enter presses it when it has the focus, as Space does.
// It never becomes a default button, so Enter in an edit box presses nothing.
class DialogButton : public QPushButton {
public:
    DialogButton(const QString &text, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class QtForm : public forms::View {
public:
    // Builds the controls in `window`: status bar panels into `bar` (made
    // when null and the window has panels), menu items into `menu`.
    QtForm(forms::Form &form, QWidget *window, QStatusBar *bar = nullptr, QMenuBar *menu = nullptr);
    ~QtForm() override;

    forms::Form &form() const { return form_; }
    QWidget *widget(size_t control) const { return widgets_.at(control); }

    void changed(size_t control) override;
    void paint(size_t control) override;
    void holdPainting(bool hold) override;
    void pause() override;
    void close() override;
    void menuChanged(size_t item) override;
    void focus(size_t control) override;
    int focused() const override;
    // The menu item's action; a submenu's title has its menu's.
    QAction *action(size_t item) const { return actions_.at(item); }

private:
    void show(size_t control);
    void showRows(QTreeWidget *table, const forms::ControlState &state);
    void addMenu(QMenuBar *menu);

    forms::Form &form_;
    QWidget *window_;
    std::vector<QWidget *> widgets_;
    std::vector<QAction *> actions_;
    bool applying_ = false; // the logic's state is being shown: no events back
};

} // namespace app
