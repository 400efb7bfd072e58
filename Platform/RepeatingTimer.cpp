#include "Platform/RepeatingTimer.hpp"

#include <chrono>

RepeatingTimer::RepeatingTimer(SerialQueue& queue, double first, double every, std::function<bool()> pass)
    : queue_(queue), pass_(std::move(pass)), thread_([this, first, every] { run(first, every); }) {}

RepeatingTimer::~RepeatingTimer() {
    cancel();
    thread_.join();
}

void RepeatingTimer::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

void RepeatingTimer::run(double first, double every) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
    Clock::time_point due = Clock::now() + seconds(first);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, due, [this] { return cancelled_; })) return;
        }
        bool again = true;
        queue_.sync([&] {
            // Checked again on the queue: a cancel that came while the pass waited its turn wins.
            {
                std::lock_guard lock(mutex_);
                if (cancelled_) return;
            }
            again = pass_();
        });
        if (!again) return;
        due += seconds(every);
        // A late pass does not make up for the ones it missed.
        if (due < Clock::now()) due = Clock::now();
    }
}
