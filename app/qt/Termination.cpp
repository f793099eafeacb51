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

// Closes the topmost modal window, or the main window when none is left;
// until the main window is gone.
void closeStep(QPointer<MainWindow> form, QTimer *timer)
{
    if (!form) {
        timer->stop();
        return;
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close(); // a dialog busy with the module stays; the next step tries again
        return;
    }
    timer->stop();
    form->closeForTermination();
}

} // namespace

void closeOnTermination(MainWindow &form)
{
    int fds[2];
    if (wakeFd >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeFd = fds[1];
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, qApp);
    auto *timer = new QTimer(qApp);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, qApp,
                     [form = QPointer<MainWindow>(&form), timer] { closeStep(form, timer); });
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, timer, fd = fds[0]] {
        char bytes[16];
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        timer->start();
    });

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
