#pragma once
// A signal one thread raises and another waits for with a time limit counted on the clock
// that keeps running while the machine sleeps: a waiter whose machine slept past its limit
// wakes within a second of the machine waking, not after the limit anew.

#include <condition_variable>
#include <mutex>

class BootSignal {
public:
    // Raises the signal; it stays raised until taken by `wait`.
    void raise();
    // True once the signal is raised (and takes it); false when `seconds` pass first on the
    // boot clock. A negative limit waits without one.
    bool wait(double seconds);
    // True when raised, without taking it.
    bool raised() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};
