/*
 * Puts a forms::Form into a fixed-size Qt dialog and passes opening, closing and Esc to it. The
 * form decides: done() ends the dialog only when closing() agrees, and Esc reaches QDialog only
 * when escape() returns true.
 */
#include "Dialog.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace app {

Dialog::Dialog(forms::Form &form, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    const forms::Description &description = form.description();
    setObjectName(toQt(description.name));
    setWindowTitle(toQt(description.caption));
    setFont(formFont());
    setFixedSize(description.width, description.height);
    centerOnScreen(this);
    // Comes after the font and size are set, since QtForm measures labels and places a status bar
    // by them.
    renderer_ = std::make_unique<QtForm>(form, this);
}

Dialog::~Dialog() = default;

void Dialog::done(int result)
{
    if (form().closing())
        QDialog::done(result);
}

void Dialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        form().opened();
    QDialog::showEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    // Esc stops a running sequence; otherwise it closes, as QDialog has it.
    if (event->matches(QKeySequence::Cancel) && !form().escape()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace app
