/*
 * Lets waits end early once a signal or a failed standard output asks the run to stop. Every wait
 * sleeps on one condition variable and tests stopping(), and whoever changes the answer calls
 * wakeAll() afterwards.
 */
#include "Interrupt.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace cli::interrupt {

namespace {

std::mutex mutex;
std::condition_variable changed;
std::atomic<bool> outputBroken{false};
std::atomic<bool> leftRunning{false};

// Must not be called with `mutex` held, since it locks it.
void wakeAll()
{
    {
        // Taken so that a waiter between its check and its wait still
        // hears the news.
        std::lock_guard lock(mutex);
    }
    changed.notify_all();
}

} // namespace

void detail::wake()
{
    wakeAll();
}

void outputFailed()
{
    outputBroken = true;
    wakeAll();
}

bool stopping()
{
    return requested() != 0 || outputBroken.load();
}

std::string stopName()
{
    // A signal is named first when both causes apply.
    return requested() != 0 ? requestName() : "a failed write to standard output";
}

void pauseFor(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return;
    std::unique_lock lock(mutex);
    changed.wait_for(lock, duration, [] { return stopping(); });
}

// `work` must not throw: an exception leaving the thread ends the program.
bool await(std::function<void()> work)
{
    // Shared with the thread, which may outlive this call.
    const auto done = std::make_shared<bool>(false);
    std::thread thread([done, work = std::move(work)] {
        work();
        {
            std::lock_guard lock(mutex);
            *done = true;
        }
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return *done || stopping(); });
    // Work that has ended counts as done even if a stop came too.
    if (*done) {
        lock.unlock();
        thread.join();
        return true;
    }
    leftRunning = true;
    thread.detach();
    return false;
}

bool leftWorkRunning()
{
    return leftRunning.load();
}

} // namespace cli::interrupt
