/*
 * Each thread takes the oldest work from one shared queue under the mutex and does it with the
 * mutex released, so posting never waits for work in progress.
 */
#include "TermCore/Gateway/AnswerWorkers.hpp"

namespace Term {

AnswerWorkers::AnswerWorkers(std::size_t threads) {
    threads_.reserve(threads);
    // Threads may enter run at once; `threads_` is declared last, so the mutex, queue and flag
    // they use exist already.
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

AnswerWorkers::~AnswerWorkers() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        work_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void AnswerWorkers::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void AnswerWorkers::run() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return ending_ || !work_.empty(); });
            if (ending_) return;
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}

}  // namespace Term
