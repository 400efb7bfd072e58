/*
 * Drives one ticket through the job queue and gathers what each queue step looks at. The waiting
 * loop takes a machine snapshot, wraps it in callbacks and hands both to the queue's step, whose
 * outcome decides whether to return, end the process or go round again. While the ticket waits,
 * the loop reads the simulator health and the ticket afresh, prints a line if something changed
 * and may start a health check on another thread. That thread shares just one atomic flag with the
 * loop.
 */
#include "tavvan/QueueWaiter.hpp"

#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Queue/WaitReason.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/CurrentSnapshot.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace QueueWaiter {

namespace {

constexpr double snapshotMaxAge = 30.0;
constexpr double waiterMeasureSeconds = 0.5;

std::optional<QueueTicket> findTicket(const std::string& id, Date now) {
    for (QueueTicket& ticket : JobQueue::current(now))
        if (ticket.id == id) return std::move(ticket);
    return std::nullopt;
}

// Starts a check of the simulator service on a thread of its own unless one is still
// running; the check serializes with other processes on its own lock.
void checkSimulatorsInBackground(const std::shared_ptr<std::atomic<bool>>& busy) {
    // exchange hands back the old value, so when two callers race, the one that saw false starts
    // the thread and the other leaves.
    if (busy->exchange(true)) return;
    // The thread is detached and may outlive the wait that started it; its own copy of the shared
    // pointer keeps the flag alive.
    std::thread([busy] {
        // An exception leaving a thread's function would end the whole process, so a failed check
        // is printed instead.
        try {
            SimHealth::check({}, false);
        } catch (const std::exception& error) {
            tavvan::printError(std::string("tavvan: simulator check failed: ") + error.what());
        }
        // Cleared after a failed check too, or no later pass could start another.
        busy->store(false);
    }).detach();
}

}  // namespace

Date deadlineAfter(Date now, double seconds) {
    // About 3000 years either way: far past any wait, well inside the clock's range.
    constexpr double farthest = 1e11;
    // The clamp also takes infinity: an infinite wait becomes 1e11 seconds after `now`, still a
    // date that compares normally.
    return Clock::fromSecondsSince1970(Clock::secondsSince1970(now) + std::clamp(seconds, -farthest, farthest));
}

bool holdsTurn() { return holdsTurn(JobQueue::current(Clock::now())); }

// A ticket that has left the list, or is there but not running, gives false even while the
// variable still names it.
bool holdsTurn(const std::vector<QueueTicket>& tickets) {
    const char* turn = std::getenv("TAVVAN_TURN");
    if (turn == nullptr) return false;
    return std::any_of(tickets.begin(), tickets.end(),
                       [&](const QueueTicket& ticket) { return ticket.id == turn && isRunning(ticket); });
}

VantorSnapshot snapshot() { return tavvan::storedOrMeasured(snapshotMaxAge, waiterMeasureSeconds); }

JobQueue::StepSources stepSources(const VantorSnapshot& snapshot) {
    JobQueue::StepSources sources;
    // The callbacks read the clock when they are called, not when this function builds them.
    sources.runners = [] { return JobQueue::loadRunners(Clock::now()); };
    sources.simulators = [] { return SimHealth::load(); };
    sources.simulatorCap = [] { return static_cast<std::int64_t>(QueueGuardSettings::loadShared().simulatorJobs); };
    sources.outsideSimulators = [](std::optional<std::int32_t> agent) -> std::int64_t {
        const auto ledger = SimLedger::load();
        // Without a ledger no slot counts as taken outside the queue.
        return ledger ? ledger->takenSlots(agent, Clock::now()) : 0;
    };
    // Captured by value, so the callback stays valid after the caller's snapshot is gone.
    sources.load = [snapshot]() -> std::optional<JobLoad> {
        return JobLoad::of(snapshot, SimLedger::current(Clock::now()));
    };
    return sources;
}

std::string waitingLine(const JobQueue::Step& step, bool simulatorWaiting, std::optional<Date> simulatorSince,
                        const std::optional<QueueTicket>& ticket) {
    // An outage hides the place in the queue: the line then names the simulator service alone.
    if (simulatorWaiting) {
        const std::string since = simulatorSince ? tavvan::localTime(*simulatorSince, "%H:%M") : "now";
        return "tavvan: waiting: the simulator service is not responding (since " + since +
               "); the job starts by itself when it answers again, no need to retry";
    }
    std::string reason;
    if (ticket && ticket->waitReason) reason = " (" + WaitReason::english(*ticket->waitReason, ticket->waitCount) + ")";
    return "tavvan: waiting in the queue, place " + std::to_string(step.position) + " of " + std::to_string(step.of) +
           ", " + std::to_string(step.running) + " running" + reason +
           "; the job starts by itself, no need to retry";
}

// Returning, by grant or by deadline, leaves the ticket itself untouched here; what happens to it
// next is up to the caller.
Turn waitTurn(const std::string& id, std::optional<double> lease, std::optional<Date> deadline,
              const Pacing& pacing) {
    auto sleep = pacing.sleep ? pacing.sleep
                              : [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    // One flag for the whole wait, so passes that follow each other don't pile up checks.
    auto checking = std::make_shared<std::atomic<bool>>(false);

    bool printed = false;
    JobQueue::Step lastStep;
    bool lastSimulatorWaiting = false;
    std::optional<std::string> lastReason;
    std::optional<Date> lastPrinted;

    while (true) {
        const VantorSnapshot current = snapshot();
        const JobQueue::Step step =
            JobQueue::step(id, current.assessment, lease, pacing.now(), stepSources(current));
        switch (step.kind) {
        case JobQueue::Step::Kind::cancelled:
            tavvan::printError("tavvan: removed from the queue by the owner");
            std::fflush(stdout);
            // std::exit doesn't unwind the stack: destructors of the callers' local objects don't
            // run on this path.
            std::exit(75);
        case JobQueue::Step::Kind::go:
            return Turn{Turn::Kind::go, {}, {}};
        case JobQueue::Step::Kind::goRemote:
            return Turn{Turn::Kind::remote, step.runner, step.name};
        case JobQueue::Step::Kind::wait: {
            const Date now = pacing.now();
            const std::optional<SimHealth> health = SimHealth::load();
            const std::optional<QueueTicket> ticket = findTicket(id, now);
            const bool simulatorWaiting = ticket && JobQueue::waitsForSimulators(*ticket, health, now);
            // With no stored health nothing is started; a check needs a reading older than
            // staleHealth.
            if (simulatorWaiting && health && Clock::secondsBetween(health->checked, now) > pacing.staleHealth)
                checkSimulatorsInBackground(checking);
            const std::optional<std::string> reason = ticket ? ticket->waitReason : std::nullopt;
            // Compared with what was last printed, not with the previous pass. With passes exactly
            // 5 s apart and quietLines at 600, an unchanged line comes again after 605 s, since
            // 600 is not yet more than 600.
            const bool print = !printed || step != lastStep || simulatorWaiting != lastSimulatorWaiting ||
                               reason != lastReason ||
                               (lastPrinted && Clock::secondsBetween(*lastPrinted, now) > pacing.quietLines);
            if (print) {
                tavvan::printError(waitingLine(step, simulatorWaiting, health ? health->since : std::nullopt, ticket));
                printed = true;
                lastStep = step;
                lastSimulatorWaiting = simulatorWaiting;
                lastReason = reason;
                lastPrinted = now;
            }
            break;
        }
        }
        // Tested after the step, so even a deadline already past gets one step, and a turn granted
        // in it wins. The sleep isn't shortened to fit: with 5 s passes a deadline 12 s away is
        // noticed at about 15 s.
        if (deadline && Clock::secondsBetween(*deadline, pacing.now()) >= 0) return Turn{};
        sleep(pacing.pass);
    }
}

}  // namespace QueueWaiter
