/*
 * Keeps exceptions from event handlers out of Qt's own code by reporting them and carrying on.
 * Application::notify runs each delivery through guarded(), which hands a caught exception to
 * reportFault.
 */
#include "Guard.h"

#include "QtForm.h"
#include "Texts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>

namespace app {

void reportFault(const char *what)
{
    std::fprintf(stderr, "W_KX4860: %s\n", what);
    std::fflush(stderr);
    // A fault in the message box itself goes no further than stderr.
    static bool reporting = false;
    // The message box runs its own event loop, so another handler can fail and enter here while it
    // is open.
    if (reporting)
        return;
    reporting = true;
    // guarded() is noexcept, so an exception leaving this function would end the program.
    try {
        QMessageBox::critical(QApplication::activeWindow(), toQt(forms::text::kFaultTitle),
                              toQt(forms::text::internalFault(what)));
    } catch (...) {
    }
    reporting = false;
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QTranslator *loadQtTranslations(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install is of no use, so it goes now rather than
        // with the application.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace app
