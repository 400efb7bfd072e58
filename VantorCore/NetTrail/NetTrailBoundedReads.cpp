#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct NetTrailBoundedReads::Shared {
    Shared(double d, std::size_t limit)
        : deadline(d),
          stuckLimit(limit),
          // Enough threads for every stuck read and a few that still make progress.
          workers(ProcessDetailsQueue::Limits{2, limit + 4, 0.1, 10}) {}

    const double deadline;
    const std::size_t stuckLimit;
    std::mutex lock;
    std::condition_variable answered;
    std::size_t stuck = 0;
    ProcessDetailsQueue workers;
};

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace netTrailBoundedReadsParts {

// One read's answer, filled in by its worker unless the caller gave up on it first.
struct Slot {
    bool done = false;
    bool abandoned = false;
    std::optional<std::string> answer;
};

}  // namespace netTrailBoundedReadsParts

NetTrailBoundedReads::NetTrailBoundedReads(double deadline, std::size_t stuckLimit)
    : shared_(std::make_shared<Shared>(deadline, stuckLimit)) {}

std::size_t NetTrailBoundedReads::stuck() const {
    std::lock_guard guard(shared_->lock);
    return shared_->stuck;
}

NetTrailBoundedReads::Reader NetTrailBoundedReads::bound(Reader reader) const {
    return [shared = shared_, reader = std::move(reader)](std::int32_t pid) -> std::optional<std::string> {
        {
            std::lock_guard guard(shared->lock);
            if (shared->stuck >= shared->stuckLimit) return std::nullopt;
        }
        auto slot = std::make_shared<netTrailBoundedReadsParts::Slot>();
        // The work holds the shared state only weakly: the queue lives inside it.
        shared->workers.submit([weak = std::weak_ptr<Shared>(shared), slot, reader, pid] {
            std::optional<std::string> answer;
            try {
                answer = reader(pid);
            } catch (...) {
                answer.reset();  // a reader that fails has no answer, as one that cannot read
            }
            std::shared_ptr<Shared> s = weak.lock();
            if (!s) return;
            std::lock_guard guard(s->lock);
            if (slot->abandoned) {
                s->stuck -= 1;
                return;
            }
            slot->answer = std::move(answer);
            slot->done = true;
            s->answered.notify_all();
        });
        using Steady = std::chrono::steady_clock;
        const Steady::time_point end =
            Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(shared->deadline));
        std::unique_lock held(shared->lock);
        while (!slot->done && Steady::now() < end) {
            // Wake now and then so the queue can add a thread when all of its own hang.
            shared->answered.wait_until(held, std::min(end, Steady::now() + std::chrono::milliseconds(100)),
                                        [&] { return slot->done; });
            if (!slot->done) {
                held.unlock();
                shared->workers.nudge();
                held.lock();
            }
        }
        if (slot->done) return std::move(slot->answer);
        slot->abandoned = true;
        shared->stuck += 1;
        return std::nullopt;
    };
}
