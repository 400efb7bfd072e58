#pragma once
// Waiting in the host's tests for something another thread or process does.

#include <chrono>
#include <functional>
#include <thread>

// Polls `done` until it holds or `seconds` have passed; whether it came.
inline bool waitFor(const std::function<bool()>& done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
