#include "Termination.h"

#include "MainWindow.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
int wakeFd = -1;

// Only async-signal-safe calls here: the event loop does the rest.
void onSignal(int)
{
    const int saved = errno;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int number : kSignals)
        sigaction(number, &fallback, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd, &byte, 1);
    errno = saved;
}

// Stops what runs, closes the topmost modal window, or the main window when
// none is left; until the main window is gone.
void closeStep(QPointer<MainWindow> form, QTimer *timer)
{
    if (!form) {
        timer->stop();
        return;
    }
    // A search or a restore stops at its next step; the steps come during
    // its waits too.
    forms::Form::stopEverySequence();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close(); // a dialog busy with the module stays; the next step tries again
        return;
    }
    form->closeForTermination();
    // The main window's own sequence (a backup) refuses it until it ends.
    if (!form || !form->isVisible())
        timer->stop();
}

} // namespace

void closeOnTermination(MainWindow &form)
{
    // Made once; a later main window (a test's next) takes the place of
    // the last, and the handlers are set again.
    static QPointer<MainWindow> target;
    static QSocketNotifier *notifier = nullptr;
    target = &form;
    if (!notifier) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        wakeFd = fds[1];
        notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, qApp);
        auto *timer = new QTimer(qApp);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, qApp, [timer] { closeStep(target, timer); });
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [timer, fd = fds[0]] {
            char bytes[16];
            while (read(fd, bytes, sizeof bytes) > 0) {
            }
            notifier->setEnabled(false);
            timer->start();
            closeStep(target, timer); // a search stops now, not a step later
        });
    }
    notifier->setEnabled(true);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        sigaction(number, &action, nullptr);
    // A parent may hand them down blocked.
    sigset_t set;
    sigemptyset(&set);
    for (int number : kSignals)
        sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace app
