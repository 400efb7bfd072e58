/*
 * Runs one step at a time on a serial queue and brings its result back to the owner's thread.
 * carryOut() shares a Flight between the two threads: the worker fills it, and either delivered()
 * or finishNow() takes the result, whichever comes first. flight_ and waiting_ are used on the
 * owner's thread alone, so the lock covers just what the Flight shares.
 */
#include "Tavrin_Kelvane/Guard/GuardWorker.hpp"

#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <condition_variable>
#include <mutex>

// One step handed to the worker: its result once there, and whether it was taken.
struct GuardWorker::Flight {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Done> result;
    bool taken = false;
    std::function<void(Done)> done;
};

GuardWorker::GuardWorker(QObject* owner, std::optional<BackgroundPriority::Setup> cgroups)
    : owner_(owner), cgroups_(std::move(cgroups)), queue_(std::make_unique<SerialQueue>("vantor.guard")) {}

GuardWorker::~GuardWorker() { queue_.reset(); }

BackgroundPriority GuardWorker::priority() const {
    return cgroups_ ? BackgroundPriority(*cgroups_) : BackgroundPriority::system();
}

// Bypasses the queue, so a step in flight has to be collected with finishNow() first, or both
// would act at once.
void GuardWorker::undoAll(const std::optional<OverloadGuard>& stored) {
    BackgroundPriority hands = priority();
    GuardActions::Hands with{hands, VantorStore::actionsFile()};
    GuardActions::undoAll(stored, with, VantorStore::directory());
}

void GuardWorker::carryOut(OverloadGuard::Step step, OverloadGuard state, std::function<void(Done)> done) {
    auto flight = std::make_shared<Flight>();
    flight->done = std::move(done);
    flight_ = flight;
    // priority() is called here, before the job leaves this thread, so the worker never reads
    // cgroups_.
    queue_->async([this, flight, step = std::move(step), state = std::move(state), priority = priority()]() mutable {
        GuardActions::Hands hands{priority, VantorStore::actionsFile()};
        std::vector<GuardActions::Refusal> refusals = GuardActions::apply(step, state, hands);
        {
            std::lock_guard lock(flight->mutex);
            flight->result = Done{std::move(state), std::move(refusals)};
        }
        flight->ready.notify_all();
        // The worker lives as long as its owner, and a call queued for an owner that has
        // gone is dropped.
        QMetaObject::invokeMethod(owner_, [this, flight] { delivered(flight); }, Qt::QueuedConnection);
    });
}

void GuardWorker::delivered(const std::shared_ptr<Flight>& flight) {
    std::optional<Done> result;
    {
        std::lock_guard lock(flight->mutex);
        // A delivery already queued when finishNow() took the result still arrives, and ends here.
        if (flight->taken) return;
        flight->taken = true;
        result = std::move(flight->result);
    }
    // Cleared before `done` runs, so busy() is already false inside it and `done` may hand over
    // the next step.
    flight_.reset();
    if (result) flight->done(std::move(*result));
    // Waiting work may itself start a step; the loop then stops, and the rest waits for that
    // step's delivery.
    while (!busy() && !waiting_.empty()) {
        std::function<void()> work = std::move(waiting_.front());
        waiting_.pop_front();
        work();
    }
}

void GuardWorker::whenIdle(std::function<void()> work) {
    if (busy()) {
        waiting_.push_back(std::move(work));
    } else {
        work();
    }
}

std::optional<GuardWorker::Done> GuardWorker::finishNow() {
    waiting_.clear();
    if (!flight_) return std::nullopt;
    std::shared_ptr<Flight> flight = std::move(flight_);
    std::unique_lock lock(flight->mutex);
    // The worker sets the result without needing this thread's event loop, so blocking here cannot
    // hold it up.
    flight->ready.wait(lock, [&] { return flight->result.has_value(); });
    flight->taken = true;
    return std::move(flight->result);
}
