#pragma once
// Carries the overload guard's steps out on a thread of its own, one at a time. The
// first demotion of a run starts the guard's scope through the user's service manager,
// which may take seconds: the GUI thread hands the step over and goes on, and hears of
// the result on its own thread. Whatever has to follow a step in flight waits for it.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Guard/GuardActions.hpp"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GuardWorker {
public:
    // What carrying out one step left: the state with the start ticks it took, and the
    // actions it was refused.
    struct Done {
        OverloadGuard state;
        std::vector<GuardActions::Refusal> refusals;
    };

    // Results are handed to `owner`'s thread and dropped once it is gone. `cgroups` is
    // where background priority is carried out; absent: this machine's cgroups.
    GuardWorker(QObject* owner, std::optional<BackgroundPriority::Setup> cgroups);
    // Waits for the step in flight; its result is not delivered.
    ~GuardWorker();
    GuardWorker(const GuardWorker&) = delete;
    GuardWorker& operator=(const GuardWorker&) = delete;

    // True from carryOut until its `done` has run.
    bool busy() const { return flight_ != nullptr; }

    // Carries `step` out for the state the step produced; `done` runs on the owner's
    // thread, then whatever waited meanwhile. Call it on the owner's thread while not busy.
    void carryOut(OverloadGuard::Step step, OverloadGuard state, std::function<void(Done)> done);

    // Runs `work` at once when nothing is in flight, else on the owner's thread right
    // after the step in flight is done, in the order handed over.
    void whenIdle(std::function<void()> work);

    // For quitting: waits until the step in flight has been carried out and answers its
    // result, which is then never delivered; absent when nothing was in flight. Work
    // waiting for it is dropped.
    std::optional<Done> finishNow();

    // Gives back everything `stored` holds slowed or stopped, and whatever the cgroup
    // record still holds, with the same hands, on the calling thread (start-up and quit).
    void undoAll(const std::optional<OverloadGuard>& stored);

private:
    struct Flight;
    void delivered(const std::shared_ptr<Flight>& flight);
    BackgroundPriority priority() const;

    QObject* owner_;
    std::optional<BackgroundPriority::Setup> cgroups_;
    std::shared_ptr<Flight> flight_;
    std::deque<std::function<void()>> waiting_;
    // Declared last: it ends, carrying out what it holds, before the rest goes.
    std::unique_ptr<SerialQueue> queue_;
};
