/*
 * Runs submitted work on detached threads that share one locked core with the queue object.
 * Submitting appends an item and, where the limits allow, starts a worker; workers take items from
 * the front and run them with the lock released, so a hanging item blocks neither submitters nor
 * other workers. Each worker holds the core by shared pointer, which keeps it alive after the
 * queue object is gone.
 */
#include "VantorCore/Readings/ProcessDetailsQueue.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using Steady = std::chrono::steady_clock;

struct ProcessDetailsQueue::Core : std::enable_shared_from_this<Core> {
    explicit Core(Limits l) : limits(l) {}

    Limits limits;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> items;
    // Worker number to the start of the item it runs now.
    std::map<std::size_t, Steady::time_point> busy;
    std::size_t total = 0;
    std::size_t idle = 0;
    std::size_t nextWorker = 0;
    bool closing = false;

    // Called with the lock held.
    std::size_t stalled(Steady::time_point now) const {
        auto limit = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limits.stalledAfter));
        std::size_t n = 0;
        for (const auto& [worker, since] : busy) {
            if (now - since >= limit) ++n;
        }
        return n;
    }

    // Called with the lock held: starts a thread when waiting items outnumber the idle
    // threads and the threads that still make progress are fewer than usual.
    void growIfNeeded() {
        // With 2 idle workers, 2 waiting items start no thread; a third passes this test.
        if (closing || items.size() <= idle || total >= limits.most) return;
        // With the default limits, 4 workers of which 1 is stalled leave 3 active, so a fifth
        // thread starts.
        std::size_t active = total - stalled(Steady::now());
        if (active >= limits.usual) return;
        std::size_t id = nextWorker++;
        ++total;
        try {
            std::thread([self = shared_from_this(), id] { self->run(id); }).detach();
        } catch (...) {
            --total;  // no thread could be made; the items wait for a running one
        }
    }

    void run(std::size_t id) {
        std::unique_lock<std::mutex> held(lock);
        auto idleLimit = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limits.idleExit));
        for (;;) {
            if (items.empty() && !closing) {
                ++idle;
                // The wait returns the condition's final value, so an item arriving just as the
                // time runs out is still run.
                bool woke = wake.wait_for(held, idleLimit, [&] { return !items.empty() || closing; });
                --idle;
                if (!woke) break;
            }
            if (items.empty()) break;  // closing
            std::function<void()> work = std::move(items.front());
            items.pop_front();
            busy[id] = Steady::now();
            held.unlock();
            try {
                work();
            } catch (...) {
            }
            // Destroys the captures before the lock is retaken; a destructor that called submit
            // would otherwise deadlock.
            work = nullptr;
            held.lock();
            busy.erase(id);
        }
        --total;
    }
};

ProcessDetailsQueue::ProcessDetailsQueue() : ProcessDetailsQueue(Limits{}) {}

ProcessDetailsQueue::ProcessDetailsQueue(Limits limits) : core_(std::make_shared<Core>(limits)) {}

ProcessDetailsQueue::~ProcessDetailsQueue() {
    std::lock_guard<std::mutex> held(core_->lock);
    core_->closing = true;
    // Items not yet started are dropped without running.
    core_->items.clear();
    core_->wake.notify_all();
}

void ProcessDetailsQueue::submit(std::function<void()> work) {
    std::lock_guard<std::mutex> held(core_->lock);
    core_->items.push_back(std::move(work));
    if (core_->idle > 0) core_->wake.notify_one();
    core_->growIfNeeded();
}

// A running item becomes stalled merely by time passing, with no submit to notice it, so growth
// has to be checked again from outside.
void ProcessDetailsQueue::nudge() {
    std::lock_guard<std::mutex> held(core_->lock);
    core_->growIfNeeded();
}

std::size_t ProcessDetailsQueue::threads() const {
    std::lock_guard<std::mutex> held(core_->lock);
    return core_->total;
}
