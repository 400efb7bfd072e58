#pragma once
// A timer that runs a pass on a serial queue: first after a delay, then at a fixed
// interval, until it is cancelled or a pass asks to stop. A pass still running when the
// next one is due delays it; passes never overlap or pile up.

#include "Platform/WorkQueue.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class RepeatingTimer {
public:
    // `pass` answers false to cancel the timer from inside.
    RepeatingTimer(SerialQueue& queue, double first, double every, std::function<bool()> pass);
    // Cancels and waits for a pass in progress.
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // No pass starts after this returns; one already running finishes.
    void cancel();

private:
    void run(double first, double every);

    SerialQueue& queue_;
    std::function<bool()> pass_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread thread_;
};
