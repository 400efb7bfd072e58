/*
 * Carries one queue place across separate calls of waitForCapacity. A call claims a turn granted
 * meanwhile or takes a waiting ticket, then steps that ticket until it may go, is cancelled or the
 * timeout passes. On a timeout the keeper thread is started and the ticket's id stays in waiting_
 * for the next call. Where stepLock_ and lock_ are both needed, stepLock_ comes first.
 */
#include "tavvan/QueueKeeper.hpp"

#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/WaitReason.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// The 15 min in this text must agree with callLease (900 s); change them together.
std::string turnAnswer(const std::string& lead, const VantorSnapshot& snapshot) {
    return lead + "start now; the turn lasts 15 min. " + Compact::line(snapshot);
}

// Looks in a freshly read queue, so a ticket that has left it gives no result. Moving out of the
// list is harmless because the list is a temporary of this loop.
std::optional<QueueTicket> liveTicket(const std::string& id, Date now) {
    for (QueueTicket& ticket : JobQueue::current(now))
        if (ticket.id == id) return std::move(ticket);
    return std::nullopt;
}

}  // namespace

QueueKeeper::QueueKeeper() : QueueKeeper(Seams{}) {}

QueueKeeper::QueueKeeper(Seams seams) : seams_(std::move(seams)) {
    // An empty clock is filled in here because it is called directly; the agent and pause seams
    // are tested for emptiness at each use.
    if (!seams_.now) seams_.now = Clock::now;
    asked_ = seams_.now();
}

QueueKeeper::~QueueKeeper() {
    std::lock_guard<std::mutex> thread(threadLock_);
    // The stop must be requested before the join, which otherwise waits for a thread that has no
    // reason to end. If no thread was ever started, both steps do nothing.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

bool QueueKeeper::keeping() const {
    std::lock_guard<std::mutex> guard(lock_);
    return keeping_;
}

std::string QueueKeeper::waitForCapacity(const std::string& label, double timeout) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        asked_ = seams_.now();
    }
    const std::optional<std::string> id = takePlace(label, seams_.now());
    if (!id) return turnAnswer("Your turn: ", QueueWaiter::snapshot());

    const Date start = seams_.now();
    while (true) {
        const VantorSnapshot snapshot = QueueWaiter::snapshot();
        // The step comes before the timeout test, so even a timeout of 0 gets one try. With a
        // timeout of 5 and steps that take no time, they fall at 0, 2, 4 and 6 s, and the last one
        // ends the call.
        const JobQueue::Step step =
            JobQueue::step(*id, snapshot.assessment, callLease, seams_.now(), QueueWaiter::stepSources(snapshot));
        const double elapsed = Clock::secondsBetween(start, seams_.now());
        switch (step.kind) {
        case JobQueue::Step::Kind::wait:
            if (elapsed < timeout) {
                pause(stepPause);
                continue;
            }
            startKeeping();
            return waitingAnswer(step, *id);
        case JobQueue::Step::Kind::cancelled:
            forget(*id);
            return "The owner removed this job from the queue: do not start it.";
        case JobQueue::Step::Kind::go:
        case JobQueue::Step::Kind::goRemote:
            // A turn on a paired machine is not for this tool: the agent works here.
            forget(*id);
            // Asks for the full lease again, counted from now, because the answer promises 15 min
            // from this point.
            JobQueue::extend(*id, callLease, seams_.now());
            return turnAnswer("Your turn after " + std::to_string(static_cast<long long>(elapsed)) + " s: ", snapshot);
        }
    }
}

std::optional<std::string> QueueKeeper::takePlace(const std::string& label, Date now) {
    // Held for the whole method, while lock_ is taken only in short scopes: ownWaitingPlace locks
    // lock_ itself, and a std::mutex locked twice by one thread would deadlock.
    std::lock_guard<std::mutex> steps(stepLock_);
    std::optional<std::string> granted;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reading and clearing in one step under the lock lets only one call claim a granted turn.
        granted = std::exchange(granted_, std::nullopt);
    }
    // An extension that fails means the turn ran out unclaimed: the call queues again.
    if (granted && JobQueue::extend(*granted, callLease, now)) return std::nullopt;

    const std::optional<std::int32_t> me = agent();
    // When an earlier place is reused, nothing is joined and the new `label` goes unused; the
    // ticket keeps the one it has.
    std::optional<std::string> id = ownWaitingPlace(me, now);
    if (!id) {
        std::error_code ignored;
        id = JobQueue::join(static_cast<std::int32_t>(::getpid()), me, label,
                            std::filesystem::current_path(ignored).string(), true, false, std::nullopt, false,
                            std::nullopt, false, now);
    }
    std::lock_guard<std::mutex> guard(lock_);
    waiting_ = id;
    return id;
}

std::optional<std::string> QueueKeeper::ownWaitingPlace(std::optional<std::int32_t> agent, Date now) const {
    // With an agent, joining gives its waiting place back. Without one every join adds a
    // new ticket, and the agent would wait behind its own earlier place.
    if (agent) return std::nullopt;
    std::optional<std::string> id;
    {
        std::lock_guard<std::mutex> guard(lock_);
        id = waiting_;
    }
    if (!id) return std::nullopt;
    const std::optional<QueueTicket> ticket = liveTicket(*id, now);
    if (!ticket || !isWaiting(*ticket) || ticket->cancelled) return std::nullopt;
    return id;
}

std::string QueueKeeper::waitingAnswer(const JobQueue::Step& step, const std::string& id) {
    std::string reason;
    // The reason is read from the ticket after the step; if the ticket has gone meanwhile, the
    // answer simply leaves it out.
    const std::optional<QueueTicket> ticket = liveTicket(id, seams_.now());
    if (ticket && ticket->waitReason) reason = ": " + WaitReason::english(*ticket->waitReason, ticket->waitCount);
    return "Waiting: place " + std::to_string(step.position) + " of " + std::to_string(step.of) + ", " +
           std::to_string(step.running) + " running" + reason +
           ". Your place is kept; do not start the heavy work yet. Do light work and call wait_for_capacity "
           "again in a few minutes.";
}

void QueueKeeper::startKeeping() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Testing and setting under one lock keeps two calls from both starting a thread. lock_ is
        // released before the join below, which could otherwise wait forever for a thread that
        // needs it.
        if (std::exchange(keeping_, true)) return;
    }
    std::lock_guard<std::mutex> thread(threadLock_);
    // A keeper that ran before has cleared `keeping` as its last act: it is ending.
    if (thread_.joinable()) thread_.join();
    try {
        thread_ = std::jthread([this](std::stop_token stop) { keep(std::move(stop)); });
    } catch (...) {
        // Without this reset a failed thread start would leave keeping_ true, and later calls
        // would return early with no keeper running.
        std::lock_guard<std::mutex> guard(lock_);
        keeping_ = false;
        throw;
    }
}

void QueueKeeper::forget(const std::string& id) {
    std::lock_guard<std::mutex> guard(lock_);
    // Each field is compared on its own, so the id of a different, newer ticket survives.
    if (waiting_ == id) waiting_.reset();
    if (granted_ == id) granted_.reset();
}

std::optional<std::int32_t> QueueKeeper::agent() const { return seams_.agent ? seams_.agent() : Session::myAgent(); }

void QueueKeeper::pause(double seconds) const {
    // waitForCapacity pauses with none of the locks held, so the keeper thread and other calls can
    // go on meanwhile.
    if (seams_.pause) return seams_.pause(seconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
