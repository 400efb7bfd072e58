// The sweep of gone tickets and the step in which a holder asks for its turn.

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/WaitReason.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace JobQueue {

namespace {

// Why a ticket is gone at `now`, or nothing while it stays. `alive` answers for a holder.
std::optional<QueueRecord::Result> goneAs(const QueueTicket& ticket, Date now, bool alive) {
    // This test comes first, so a dead holder decides the result even when the lease or the
    // silence would also count: a running ticket ends as done, a waiting one as gaveUp.
    if (!alive) return isRunning(ticket) ? QueueRecord::Result::done : QueueRecord::Result::gaveUp;
    // The lease must lie strictly before `now`; a ticket whose lease ends exactly at `now` stays.
    // Without a lease, a running ticket stays as long as its holder lives.
    if (isRunning(ticket) && ticket.leaseUntil && Clock::secondsBetween(now, *ticket.leaseUntil) < 0) {
        return QueueRecord::Result::done;
    }
    // Silence counts only against waiting tickets. stepWithin refreshes `seen` on each ask, so
    // this finds holders that are alive but have stopped asking.
    if (isWaiting(ticket) && Clock::secondsBetween(ticket.seen, now) > abandoned) return QueueRecord::Result::gaveUp;
    return std::nullopt;
}

// The head of the line: the first waiting ticket in queue order that is neither
// cancelled nor forced.
const QueueTicket* headOfLine(const std::vector<QueueTicket>& tickets) {
    const QueueTicket* head = nullptr;
    for (const QueueTicket& t : tickets) {
        if (!isWaiting(t) || t.cancelled || t.forced) continue;
        // A later ticket replaces the head only when it sorts before it, so of two equal tickets
        // the first in the list stays.
        if (head == nullptr || inQueueOrder(t, *head)) head = &t;
    }
    return head;
}

// `ticket` must be an element of `tickets`, not a copy, because it is found by its address. The
// position starts at 1 and counts cancelled and forced tickets too: the second of three waiting
// tickets gets position 2 of 3.
Step waitAnswer(const std::vector<QueueTicket>& tickets, const QueueTicket& ticket) {
    std::vector<const QueueTicket*> waiting;
    std::int64_t running = 0;
    for (const QueueTicket& t : tickets) {
        if (isWaiting(t)) waiting.push_back(&t);
        if (isRunning(t)) ++running;
    }
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const QueueTicket* a, const QueueTicket* b) { return inQueueOrder(*a, *b); });
    auto at = std::find(waiting.begin(), waiting.end(), &ticket);
    std::int64_t position = at == waiting.end() ? 1 : 1 + (at - waiting.begin());
    return Step::wait(position, static_cast<std::int64_t>(waiting.size()), running);
}

// The reason a ticket that is not let through waits for, stored on the ticket.
void noteWait(QueueTicket& ticket, const Admission& pass, bool simulatorsDown, std::int64_t cap,
              const std::vector<QueueTicket>& tickets) {
    std::optional<std::string> reason;
    std::optional<std::int64_t> count;
    // Admission names at most one blocked ticket. Any other ticket gets a reason only from the
    // simulator tests below.
    if (pass.blocked && pass.blocked->id == ticket.id) {
        reason = pass.blocked->reason;
        count = pass.blocked->count;
    }
    // A simulator reason replaces the one from admission, and the count goes with it because it
    // belonged to the replaced reason. A cap of 0 or less means no cap.
    if (ticket.needsSimulator() && simulatorsDown) {
        reason = std::string(WaitReason::simulatorService);
        count.reset();
    } else if (ticket.needsSimulator() && cap > 0) {
        // Jobs sent to a paired machine carry a `runner` and use none of this machine's
        // simulators, so they are left out.
        std::int64_t here = std::count_if(tickets.begin(), tickets.end(), [](const QueueTicket& t) {
            return isRunning(t) && !t.runner && t.needsSimulator();
        });
        if (here >= cap) {
            reason = std::string(WaitReason::simulatorCap);
            count.reset();
        }
    }
    // Written even when empty, so a reason from an earlier ask does not outlive its cause.
    ticket.waitReason = reason;
    ticket.waitCount = reason ? count : std::nullopt;
    if (reason) {
        // Unlike `waitReason`, this list only grows, and each reason enters it once.
        std::vector<std::string> met = ticket.waitReasons.value_or(std::vector<std::string>{});
        if (std::find(met.begin(), met.end(), *reason) == met.end()) met.push_back(*reason);
        ticket.waitReasons = std::move(met);
    }
}

Step stepWithin(std::vector<QueueTicket>& tickets, const std::string& id, const Assessment& assessment,
                std::optional<double> lease, Date now, const StepSources& sources) {
    // The sweep must run before the search: it moves and erases elements, which would invalidate
    // `it`, and gone tickets must not count in the admission below. A ticket swept here is
    // answered as cancelled.
    sweep(tickets, now);
    auto it = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) { return t.id == id; });
    if (it == tickets.end()) return Step::cancelled();
    if (it->cancelled) {
        // The record is built from `*it`, so it has to come before the erase.
        appendHistory({QueueRecord(*it, now, QueueRecord::Result::removed)}, now);
        tickets.erase(it);
        return Step::cancelled();
    }
    it->seen = now;
    // Asking again after the turn was given is harmless: the answer is go, and start time and
    // lease stay as they were.
    if (isRunning(*it)) return Step::go();

    std::vector<RunnerOffer> offers;
    // An absent `remoteOK` does not equal true, so without explicit consent the offers stay empty.
    if (it->remoteOK == true && sources.runners) offers = sources.runners();

    bool simulatorsDown = false;
    std::int64_t cap = 0;
    // Looks at the whole line and not just this ticket, because admission weighs all tickets
    // together. The sources are asked only when some waiting ticket needs a simulator.
    bool simulatorWaits = std::any_of(tickets.begin(), tickets.end(),
                                      [](const QueueTicket& t) { return isWaiting(t) && t.needsSimulator(); });
    if (simulatorWaits) {
        std::optional<SimHealth> health = sources.simulators ? sources.simulators() : std::nullopt;
        simulatorsDown = health && health->believedDown(now);
        cap = sources.simulatorCap ? sources.simulatorCap() : 0;
    }

    const std::int64_t slots = assessment.admissionSlots.value_or(assessment.recommendedParallelJobs);
    std::int64_t outside = 0;
    if (sources.outsideSimulators) {
        // May be null when every waiting ticket is cancelled or forced; the source is then asked
        // without an agent.
        const QueueTicket* head = headOfLine(tickets);
        outside = sources.outsideSimulators(head ? head->agent : std::nullopt);
    }
    // Admission may let several tickets through, but only the result for `id` is applied here. The
    // others change state when their own holders ask.
    Admission pass = admit(tickets, slots, hardLimit(assessment), now, offers, simulatorsDown, cap, false, outside,
                           Capacity::of(assessment.freeCores, assessment.freeMemoryBytes),
                           WaitReason::ofLoad(assessment.reasons));

    // Stays valid to the end, since nothing below adds or erases tickets.
    QueueTicket& ticket = *it;
    if (std::find(pass.local.begin(), pass.local.end(), id) != pass.local.end()) {
        ticket.state = QueueTicket::State::running;
        ticket.started = now;
        ticket.waitReason.reset();
        ticket.waitCount.reset();
        ticket.startLoad = sources.load ? sources.load() : std::nullopt;
        // Without a lease the field is absent, and goneAs then never ends the ticket by time.
        ticket.leaseUntil = lease ? leaseEnd(now, *lease) : std::nullopt;
        return Step::go();
    }
    for (const Admission::Remote& remote : pass.remote) {
        if (remote.id != id) continue;
        // The identifier stands in for the name if no offer matches.
        std::string name = remote.runner;
        for (const RunnerOffer& offer : offers) {
            if (offer.id == remote.runner) {
                name = offer.name;
                break;
            }
        }
        ticket.state = QueueTicket::State::running;
        ticket.started = now;
        ticket.runner = remote.runner;
        ticket.runnerName = name;
        ticket.remoteState = RemoteState::sending;
        // An absent count is taken as 0, so the first sending stores 1.
        ticket.attempts = ticket.attempts.value_or(0) + 1;
        return Step::goRemote(remote.runner, name);
    }
    noteWait(ticket, pass, simulatorsDown, cap, tickets);
    return waitAnswer(tickets, ticket);
}

}  // namespace

void sweep(std::vector<QueueTicket>& tickets, Date now) {
    std::vector<QueueRecord> gone;
    // Holders often hold many tickets: each process is looked at once per sweep.
    std::map<std::pair<std::int32_t, std::optional<std::uint64_t>>, bool> holders;
    // The staying tickets move up in place, in their order, over the gone ones.
    auto kept = tickets.begin();
    for (auto it = tickets.begin(); it != tickets.end(); ++it) {
        // The start ticks are part of the key, so two tickets with the same pid but different
        // recorded starts are checked separately. The false is a placeholder, replaced at once for
        // a new key.
        auto [at, added] = holders.try_emplace({it->holder, it->holderStart}, false);
        if (added) at->second = holderAlive(*it);
        if (std::optional<QueueRecord::Result> result = goneAs(*it, now, at->second)) {
            // The record is made before a later staying ticket can be moved over this one. With A,
            // B, C and B gone, `kept` stops at B, C moves there and the last element is erased.
            gone.emplace_back(*it, now, *result);
        } else {
            // Until the first gone ticket both iterators are equal, and moving a ticket onto
            // itself could empty its strings.
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    tickets.erase(kept, tickets.end());
    appendHistory(std::move(gone), now);
}

Step step(const std::string& id, const Assessment& assessment, std::optional<double> lease, Date now,
          const StepSources& sources) {
    // Search, admission and state change happen within one update, on the list it hands in.
    return update([&](std::vector<QueueTicket>& tickets) {
        return stepWithin(tickets, id, assessment, lease, now, sources);
    });
}

}  // namespace JobQueue
