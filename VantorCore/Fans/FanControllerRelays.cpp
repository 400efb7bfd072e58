// The helper's other jobs over the same connection, and the hand-back on quit: the
// network rank for the internet guard, memory ceilings for the overload guard, and the
// fans given back with a short bounded wait so that quitting is never held up for long.

#include "VantorCore/Fans/FanController.hpp"

#include "VantorCore/Fans/FanControllerShared.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Delivers one answer: the first firing wins, later ones do nothing.
class Once {
public:
    explicit Once(std::function<void(bool)> done) : done_(std::move(done)) {}
    void fire(bool value) {
        std::function<void(bool)> taken;
        {
            std::lock_guard lock(mutex_);
            taken = std::move(done_);
            done_ = nullptr;
        }
        if (taken) taken(value);
    }

private:
    std::mutex mutex_;
    std::function<void(bool)> done_;
};

// A signal that one waiter waits for, at most for a while.
class Signal {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        raised_ = true;
        cv_.notify_all();
    }
    void waitAtMost(double seconds) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool raised_ = false;
};

}  // namespace

void FanController::setLastRank(const std::vector<std::string>& names, std::function<void(bool)> reply) {
    if (!ready()) {
        if (reply) reply(false);
        return;
    }
    auto once = std::make_shared<Once>(std::move(reply));
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy([once](const std::string&) { once->fire(false); });
    if (!proxy) {
        once->fire(false);
        return;
    }
    if (env_.timer) {
        // The limit holds whether or not the controller is still there.
        auto holder = std::make_shared<std::unique_ptr<FanTimer>>();
        *holder = env_.timer(rankLimit, false, [once, holder]() mutable {
            auto keep = std::move(*holder);
            once->fire(false);
            holder.reset();
        });
    }
    proxy->setLastRank(names, [once](bool ok, std::string) { once->fire(ok); });
}

void FanController::clearLastRank() {
    if (!ready()) return;
    auto signal = std::make_shared<Signal>();
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy([signal](const std::string&) { signal->raise(); });
    if (proxy) proxy->setLastRank({}, [signal](bool, std::string) { signal->raise(); });
    signal->waitAtMost(clearRankLimit);
}

void FanController::setMemoryLimit(const std::vector<std::int32_t>& pids, std::int64_t megabytes,
                                   std::function<void(std::int32_t, bool, std::string)> done) {
    if (pids.empty()) return;
    auto refuseAll = [&](const std::string& why) {
        for (std::int32_t pid : pids) done(pid, false, why);
    };
    if (!ready()) {
        refuseAll("helper not ready");
        return;
    }
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy({});
    if (!proxy) {
        refuseAll("helper not ready");
        return;
    }
    for (std::int32_t pid : pids) {
        proxy->setMemoryLimit(pid, megabytes, [pid, done, main = env_.main](bool ok, std::string message) {
            // A request the connection could not deliver is answered with an empty refusal.
            if (!ok && message.empty()) message = "no connection: connection closed";
            main([pid, done, ok, message = std::move(message)] { done(pid, ok, message); });
        });
    }
}

void FanController::resetAll() {
    ramp_.reset();
    const bool anyManual = std::any_of(lastFans_.begin(), lastFans_.end(), [](const FanInfo& fan) { return fan.manual; });
    if (effectivePreset() == FanPreset::automatic && !anyManual) return;
    if (!ready()) return;
    auto signal = std::make_shared<Signal>();
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy([signal](const std::string&) { signal->raise(); });
    if (proxy) proxy->resetAll([signal](bool) { signal->raise(); });
    signal->waitAtMost(resetLimit);
}
