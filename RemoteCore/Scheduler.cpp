#include "RemoteCore/Scheduler.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Remote {

namespace {

// What the thread works on; the thread holds it too, so work that drops the scheduler's last
// owner on the thread itself leaves it valid until the loop sees the end.
struct Timeline {
    std::mutex mutex;
    std::condition_variable changed;
    // By due time, then by order of scheduling.
    std::map<std::pair<std::chrono::steady_clock::time_point, Scheduler::Token>, std::function<void()>> due;
    Scheduler::Token last = 0;
    bool ending = false;

    void run() {
        std::unique_lock lock(mutex);
        while (!ending) {
            if (due.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = due.begin();
            // A copy: the entry may be cancelled while the thread waits for it.
            const std::chrono::steady_clock::time_point at = first->first.first;
            if (at > std::chrono::steady_clock::now()) {
                changed.wait_until(lock, at);
                continue;
            }
            std::function<void()> work = std::move(first->second);
            due.erase(first);
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
        }
    }
};

class SteadyScheduler : public Scheduler {
public:
    SteadyScheduler() : timeline_(std::make_shared<Timeline>()) {
        thread_ = std::thread([timeline = timeline_] { timeline->run(); });
    }
    ~SteadyScheduler() override {
        std::map<std::pair<std::chrono::steady_clock::time_point, Token>, std::function<void()>> dropped;
        {
            std::lock_guard lock(timeline_->mutex);
            timeline_->ending = true;
            dropped.swap(timeline_->due);  // released outside the lock: work may hold what takes it
        }
        timeline_->changed.notify_all();
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }

    Token after(std::chrono::milliseconds delay, std::function<void()> work) override {
        std::lock_guard lock(timeline_->mutex);
        Token token = ++timeline_->last;
        timeline_->due.emplace(std::make_pair(std::chrono::steady_clock::now() + delay, token), std::move(work));
        timeline_->changed.notify_all();
        return token;
    }

    void cancel(Token token) override {
        std::lock_guard lock(timeline_->mutex);
        for (auto it = timeline_->due.begin(); it != timeline_->due.end(); ++it) {
            if (it->first.second == token) {
                timeline_->due.erase(it);
                return;
            }
        }
    }

private:
    std::shared_ptr<Timeline> timeline_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<Scheduler> Scheduler::steady() { return std::make_shared<SteadyScheduler>(); }

}  // namespace Remote
