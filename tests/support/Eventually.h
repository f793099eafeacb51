// Bounded waits: a condition checked until it holds or its bound has passed.
// The standard library only, so that every test uses it, Qt's, the tool's
// and the Windows ones alike.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds kEventuallyBound{5000};

// Runs `wait` between the checks: a test whose condition needs something
// kept going while it waits (Qt's events, a window's messages, a child's
// output read) passes a wait that does that for about a millisecond.
template <typename Condition, typename Wait>
bool eventually(Condition condition, std::chrono::milliseconds bound, Wait wait)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        wait();
    }
    return true;
}

// Sleeps a millisecond between the checks.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds bound = kEventuallyBound)
{
    return eventually(condition, bound, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}
