#pragma once
// A job's running time without the time it was held. Shared by the limit timer and the
// job watcher, which run on different threads.

#include <mutex>

class JobClock {
public:
    // `start`: the uptime at which the job started.
    explicit JobClock(double start) : start_(start) {}

    // Adds seconds during which the job was held.
    void addHeld(double seconds);
    // Seconds the job has run by uptime `at`, held time left out; never below 0.
    double running(double at) const;

private:
    mutable std::mutex lock_;
    double start_;
    double held_ = 0;
};
