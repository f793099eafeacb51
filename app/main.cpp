/*
 * Creates the QApplication before the first widget, then runs the event loop.
 */
#include "Hlavni.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app::TForm1 form;
    form.show();
    return app.exec();
}
