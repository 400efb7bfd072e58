#pragma once
// The small shared boxes of one `run` job, read and written by the launch, the watcher
// passes and the simulator checks from several threads, each behind its own lock.

#include "VantorCore/Queue/QueueRecord.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace QueueWaiter {

// Why the tool stopped its job; the first decision wins.
class Stop {
public:
    // Records the decision when none was recorded yet; true when this one was kept.
    bool record(QueueRecord::Result reason, std::string detail, double uptime) {
        std::lock_guard<std::mutex> guard(lock_);
        if (reason_) return false;
        reason_ = reason;
        detail_ = std::move(detail);
        at_ = uptime;
        return true;
    }
    std::optional<QueueRecord::Result> reason() const {
        std::lock_guard<std::mutex> guard(lock_);
        return reason_;
    }
    std::string detail() const {
        std::lock_guard<std::mutex> guard(lock_);
        return detail_;
    }
    // The uptime at which the stop was decided.
    std::optional<double> at() const {
        std::lock_guard<std::mutex> guard(lock_);
        return at_;
    }

private:
    mutable std::mutex lock_;
    std::optional<QueueRecord::Result> reason_;
    std::string detail_;
    std::optional<double> at_;
};

class Flag {
public:
    bool value() const {
        std::lock_guard<std::mutex> guard(lock_);
        return value_;
    }
    void set(bool value) {
        std::lock_guard<std::mutex> guard(lock_);
        value_ = value;
    }
    // Sets the flag and answers whether it was clear before.
    bool raise() {
        std::lock_guard<std::mutex> guard(lock_);
        return !std::exchange(value_, true);
    }

private:
    mutable std::mutex lock_;
    bool value_ = false;
};

// Upper-cased keys of the simulator devices the job named or used.
class Names {
public:
    void insert(const std::string& key) {
        std::lock_guard<std::mutex> guard(lock_);
        set_.insert(key);
    }
    std::set<std::string> set() const {
        std::lock_guard<std::mutex> guard(lock_);
        return set_;
    }

private:
    mutable std::mutex lock_;
    std::set<std::string> set_;
};

// What the `run` body hands to the launch and the watcher.
struct Supervision {
    std::optional<std::string> ticket;  // none: a run inside a held turn, without watcher
    double limit = 0;                   // run-time limit in seconds; 0 or less: none
    bool quietOK = false;
    bool guest = false;                 // the job runs here for another machine
    std::shared_ptr<Names> names;       // none: the job keeps its simulators
};

}  // namespace QueueWaiter
