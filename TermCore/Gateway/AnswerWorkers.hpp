#pragma once
// A few threads that compute answers which may take their time (reading the machine's state),
// so that the gateway's own queue never waits for one. Work runs in the order it came, on
// whichever thread is free; the owner bounds how much it hands over. Ending waits for the work
// that is running and drops what has not started.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Term {

class AnswerWorkers {
public:
    explicit AnswerWorkers(std::size_t threads);
    ~AnswerWorkers();
    AnswerWorkers(const AnswerWorkers&) = delete;
    AnswerWorkers& operator=(const AnswerWorkers&) = delete;

    // Any thread. Work must not throw; dropped once ending has begun.
    void post(std::function<void()> work);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace Term
