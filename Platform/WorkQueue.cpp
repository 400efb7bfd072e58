#include "Platform/WorkQueue.hpp"

#include <chrono>
#include <future>
#include <pthread.h>
#include <utility>

SerialQueue::SerialQueue(std::string name, double idleSeconds) : name_(std::move(name)), idleSeconds_(idleSeconds) {}

SerialQueue::~SerialQueue() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        thread = std::move(thread_);
    }
    ready_.notify_all();
    if (thread.joinable()) thread.join();
}

bool SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return false;
        work_.push_back(std::move(work));
        if (!running_) {
            // A thread that ended for idleness has left run() and holds nothing.
            if (thread_.joinable()) thread_.join();
            running_ = true;
            thread_ = std::thread([this] { run(); });
            return true;
        }
    }
    ready_.notify_one();
    return true;
}

bool SerialQueue::hasThread() {
    std::lock_guard lock(mutex_);
    return running_;
}

void SerialQueue::sync(const std::function<void()>& work) {
    std::promise<void> done;
    bool accepted = async([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    if (accepted) done.get_future().get();
}

WorkQueue SerialQueue::queue() {
    return [this](std::function<void()> work) { async(std::move(work)); };
}

void SerialQueue::run() {
    if (!name_.empty()) ::pthread_setname_np(::pthread_self(), name_.substr(0, 15).c_str());
    const auto idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(idleSeconds_));
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ready_.wait_for(lock, idle, [this] { return ending_ || !work_.empty(); });
            if (work_.empty()) {
                // Ending, or idle: the next work starts a thread of its own.
                running_ = false;
                return;
            }
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}
