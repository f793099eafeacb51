/*
 * Answers the form logic's questions with modal Qt dialogs. Texts go from UTF-8 to QString and
 * chosen paths come back as UTF-8, with no value for a cancelled choice.
 */
#include "QtAsk.h"

#include "QtForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace app {

namespace {

std::optional<std::string> chosen(const QString &path)
{
    // Qt returns an empty path when the user cancels.
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

// The window that asks: the active one, a dialog over the main window.
QWidget *QtAsk::owner() const
{
    QWidget *active = QApplication::activeWindow();
    // No window is active while another program has the focus; the main parent then serves as
    // owner.
    return active ? active : parent_;
}

std::optional<std::string> QtAsk::fileToSave(std::string_view title, const forms::FileKind &kind,
                                             std::string_view suggested)
{
    return chosen(QFileDialog::getSaveFileName(owner(), toQt(title), toQt(suggested), toQt(kind.caption)));
}

std::optional<std::string> QtAsk::fileToOpen(std::string_view title, const forms::FileKind &kind)
{
    return chosen(QFileDialog::getOpenFileName(owner(), toQt(title), QString(), toQt(kind.caption)));
}

bool QtAsk::yesNo(std::string_view title, std::string_view question)
{
    // No is the preset button, and a result other than Yes counts as no, so Enter pressed in haste
    // does not confirm.
    return QMessageBox::question(owner(), toQt(title), toQt(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtAsk::tell(std::string_view title, std::string_view message, bool warning)
{
    if (warning)
        QMessageBox::warning(owner(), toQt(title), toQt(message));
    else
        QMessageBox::information(owner(), toQt(title), toQt(message));
}

} // namespace app
