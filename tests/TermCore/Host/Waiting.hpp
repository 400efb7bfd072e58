#pragma once
// Waiting in the host's tests for something another thread or process does.

#include <chrono>
#include <functional>
#include <thread>

// Polls `done` until it holds or `seconds` have passed; whether it came. The deadline is
// for a thing that never comes: on a loaded machine a shell may take many seconds to start.
inline bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
