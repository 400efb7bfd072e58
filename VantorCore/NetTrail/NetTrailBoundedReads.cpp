#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct NetTrailBoundedReads::Shared {
    explicit Shared(std::size_t limit)
        : stuckLimit(limit),
          // Enough threads for every stuck call and a few that still make progress.
          workers(ProcessDetailsQueue::Limits{2, limit + 4, 0.1, 10}) {}

    const std::size_t stuckLimit;
    std::mutex lock;
    std::condition_variable answered;
    std::size_t stuck = 0;
    ProcessDetailsQueue workers;
};

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace netTrailBoundedReadsParts {

// One call's state, shared by its caller and its worker.
struct Slot {
    bool finished = false;
    bool abandoned = false;
};

}  // namespace netTrailBoundedReadsParts

NetTrailBoundedReads::NetTrailBoundedReads(double deadline, std::size_t stuckLimit)
    : deadline_(deadline), shared_(std::make_shared<Shared>(stuckLimit)) {}

NetTrailBoundedReads& NetTrailBoundedReads::process() {
    // Never destroyed, on purpose: see the header.
    static NetTrailBoundedReads* const instance = new NetTrailBoundedReads();
    return *instance;
}

std::size_t NetTrailBoundedReads::stuck() const {
    std::lock_guard guard(shared_->lock);
    return shared_->stuck;
}

bool NetTrailBoundedReads::run(double seconds, std::function<void()> work) const {
    const std::shared_ptr<Shared>& shared = shared_;
    {
        std::lock_guard guard(shared->lock);
        if (shared->stuck >= shared->stuckLimit) return false;
    }
    auto slot = std::make_shared<netTrailBoundedReadsParts::Slot>();
    // The work holds the shared state only weakly: the queue lives inside it.
    shared->workers.submit([weak = std::weak_ptr<Shared>(shared), slot, work = std::move(work)] {
        work();
        std::shared_ptr<Shared> s = weak.lock();
        if (!s) return;
        std::lock_guard guard(s->lock);
        slot->finished = true;
        if (slot->abandoned) {
            s->stuck -= 1;
            return;
        }
        s->answered.notify_all();
    });
    using Steady = std::chrono::steady_clock;
    const Steady::time_point end =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock held(shared->lock);
    while (!slot->finished && Steady::now() < end) {
        // Wake now and then so the queue can add a thread when all of its own hang.
        shared->answered.wait_until(held, std::min(end, Steady::now() + std::chrono::milliseconds(100)),
                                    [&] { return slot->finished; });
        if (!slot->finished) {
            held.unlock();
            shared->workers.nudge();
            held.lock();
        }
    }
    // A call that returned just as the deadline passed still answers.
    if (slot->finished) return true;
    slot->abandoned = true;
    shared->stuck += 1;
    return false;
}

NetTrailBoundedReads::Reader NetTrailBoundedReads::bound(Reader reader) const {
    return [self = *this, reader = std::move(reader)](std::int32_t pid) {
        return self.withDeadline<std::string>(self.deadline_, [reader, pid] { return reader(pid); });
    };
}
