#pragma once

#include <QElapsedTimer>
#include <thread>

// Waits, with a bound of five seconds, until the condition holds.
template <typename Condition> bool eventually(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        std::this_thread::yield();
    }
    return true;
}
