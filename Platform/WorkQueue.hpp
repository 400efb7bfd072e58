#pragma once
// Where a component runs its owner's callbacks. A WorkQueue takes a piece of work and
// runs it later on the owner's thread: a serial queue of its own, or the application's
// main loop. Components that watch the kernel on a thread of their own hand their
// reports to such a queue, so the owner sees them one at a time on the thread it chose.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using WorkQueue = std::function<void(std::function<void()>)>;

// A queue that runs its work in order on one thread of its own. Work handed to it after
// it has begun to end is dropped; work already queued runs before the thread ends.
// The thread starts with the first work and ends once the queue has been idle for
// `idleSeconds`; the next work starts another, so a queue that waits costs no thread.
// Work that changes its thread (a priority, a name) does so again on each new thread.
class SerialQueue {
public:
    static constexpr double defaultIdleSeconds = 30;

    // `name` names the queue's thread (as the kernel shows it, at most 15 bytes); an
    // empty name leaves the name the thread inherits from whoever hands it work first.
    explicit SerialQueue(std::string name = {}, double idleSeconds = defaultIdleSeconds);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Hands work to the queue; it runs after everything handed to it before. Work must
    // not throw. False when the queue is ending and the work was dropped.
    bool async(std::function<void()> work);

    // Runs `work` on the queue and waits until it has run; an exception it throws is
    // thrown here. Returns at once when the queue is ending. Never call it from work
    // running on this queue.
    void sync(const std::function<void()>& work);

    // A WorkQueue that hands its work to this queue; valid while the queue lives.
    WorkQueue queue();

    // Whether the queue has a thread now (for tests).
    bool hasThread();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
    bool ending_ = false;
    bool running_ = false;  // a thread runs run() and will take the queued work
    std::string name_;
    double idleSeconds_;
    std::thread thread_;
};
