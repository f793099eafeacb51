#include "MainWindow.h"

#include "Dialog.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "SitoveParam.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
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
    std::unique_ptr<forms::Form> logic;
    switch (dialog) {
    case forms::Dialog::Connection:
        logic = std::make_unique<forms::TForm2>(&data);
        break;
    case forms::Dialog::AddressAndBaud:
        logic = std::make_unique<forms::TForm12>(&data);
        break;
    case forms::Dialog::Network:
        logic = std::make_unique<forms::TForm5>(&data);
        break;
    case forms::Dialog::FindModules:
        logic = std::make_unique<forms::THledatModuly>(&data);
        break;
    case forms::Dialog::Restore:
        logic = std::make_unique<forms::TObnovitKonfiguraci>(&data, &ask_);
        break;
    }
    Dialog window(*logic, this);
    window.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Refused while a sequence runs, here or in a dialog.
    if (!form_.closing()) {
        event->ignore();
        return;
    }
    // The close goes on; the user learns that the settings are not kept.
    if (const auto &error = form_.saveError()) {
        if (terminating_)
            std::fprintf(stderr, "W_KX4860: %s\n", error->c_str());
        else
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(*error));
    }
    if (const auto &notice = form_.saveNotice()) {
        if (terminating_)
            std::fprintf(stderr, "W_KX4860: %s\n", notice->c_str());
        else
            QMessageBox::information(this, windowTitle(), QString::fromStdString(*notice));
    }
    event->accept();
}

QLabel *MainWindow::panel(int index) const
{
    return static_cast<QLabel *>(renderer_->widget(size_t(index)));
}

void MainWindow::closeForTermination()
{
    terminating_ = true;
    close();
}

} // namespace app
