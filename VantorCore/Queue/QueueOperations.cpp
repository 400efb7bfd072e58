/*
 * Changes queue tickets for their holders and the owner, each locked operation editing the ticket
 * list in place inside one call of change, changeKept or update. A ticket enters as waiting
 * through join, start makes it running, extend and renew push its lease on, requeue puts it back
 * to waiting, and finish writes its history record and erases it. A removed ticket is only marked
 * cancelled and stays in the list, so code that looks for live waiting tickets has to test that
 * flag too. The reordering logic and the queries at the end work on a list they are handed, which
 * lets canMove try a move on a copy.
 */
#include "VantorCore/Queue/QueueOperations.hpp"

#include "Platform/ProcessSignals.hpp"
#include "Platform/Random.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace JobQueue {

namespace {

// Runs `body` on the first ticket with `id`, when there is one, inside a change.
void onTicket(const std::string& id, const std::function<void(QueueTicket&)>& body) {
    change([&](std::vector<QueueTicket>& tickets) {
        auto it = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) { return t.id == id; });
        // An unknown id changes nothing and is not reported; runNow and remove notice it because
        // the body never sets their flag.
        if (it != tickets.end()) body(*it);
    });
}

// The holder's start ticks, recorded so a later process under the same pid is not
// taken for it.
std::optional<std::uint64_t> startOf(std::int32_t holder) {
    // A pid of 0 or below names no single process, so there is nothing to look up.
    if (holder <= 0) return std::nullopt;
    return ProcessSignals::startTicks(holder);
}

// Always true, so that extend and renew can return the call as their own answer.
bool keepTurn(QueueTicket& ticket, double lease, Date now) {
    ticket.leaseUntil = leaseEnd(now, lease);
    ticket.seen = now;
    return true;
}

// The tickets of the line (waiting, not cancelled, not forced) in queue order.
std::vector<QueueTicket*> lineOf(std::vector<QueueTicket>& tickets) {
    // The pointers lead into `tickets` itself, so they hold only while that vector is not resized.
    // reorder writes ranks through them.
    std::vector<QueueTicket*> line;
    for (QueueTicket& t : tickets) {
        if (isWaiting(t) && !t.cancelled && !t.forced) line.push_back(&t);
    }
    // Stable, so tickets that compare equal keep their order in the list.
    std::stable_sort(line.begin(), line.end(),
                     [](const QueueTicket* a, const QueueTicket* b) { return inQueueOrder(*a, *b); });
    return line;
}

}  // namespace

std::string join(std::int32_t holder, std::optional<std::int32_t> agent, const std::string& givenLabel,
                 const std::string& folder, bool reuseAgentPlace, bool runsCommand,
                 const std::optional<std::string>& guest, bool remoteOK,
                 const std::optional<std::vector<std::string>>& needs, bool preferRemote, Date now) {
    // Cut before either path below, so a reused place and a new ticket store the label in the same
    // form.
    const std::string label = Text::shortened(givenLabel, labelLength, "");
    std::string id;
    bool kept = changeKept([&](std::vector<QueueTicket>& tickets) {
        sweep(tickets, now);
        if (reuseAgentPlace && agent) {
            for (QueueTicket& t : tickets) {
                // Only a waiting place without a command of its own, and not a simulator turn, can
                // be taken over. `runsCommand` is optional, so the comparison with true also lets
                // through tickets where it is absent.
                if (t.agent == agent && isWaiting(t) && !t.cancelled && t.runsCommand != true &&
                    t.label != simulatorTurnLabel) {
                    // The ticket keeps its id, creation time, folder, needs and remote settings;
                    // those passed to this call are not applied. An empty label leaves the old one
                    // standing.
                    t.holder = holder;
                    t.holderStart = startOf(holder);
                    t.seen = now;
                    if (!label.empty()) t.label = label;
                    id = t.id;
                    // Leaves the lambda, not join; the id gets out through the captured variable.
                    return;
                }
            }
        }
        // Flags that are false and an empty needs list are stored as absent.
        QueueTicket ticket(Random::uuid(), holder, agent, label, folder, QueueTicket::State::waiting, now,
                           std::nullopt, std::nullopt, false, false, now,
                           runsCommand ? std::optional<bool>(true) : std::nullopt, std::nullopt, std::nullopt,
                           remoteOK ? std::optional<bool>(true) : std::nullopt,
                           needs && !needs->empty() ? needs : std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, guest);
        if (remoteOK && preferRemote) ticket.preferRemote = true;
        ticket.holderStart = startOf(holder);
        // Copied before the ticket is moved into the list.
        id = ticket.id;
        tickets.push_back(std::move(ticket));
    });
    if (!kept) throw QueueError("the queue could not be written; the job did not join it");
    return id;
}

void start(const std::string& id, double lease, Date now) {
    onTicket(id, [&](QueueTicket& t) {
        // A ticket already running is left alone, so a second start does not reset its start time
        // or lease.
        if (!isWaiting(t) || t.cancelled) return;
        t.state = QueueTicket::State::running;
        t.started = now;
        t.leaseUntil = leaseEnd(now, lease);
        // These describe the wait that has just ended. The separate waitReasons is kept, because
        // the history record takes it over.
        t.waitReason.reset();
        t.waitCount.reset();
    });
}

bool extend(const std::string& id, double lease, Date now) {
    return update([&](std::vector<QueueTicket>& tickets) {
        sweep(tickets, now);
        for (QueueTicket& t : tickets) {
            // The first ticket with this id settles the answer; if it is not running, keepTurn is
            // skipped and the lease stays as it was.
            if (t.id == id) return isRunning(t) && keepTurn(t, lease, now);
        }
        return false;
    });
}

bool renew(const std::string& label, std::optional<std::int32_t> agent, double lease, Date now) {
    if (!agent) return false;
    return update([&](std::vector<QueueTicket>& tickets) {
        sweep(tickets, now);
        for (QueueTicket& t : tickets) {
            // Running is part of the match, so a waiting ticket with the same agent and label is
            // passed over and a running one further on is still found.
            if (t.agent == agent && t.label == label && isRunning(t)) return keepTurn(t, lease, now);
        }
        return false;
    });
}

void hand(const std::string& id, std::int32_t holder) {
    onTicket(id, [&](QueueTicket& t) {
        t.holder = holder;
        // The start ticks identify the process behind the pid, so the two must change together.
        t.holderStart = startOf(holder);
    });
}

void requeue(const std::string& id) {
    onTicket(id, [](QueueTicket& t) {
        t.state = QueueTicket::State::waiting;
        t.started.reset();
        // The runner and its remote details go together: setRemoteState and the setRemotePaused
        // that takes an id act only while a runner is set.
        t.runner.reset();
        t.runnerName.reset();
        t.remoteState.reset();
        t.remotePaused.reset();
        t.seen = Clock::now();
    });
}

void report(const std::string& id, std::optional<std::int64_t> silentSeconds,
            std::optional<std::int64_t> limitSeconds) {
    onTicket(id, [&](QueueTicket& t) {
        // Both values are overwritten, so an absent argument clears the earlier figure.
        t.silentSeconds = silentSeconds;
        t.limitSeconds = limitSeconds;
    });
}

void markLoadSeen(const std::string& id) {
    onTicket(id, [](QueueTicket& t) { t.loadSeen = true; });
}

void notePeak(const std::string& id, const JobLoad& reading) {
    onTicket(id, [&](QueueTicket& t) {
        // The peak is judged by cpu alone and the whole reading is stored, so its other figures
        // belong to that same moment. A first reading needs a cpu of 0 or more; after a peak of
        // 40, another 40 changes nothing and 41 replaces it.
        if ((!t.peakLoad && reading.cpu >= 0) || (t.peakLoad && reading.cpu > t.peakLoad->cpu)) t.peakLoad = reading;
    });
}

void markSimulator(const std::string& id) {
    onTicket(id, [](QueueTicket& t) {
        // The check keeps a ticket that already needs a simulator unchanged. Otherwise the
        // existing needs are kept and the new one is added at the end.
        if (!t.needsSimulator()) {
            std::vector<std::string> needs = t.needs.value_or(std::vector<std::string>{});
            needs.push_back("simulator");
            t.needs = std::move(needs);
        }
    });
}

void setRemotePaused(const std::string& id, const std::optional<std::string>& reason) {
    onTicket(id, [&](QueueTicket& t) {
        if (t.runner) t.remotePaused = reason;
    });
}

void setRemotePaused(std::int32_t holder, const std::optional<std::string>& reason) {
    change([&](std::vector<QueueTicket>& tickets) {
        for (QueueTicket& t : tickets) {
            // Found by holder instead of id: the first running ticket of that holder takes the
            // reason, and the search ends there.
            if (t.holder == holder && isRunning(t)) {
                t.remotePaused = reason;
                return;
            }
        }
    });
}

void setRemoteState(const std::string& id, RemoteState state) {
    onTicket(id, [&](QueueTicket& t) {
        if (t.runner) t.remoteState = state;
    });
}

void finish(const std::string& id, std::optional<std::int32_t> status, bool timedOut,
            std::optional<QueueRecord::Result> stopped, Date now, const std::optional<JobLoad>& endLoad) {
    change([&](std::vector<QueueTicket>& tickets) {
        auto it = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) { return t.id == id; });
        if (it == tickets.end()) return;
        // A ticket that never got its turn ends as gaveUp, whatever the arguments say. For a
        // running one, an explicit stop result beats the timeout, which beats the exit status;
        // with none of these, or status 0, it is done.
        QueueRecord::Result result = QueueRecord::Result::gaveUp;
        if (isRunning(*it)) {
            if (stopped) result = *stopped;
            else if (timedOut) result = QueueRecord::Result::timedOut;
            else if (status && *status != 0) result = QueueRecord::Result::failed;
            else result = QueueRecord::Result::done;
        }
        // The record is built from the ticket, so this must come before the erase, which
        // invalidates `it`.
        appendHistory({QueueRecord(*it, now, result, status, endLoad)}, now);
        tickets.erase(it);
    });
}

bool reorder(std::vector<QueueTicket>& tickets, const std::string& id, Move move) {
    std::vector<QueueTicket*> line = lineOf(tickets);
    auto at = std::find_if(line.begin(), line.end(), [&](const QueueTicket* t) { return t->id == id; });
    if (at == line.end()) return false;
    const std::ptrdiff_t i = at - line.begin();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(line.size());
    std::ptrdiff_t target = i;
    switch (move) {
    case Move::first: target = 0; break;
    // The ends are clamped, so moving the first ticket up or the last one down leaves target equal
    // to i and reports no change.
    case Move::up: target = i <= 1 ? 0 : i - 1; break;
    case Move::down: target = std::min(i + 1, n - 1); break;
    case Move::last: target = n - 1; break;
    }
    if (target == i) return false;

    // The line's present order values are dealt out again by position. They must strictly rise, or
    // neighbours would tie: 5, 5, 5 becomes 5, 5.001, 5.002.
    std::vector<double> keys;
    for (const QueueTicket* t : line) keys.push_back(t->order());
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (!(keys[k] > keys[k - 1])) keys[k] = keys[k - 1] + 0.001;
    }
    // Read before the erase invalidates `at`. The target is the final position: in A B C D, moving
    // B down has target 2; erasing gives A C D and inserting gives A C B D.
    QueueTicket* moving = *at;
    line.erase(at);
    line.insert(line.begin() + target, moving);
    // The whole line gets ranks, not just the moved ticket: with keys 10, 20, 30, moving C first
    // gives C 10, A 20, B 30.
    for (std::size_t k = 0; k < line.size(); ++k) line[k]->rank = keys[k];
    return true;
}

bool canMove(const std::vector<QueueTicket>& tickets, const std::string& id, Move move) {
    // reorder writes ranks into the list it is given, so the trial runs on a copy and the caller's
    // tickets stay unchanged.
    std::vector<QueueTicket> copy = tickets;
    return reorder(copy, id, move);
}

bool move(const std::string& id, Move move) {
    return update([&](std::vector<QueueTicket>& tickets) { return reorder(tickets, id, move); });
}

bool runNow(const std::string& id) {
    bool acted = false;
    onTicket(id, [&](QueueTicket& t) {
        if (!isWaiting(t) || t.cancelled) return;
        // The state stays waiting; the mark takes the ticket out of lineOf, so it can no longer be
        // reordered.
        t.forced = true;
        acted = true;
    });
    return acted;
}

bool remove(const std::string& id) {
    bool acted = false;
    onTicket(id, [&](QueueTicket& t) {
        // The old flag is read before it is set, so a second removal answers false. Running
        // tickets are marked as well.
        acted = !t.cancelled;
        t.cancelled = true;
    });
    return acted;
}

std::set<std::int32_t> turnHolders(const std::vector<QueueTicket>& tickets, const std::set<std::int32_t>& guests) {
    std::set<std::int32_t> holders;
    for (const QueueTicket& t : tickets) {
        // Guest work is recognised in two ways, by the ticket's own mark or by its holder being in
        // `guests`. A holder with several running tickets appears once.
        if (isRunning(t) && !t.guest && !guests.count(t.holder)) holders.insert(t.holder);
    }
    return holders;
}

bool ownWorkBusy(const std::vector<QueueTicket>& tickets, const std::set<std::int32_t>& guests) {
    return std::any_of(tickets.begin(), tickets.end(), [&](const QueueTicket& t) {
        // Cancelled tickets do not count here, while turnHolders still includes a cancelled ticket
        // that is running.
        return !t.cancelled && !t.guest && !guests.count(t.holder);
    });
}

std::int64_t waitingBehind(const std::vector<QueueTicket>& tickets) {
    return std::count_if(tickets.begin(), tickets.end(), [](const QueueTicket& t) { return isWaiting(t) && !t.cancelled; });
}

}  // namespace JobQueue
