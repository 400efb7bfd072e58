#pragma once
// Timers for an owner that lives on one thread: work that runs once after a delay unless it is
// cancelled first. The owner hands the work to its own queue; tests give a manual clock instead.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Remote {

class Scheduler {
public:
    using Token = std::uint64_t;
    virtual ~Scheduler() = default;

    // Runs `work` once, on the scheduler's thread, `delay` from now, unless cancelled first.
    virtual Token after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Drops the work of `token` if it has not begun; nothing for work already run or unknown.
    virtual void cancel(Token token) = 0;

    // Real time on a thread of its own, ended (pending work dropped) with the last owner.
    static std::shared_ptr<Scheduler> steady();
};

}  // namespace Remote
