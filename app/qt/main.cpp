#include "Guard.h"
#include "MainWindow.h"
#include "Termination.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::Application app(argc, argv);
    app::loadQtTranslations(app);
    // Desktops match the window to the installed desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("kx4860"));
    app::MainWindow form;
    app::closeOnTermination(form);
    form.show();
    return app.exec();
}
