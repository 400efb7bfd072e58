#include "Platform/WorkQueue.hpp"

#include <future>
#include <pthread.h>
#include <utility>

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ready_.notify_all();
    thread_.join();
}

bool SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return false;
        work_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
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
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return ending_ || !work_.empty(); });
            if (work_.empty()) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}
