/*
 * Runs queued functions at their due times on one detached thread. after() turns a delay into a
 * steady-clock time and adds it to a map sorted by that time; the thread sleeps until the earliest
 * entry is due. One mutex guards the map.
 */
#include "Platform/DelayedWork.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace DelayedWork {

namespace {

using Clock = std::chrono::steady_clock;

class Timer {
public:
    Timer() { std::thread([this] { run(); }).detach(); }

    void add(Clock::time_point due, std::function<void()> work) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            work_.emplace(due, std::move(work));
        }
        // Wakes the thread even if it is already in a timed wait, since the new item may be due
        // sooner.
        changed_.notify_one();
    }

private:
    void run() {
        ::pthread_setname_np(::pthread_self(), "delayed.work");
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            if (work_.empty()) {
                changed_.wait(hold);
                continue;
            }
            auto next = work_.begin();
            if (Clock::now() < next->first) {
                changed_.wait_until(hold, next->first);
                continue;
            }
            std::function<void()> work = std::move(next->second);
            work_.erase(next);
            // Released while the work runs, so that work may itself call after() without
            // deadlocking.
            hold.unlock();
            work();
            hold.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::function<void()>> work_;
};

}  // namespace

void after(std::chrono::duration<double> delay, std::function<void()> work) {
    // Never destroyed: its thread may be waiting when the process ends.
    static Timer* timer = new Timer;
    timer->add(Clock::now() + std::chrono::duration_cast<Clock::duration>(delay), std::move(work));
}

}  // namespace DelayedWork
