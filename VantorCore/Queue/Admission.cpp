// The admission pass and the pure questions built on it.

#include "VantorCore/Queue/Admission.hpp"

#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/WaitReason.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace JobQueue {

namespace {

using Tickets = std::vector<const QueueTicket*>;

// Seconds from `then` to `now`; an absent instant is the distant past.
double age(Date now, const std::optional<Date>& then) {
    if (!then) return std::numeric_limits<double>::infinity();
    return Clock::secondsBetween(*then, now);
}

// The ticket must allow remote runs and have no attempts counted yet. Absent or empty `needs` suit
// any runner; otherwise each need has to be among the offer's capabilities.
bool fits(const RunnerOffer& offer, const QueueTicket& ticket) {
    if (ticket.remoteOK != true) return false;
    if (ticket.attempts && *ticket.attempts > 0) return false;
    if (!ticket.needs) return true;
    return std::all_of(ticket.needs->begin(), ticket.needs->end(), [&](const std::string& need) {
        return std::find(offer.capabilities.begin(), offer.capabilities.end(), need) != offer.capabilities.end();
    });
}

double memoryOf(const QueueTicket& ticket) {
    return ticket.needsSimulator() ? memoryPerSimulatorJob : memoryPerJob;
}

// How the head of the line is decided.
enum class Decision { admit, settle, wantSlots };

struct Figures {
    bool patience = false;
    bool timeClear = false;
    Tickets recent;
};

// Works out the timing facts for decideHead. A running ticket without a start time counts as
// infinitely old, so it neither delays the head nor has resources reserved.
Figures figuresFor(const Tickets& runningHere, const Tickets& forced, const Tickets& candidates, bool hardLimit,
                   bool ignoreSpacing, Date now) {
    Figures f;
    double oldest = -std::numeric_limits<double>::infinity();
    for (const QueueTicket* c : candidates) oldest = std::max(oldest, age(now, c->created));
    // Patience looks at the oldest candidate, which need not be the head, and applies only while
    // nothing runs or is forced here. It lets the head start without a free slot, unless the limit
    // is hard.
    f.patience = !hardLimit && runningHere.empty() && forced.empty() && oldest >= patience;

    bool settles = false;
    double sinceLastStart = std::numeric_limits<double>::infinity();
    for (const QueueTicket* r : runningHere) {
        double a = age(now, r->started);
        if (r->loadSeen != true && a < settling) settles = true;
        sinceLastStart = std::min(sinceLastStart, a);
        if (a < reservation) f.recent.push_back(r);
    }
    f.timeClear = ignoreSpacing || (!settles && sinceLastStart >= spacing);
    return f;
}

// When the head is not admitted, a free slot means it waits for time or resources (settle), and no
// free slot means wantSlots. Reservations are checked only when jobs started recently, the
// capacity is known and spacing is observed.
Decision decideHead(const QueueTicket& head, const Figures& f, std::int64_t used, std::int64_t slots,
                    bool ignoreSpacing, const std::optional<Capacity>& capacity) {
    const bool slotFree = used < slots;
    if (!ignoreSpacing && !f.recent.empty() && capacity) {
        // Room is kept for the recent jobs as well as the head: two recent jobs need 2 × 2 + 2 = 6
        // free cores.
        double coresNeeded = coresPerJob * static_cast<double>(f.recent.size()) + coresPerJob;
        double memoryReserved = 0;
        for (const QueueTicket* r : f.recent) memoryReserved += memoryOf(*r);
        if (capacity->cores >= coresNeeded && f.timeClear) {
            if (slotFree) {
                // One recent simulator job and a plain head need 4 + 2.5 = 6.5 GiB of free memory;
                // exactly that much is enough.
                return memoryReserved + memoryOf(head) <= capacity->memoryBytes || f.patience ? Decision::admit
                                                                                               : Decision::settle;
            }
            return f.patience ? Decision::admit : Decision::wantSlots;
        }
        if (f.timeClear && f.patience) return Decision::admit;
        return slotFree ? Decision::settle : Decision::wantSlots;
    }
    if (f.timeClear) return slotFree || f.patience ? Decision::admit : Decision::wantSlots;
    return slotFree ? Decision::settle : Decision::wantSlots;
}

}  // namespace

Admission admit(const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit, Date now,
                const std::vector<RunnerOffer>& runners, bool simulatorsDown, std::int64_t simulatorCap,
                bool ignoreSpacing, std::int64_t outsideSimulators, const std::optional<Capacity>& capacity,
                std::string_view loadReason) {
    Tickets runningHere, waiting, forced, line;
    for (const QueueTicket& t : tickets) {
        // A ticket running on a paired machine has a runner and takes no slot here.
        if (isRunning(t) && !t.runner) runningHere.push_back(&t);
        if (isWaiting(t) && !t.cancelled) waiting.push_back(&t);
    }
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const QueueTicket* a, const QueueTicket* b) { return inQueueOrder(*a, *b); });
    for (const QueueTicket* t : waiting) (t->forced ? forced : line).push_back(t);

    Admission result;
    // Forced tickets start regardless of slots, load and simulators, but count as used for the
    // rest of the pass.
    for (const QueueTicket* t : forced) result.local.push_back(t->id);

    std::vector<const RunnerOffer*> freeRunners;
    for (const RunnerOffer& offer : runners) {
        bool taken = std::any_of(tickets.begin(), tickets.end(),
                                 [&](const QueueTicket& t) { return isRunning(t) && t.runner == offer.id; });
        if (offer.isFree(now) && !taken) freeRunners.push_back(&offer);
    }
    auto someRunnerFits = [&](const QueueTicket& t) {
        return std::any_of(freeRunners.begin(), freeRunners.end(), [&](const RunnerOffer* r) { return fits(*r, t); });
    };

    std::int64_t simulatorsHere = std::count_if(runningHere.begin(), runningHere.end(),
                                                [](const QueueTicket* t) { return t->needsSimulator(); });
    // A cap below 1 means no cap, leaving only an outage to hold simulator tickets back.
    const bool simulatorBlock = simulatorCap < 1 ? simulatorsDown : simulatorsDown || simulatorsHere >= simulatorCap;

    Tickets candidates;
    for (const QueueTicket* t : line) {
        // A ticket that prefers a paired machine leaves the local contest only while a free runner
        // can take it.
        if (t->preferRemote == true && someRunnerFits(*t)) continue;
        if (simulatorBlock && t->needsSimulator()) continue;
        candidates.push_back(t);
    }

    // Simulators run outside the queue never take the last slot; a negative count is no count.
    const std::int64_t outsideCount = std::clamp<std::int64_t>(outsideSimulators, 0, std::max<std::int64_t>(slots - 1, 0));
    // With 3 slots and 5 outside simulators, outsideCount is 2, so one slot remains if the queue
    // has no job of its own here. `own` is kept apart to tell below which of the two fills the
    // slots.
    const std::int64_t own = static_cast<std::int64_t>(runningHere.size() + forced.size());
    std::int64_t used = own + outsideCount;

    // Only the first candidate is decided, so a pass starts at most one unforced ticket here, and
    // a held head is not overtaken locally by unforced tickets behind it.
    if (!candidates.empty()) {
        const QueueTicket& head = *candidates.front();
        Figures f = figuresFor(runningHere, forced, candidates, hardLimit, ignoreSpacing, now);
        switch (decideHead(head, f, used, slots, ignoreSpacing, capacity)) {
        case Decision::admit:
            result.local.push_back(head.id);
            ++used;
            break;
        case Decision::settle:
            result.blocked = Admission::Blocked{head.id, std::string(WaitReason::settling), std::nullopt};
            break;
        case Decision::wantSlots:
            // With 2 slots, one own job and one outside simulator, the queue's jobs alone would
            // leave room, so the outside count is named as the reason.
            if (own < slots && outsideCount > 0) {
                result.blocked = Admission::Blocked{head.id, std::string(WaitReason::outsideSimulators), outsideCount};
            } else if (slots != 0 && own != 0) {
                result.blocked = Admission::Blocked{head.id, std::string(WaitReason::running), own};
            } else {
                result.blocked = Admission::Blocked{head.id, std::string(loadReason), std::nullopt};
            }
            break;
        }
    }

    std::set<std::string> taken(result.local.begin(), result.local.end());
    // Goes over the whole line, not just the candidates, so a ticket held back here by the
    // simulator block can still go out when the slots are full. Each runner gets at most one
    // ticket, and a head blocked for slots can also appear in `remote`.
    for (const RunnerOffer* offer : freeRunners) {
        for (const QueueTicket* t : line) {
            if (taken.count(t->id) || !fits(*offer, *t)) continue;
            if (used >= slots || t->preferRemote == true) {
                result.remote.push_back(Admission::Remote{t->id, offer->id});
                taken.insert(t->id);
                break;
            }
        }
    }
    return result;
}

std::vector<std::string> admit(const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit, Date now) {
    return admit(tickets, slots, hardLimit, now, {}, false, 0, false, 0, std::nullopt, WaitReason::load).local;
}

bool blocks(const std::string& id, const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit,
            Date now, bool simulatorsDown, std::int64_t simulatorCap, std::int64_t outsideSimulators) {
    bool running = std::any_of(tickets.begin(), tickets.end(),
                               [&](const QueueTicket& t) { return t.id == id && isRunning(t); });
    if (!running) return false;
    std::vector<QueueTicket> others;
    for (const QueueTicket& t : tickets) {
        if (t.id != id) others.push_back(t);
    }
    // Spacing is ignored and no capacity is given, so recent starts do not hide the effect of
    // removing the ticket. With 1 slot, A running and B waiting, B is admitted once A is left out,
    // so A blocks.
    Admission pass = admit(others, slots, hardLimit, now, {}, simulatorsDown, simulatorCap, true, outsideSimulators,
                           std::nullopt, WaitReason::load);
    for (const std::string& admitted : pass.local) {
        // A forced ticket is admitted whether or not this one runs, so it proves nothing.
        bool forcedWaiting = std::any_of(others.begin(), others.end(), [&](const QueueTicket& t) {
            return t.id == admitted && isWaiting(t) && t.forced;
        });
        if (!forcedWaiting) return true;
    }
    return false;
}

// Without a health report the simulators are not taken to be down.
bool waitsForSimulators(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now) {
    return isWaiting(ticket) && ticket.needsSimulator() && health && health->believedDown(now);
}

}  // namespace JobQueue
