#include "MainWindow.h"
#include "Termination.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Desktops match the window to the installed desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("kx4860"));
    app::MainWindow form;
    app::closeOnTermination(form);
    form.show();
    return app.exec();
}
