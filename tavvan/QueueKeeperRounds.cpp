// The keeper thread of the tool server's queue place: between calls it steps the waiting
// place every few seconds, and gives it up once the agent no longer asks for it.

#include "tavvan/QueueKeeper.hpp"

#include "VantorCore/Queue/QueueOperations.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>

namespace {

// Waits `seconds`, or less when a stop is requested meanwhile.
void waitUnlessStopped(double seconds, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock<std::mutex> hold(mutex);
    wake.wait_for(hold, stop, std::chrono::duration<double>(seconds), [] { return false; });
}

}  // namespace

void QueueKeeper::keep(std::stop_token stop) {
    while (true) {
        if (seams_.roundPause) seams_.roundPause(roundPause, stop);
        else waitUnlessStopped(roundPause, stop);
        if (stop.stop_requested()) break;
        try {
            if (!keepRound()) return;
        } catch (const std::exception& error) {
            // The place stays as it is; the next round tries again.
            tavvan::printError(std::string("tavvan: the queue place could not be kept this round: ") + error.what());
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    keeping_ = false;
}

bool QueueKeeper::keepRound() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!waiting_) {
            keeping_ = false;
            return false;
        }
    }
    const std::optional<std::int32_t> me = agent();
    {
        // Decided and done under the step lock, so a call that comes meanwhile either
        // counts as asked or finds the place already given up, never a place gone
        // behind its back.
        std::lock_guard<std::mutex> steps(stepLock_);
        if (const std::optional<std::string> id = placeToGiveUp(me)) {
            giveUp(*id, seams_.now());
            return true;
        }
    }
    stepWaitingPlace(QueueWaiter::snapshot());
    return true;
}

std::optional<std::string> QueueKeeper::placeToGiveUp(std::optional<std::int32_t> agent) {
    std::optional<std::string> id;
    Date asked;
    {
        std::lock_guard<std::mutex> guard(lock_);
        id = waiting_;
        asked = asked_;
    }
    if (!id) return std::nullopt;
    const Date now = seams_.now();
    if (Clock::secondsBetween(asked, now) > forgotten) return id;
    if (!agent) return std::nullopt;
    for (const QueueTicket& ticket : JobQueue::current(now)) {
        if (ticket.agent == agent && ticket.runsCommand == true && Clock::secondsBetween(asked, ticket.created) > 0)
            return id;
    }
    return std::nullopt;
}

void QueueKeeper::giveUp(const std::string& id, Date now) {
    JobQueue::finish(id, std::nullopt, false, std::nullopt, now, std::nullopt);
    forget(id);
}

void QueueKeeper::stepWaitingPlace(const VantorSnapshot& snapshot) {
    std::lock_guard<std::mutex> steps(stepLock_);
    std::optional<std::string> id;
    {
        std::lock_guard<std::mutex> guard(lock_);
        id = waiting_;
    }
    if (!id) return;
    const JobQueue::Step step =
        JobQueue::step(*id, snapshot.assessment, keeperLease, seams_.now(), QueueWaiter::stepSources(snapshot));
    std::lock_guard<std::mutex> guard(lock_);
    switch (step.kind) {
    case JobQueue::Step::Kind::wait:
        return;
    case JobQueue::Step::Kind::go:
    case JobQueue::Step::Kind::goRemote:
        // The turn came while nobody asked: the next call answers with it at once.
        if (waiting_ == id) {
            waiting_.reset();
            granted_ = id;
        }
        return;
    case JobQueue::Step::Kind::cancelled:
        if (waiting_ == id) waiting_.reset();
        return;
    }
}
