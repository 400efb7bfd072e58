/*
 * Keeps a count of raises under a mutex, each successful wait taking one, so two raises satisfy
 * two waits.
 */
#include "Platform/BootSignal.hpp"

#include "Platform/Clock.hpp"

#include <algorithm>
#include <chrono>

void BootSignal::raise() {
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

bool BootSignal::wait(double seconds) {
    double deadline = Clock::bootSeconds() + seconds;
    std::unique_lock lock(mutex_);
    while (count_ == 0) {
        // Sleeping at most a second at a time makes the loop read the boot clock again, so time
        // spent suspended counts.
        double step = 1.0;
        if (seconds >= 0) {
            double left = deadline - Clock::bootSeconds();
            if (left <= 0) return false;
            step = std::min(step, left);
        }
        changed_.wait_for(lock, std::chrono::duration<double>(step));
    }
    --count_;
    return true;
}

bool BootSignal::raised() const {
    std::lock_guard lock(mutex_);
    return count_ > 0;
}
