#pragma once
// The worker threads that run the process table's detail reads ("vantor.process-details").
//
// A detail read can block inside the kernel for as long as the process it reads is stuck
// there, so the queue must never run out of threads because some of them hang: it keeps
// a few threads for the usual load, starts another whenever work waits and every thread
// has been busy with one item for longer than `stalledAfter`, never runs more than `most`
// threads at once, and lets threads that found nothing to do for `idleExit` seconds end.

#include <cstddef>
#include <functional>
#include <memory>

class ProcessDetailsQueue {
public:
    struct Limits {
        // Threads busy with items younger than `stalledAfter` that the queue runs at most.
        std::size_t usual = 4;
        // Threads it runs at most, stalled ones included.
        std::size_t most = 32;
        double stalledAfter = 0.5;
        double idleExit = 10;
    };

    ProcessDetailsQueue();
    explicit ProcessDetailsQueue(Limits limits);
    // Idle threads end at once; a thread inside an item ends when the item returns.
    ~ProcessDetailsQueue();
    ProcessDetailsQueue(const ProcessDetailsQueue&) = delete;
    ProcessDetailsQueue& operator=(const ProcessDetailsQueue&) = delete;

    // Runs `work` on a worker thread. An item that throws is ended quietly.
    void submit(std::function<void()> work);

    // Starts another thread when items wait and the running threads are all stalled.
    // Whoever waits for the queue's work calls this now and then.
    void nudge();

    // Threads that exist now.
    std::size_t threads() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};
