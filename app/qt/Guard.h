// The one catch where events enter from Qt: a fault of the program itself
// (an exception out of the form layer, such as a control name a window
// lacks) must not pass through Qt's code, which is not written for it. It
// is reported, on standard error and in a message box, and the program
// goes on with the next event.
#pragma once

#include <QApplication>
#include <exception>

class QTranslator;

namespace app {

void reportFault(const char *what);

// Runs what a slot or an event handler does, the fault caught.
template <typename Function> bool guarded(Function &&function) noexcept
{
    try {
        function();
        return true;
    } catch (const std::exception &error) {
        reportFault(error.what());
    } catch (...) {
        reportFault("?");
    }
    return false;
}

// The program's application: every event it dispatches is guarded.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Qt's own dialogs and buttons (Yes, No, the file dialogs) in Czech, as the
// program's windows are: Qt's translations, where they are installed. The
// translator installed, owned by the application; null when there is none.
QTranslator *loadQtTranslations(QCoreApplication &application);

} // namespace app
