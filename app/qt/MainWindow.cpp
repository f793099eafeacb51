/*
 * Joins the main form's logic to a Qt main window and opens its dialogs. The constructor attaches
 * the window as the form's dialog opener and ask_ as its way to question the user; the destructor
 * detaches both before the members go.
 */
#include "MainWindow.h"

#include "Dialog.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <cstdio>

namespace app {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    const forms::Description &description = form_.description();
    setObjectName(toQt(description.name));
    setWindowTitle(toQt(description.caption));
    setFont(formFont());
    resize(description.width, description.height);
    centerOnScreen(this);
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    statusBar()->setFixedHeight(forms::kStatusBarHeight);
    renderer_ = std::make_unique<QtForm>(form_, this, statusBar(), menuBar());
    form_.attachDialogs(this);
    form_.attachAsk(&ask_);
}

MainWindow::~MainWindow()
{
    form_.attachDialogs(nullptr);
    form_.attachAsk(nullptr);
}

void MainWindow::run(forms::Dialog dialog, kx::TData &data)
{
    // Declared before the window so that it outlives it: the renderer's destructor still calls the
    // form.
    const std::unique_ptr<forms::Form> logic = forms::makeDialog(dialog, data, ask_);
    Dialog window(*logic, this);
    window.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Refused while a sequence runs, here or in a dialog.
    if (form_.closing())
        event->accept();
    else
        event->ignore();
}

QLabel *MainWindow::panel(int index) const
{
    // Control indexes serve as panel numbers, so the panels must come first in the description.
    return static_cast<QLabel *>(renderer_->widget(size_t(index)));
}

void MainWindow::closeForTermination()
{
    // Must precede close(), which asks the form through closeEvent and may lead to a message.
    form_.reportUnattended(stderr);
    close();
}

} // namespace app
