/*
 * Keeps a state per link and turns probe results into the choice of one active link. record and
 * presence write the states, due reads them to say what to probe, and decide reads them to move
 * active_, so a caller repeats due, record and decide with times from one clock. Once the off and
 * paused cases are out of the way, decide takes one path per call: a pin, leaving an unhealthy
 * link, keeping or returning, or a first choice. everythingDown_ keeps allDown from being reported
 * again until something clears it. Nothing here locks, so calls from several threads must be
 * serialized by the caller.
 */
#include "VantorCore/NetGuard/NetGuardEngine.hpp"

#include <algorithm>
#include <iterator>
#include <set>

NetGuardEngine::NetGuardEngine(NetGuardConfig config) : config_(std::move(config)) {}

// Gives a copy: a change counts once it is written back to states_. An unknown id reads as a
// default state and is not inserted.
NetGuardEngine::LinkState NetGuardEngine::stateOf(const std::string& id) const {
    auto found = states_.find(id);
    return found == states_.end() ? LinkState{} : found->second;
}

NetGuardHealth NetGuardEngine::healthOf(const std::string& id) const { return stateOf(id).health; }

// unknown and suspect are not unhealthy, so the link in use survives its first failures and an
// unprobed link can be chosen at the start.
bool NetGuardEngine::unhealthy(const std::string& id) const {
    NetGuardHealth h = healthOf(id);
    return h == NetGuardHealth::down || h == NetGuardHealth::portal || h == NetGuardHealth::absent;
}

bool NetGuardEngine::configured(const std::string& id) const {
    return std::any_of(config_.links.begin(), config_.links.end(), [&](const NetGuardLink& l) { return l.id == id; });
}

// The pointers lead into config_.links and die when config_ is replaced; decide therefore replaces
// it before asking for any.
std::vector<const NetGuardLink*> NetGuardEngine::enabledLinks() const {
    std::vector<const NetGuardLink*> out;
    for (const NetGuardLink& l : config_.links) {
        if (l.enabled) out.push_back(&l);
    }
    return out;
}

const NetGuardLink* NetGuardEngine::enabledLink(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    for (const NetGuardLink& l : config_.links) {
        if (l.enabled && l.id == *id) return &l;
    }
    return nullptr;
}

void NetGuardEngine::update(NetGuardConfig config) {
    config_ = std::move(config);
    // A link that is merely disabled keeps its state, penalty included.
    std::erase_if(states_, [&](const auto& entry) { return !configured(entry.first); });
    if (!config_.enabled || config_.paused) {
        active_.reset();
        everythingDown_ = false;
        // Cleared so that chooseFirst starts a fresh wait when the guard is resumed.
        startedAt_.reset();
    }
}

void NetGuardEngine::starting(double now, double window) {
    for (const NetGuardLink& l : config_.links) {
        LinkState s = stateOf(l.id);
        s.wakingUntil = now + window;
        states_[l.id] = s;
    }
    // Shifted because chooseFirst waits `grace` seconds from startedAt_. With now 100, window 60
    // and grace 20 this is 140, and the wait ends at 160, which is now + window.
    startedAt_ = now + window - config_.grace;
}

void NetGuardEngine::woke(double now) {
    for (const NetGuardLink& l : config_.links) {
        LinkState s = stateOf(l.id);
        s.failures = 0;
        s.successes = 0;
        s.okSince.reset();
        s.lastProbe.reset();
        s.graceUntil = now + config_.grace;
        s.wakingUntil = now + config_.grace;
        states_[l.id] = s;
    }
    startedAt_ = now;
}

// A link without a state is ignored. A returned interface is not yet called healthy: clearing
// lastProbe makes the link due, and its health stays absent until a result is recorded. While
// wakingUntil lies ahead, record turns a missing interface into unknown, so repeated calls record
// it again until it finally counts as absent.
void NetGuardEngine::presence(const std::string& id, bool present, double now) {
    auto found = states_.find(id);
    if (found == states_.end()) return;
    bool absent = found->second.health == NetGuardHealth::absent;
    if (present && absent) {
        found->second.lastProbe.reset();
    } else if (!present && !absent) {
        record(id, NetGuardResult::absent, now);
    }
}

void NetGuardEngine::record(const std::string& id, NetGuardResult result, double now) {
    if (!configured(id)) return;
    LinkState s = stateOf(id);
    switch (result) {
    case NetGuardResult::ok:
        s.health = NetGuardHealth::ok;
        s.failures = 0;
        s.successes += 1;
        if (!s.okSince) s.okSince = now;
        break;
    case NetGuardResult::failed:
    case NetGuardResult::portal:
        // A link back from a missing interface has its first failures forgiven.
        if (s.health == NetGuardHealth::absent) s.graceUntil = now + config_.grace;
        s.successes = 0;
        s.okSince.reset();
        if (s.graceUntil > now) {
            s.health = NetGuardHealth::unknown;
        } else if (result == NetGuardResult::failed) {
            s.failures += 1;
            // With failuresToLeave 3, the first and second failures in a row give suspect, the
            // third down.
            s.health = s.failures < config_.failuresToLeave ? NetGuardHealth::suspect : NetGuardHealth::down;
        } else {
            // Raised to at least the limit, so a plain failure after a portal answer gives down at
            // once and not suspect: with a limit of 3, portal leaves 3 and the failure makes 4.
            s.failures = std::max(config_.failuresToLeave, s.failures + 1);
            s.health = NetGuardHealth::portal;
        }
        break;
    case NetGuardResult::absent:
        s.successes = 0;
        s.okSince.reset();
        if (s.wakingUntil > now) {
            s.health = NetGuardHealth::unknown;
            s.failures = 0;
        } else {
            s.health = NetGuardHealth::absent;
            s.failures = config_.failuresToLeave;
        }
        break;
    }
    s.lastProbe = now;
    states_[id] = s;
}

std::vector<std::string> NetGuardEngine::due(double now) const {
    if (!config_.enabled) return {};
    std::vector<const NetGuardLink*> links = enabledLinks();
    auto activeAt = std::find_if(links.begin(), links.end(), [&](const NetGuardLink* l) { return active_ && l->id == *active_; });
    bool inUse = activeAt != links.end();
    // An unknown or suspect link in use is urgent too. Backups are then probed faster, metered
    // ones included, because leaveUnhealthy accepts none whose health is not ok.
    bool urgent = !config_.paused && !config_.pinned && (!active_ || healthOf(*active_) != NetGuardHealth::ok);

    std::vector<std::string> out;
    for (auto it = links.begin(); it != links.end(); ++it) {
        const NetGuardLink& link = **it;
        LinkState s = stateOf(link.id);
        // Tested before any interval, so even a metered link with a standby interval of 0 gets its
        // first probe, and another after woke.
        if (!states_.contains(link.id) || !s.lastProbe) {
            out.push_back(link.id);
            continue;
        }
        double interval = config_.interval;
        if (urgent) {
            interval = config_.suspectInterval;
        } else if (inUse && it == activeAt) {
            interval = link.metered ? config_.meteredInterval : config_.interval;
        } else if (s.health == NetGuardHealth::suspect) {
            interval = config_.suspectInterval;
        } else if (link.metered && (!inUse || it > activeAt)) {
            if (config_.meteredStandbyInterval <= 0) continue;
            interval = config_.meteredStandbyInterval;
        }
        if (now - *s.lastProbe >= interval) out.push_back(link.id);
    }
    return out;
}

// With a base of 60, failovers at 0, 200 and 400 seen at 500 give 180 seconds; at 601 the first
// has left the short window and the hold is 60 again.
double NetGuardEngine::returnHold(double now) const {
    auto recent = std::count_if(failovers_.begin(), failovers_.end(), [&](double t) { return now - t < flapStable; });
    auto burst = std::count_if(failovers_.begin(), failovers_.end(), [&](double t) { return now - t < flapWindow; });
    if (burst >= 5 || recent >= 6) return config_.returnHold * 10;
    if (burst >= 3) return config_.returnHold * 3;
    return config_.returnHold;
}

std::vector<NetGuardEvent> NetGuardEngine::decide(double now, Date date) {
    // Stored back, so an expired pin or pause stays gone in later calls and config() shows it.
    config_ = config_.current(date);
    std::vector<NetGuardEvent> events;
    if (!config_.enabled || config_.paused) {
        active_.reset();
        everythingDown_ = false;
        return events;
    }
    // A pin holds whatever its link's health and raises no allDown. A pin to a missing or disabled
    // link falls through to the automatic choice.
    if (const NetGuardLink* pin = enabledLink(config_.pinned)) {
        if (active_ != pin->id) {
            events.push_back(NetGuardEvent{NetGuardEvent::Kind::manual, active_, pin->id, std::nullopt, date});
            active_ = pin->id;
        }
        if (everythingDown_ && healthOf(pin->id) == NetGuardHealth::ok) {
            everythingDown_ = false;
            events.push_back(NetGuardEvent{NetGuardEvent::Kind::restored, std::nullopt, pin->id, std::nullopt, date});
        }
        return events;
    }
    if (enabledLink(active_)) {
        if (unhealthy(*active_)) {
            leaveUnhealthy(now, date, events);
        } else {
            keepOrReturn(now, date, events);
        }
    } else {
        chooseFirst(now, date, events);
    }
    return events;
}

void NetGuardEngine::leaveUnhealthy(double now, Date date, std::vector<NetGuardEvent>& events) {
    // A copy, because active_ is overwritten before the event that names the old link is made.
    const std::string old = *active_;
    std::vector<const NetGuardLink*> candidates;
    for (const NetGuardLink* l : enabledLinks()) {
        if (l->id != old && states_.contains(l->id) && healthOf(l->id) == NetGuardHealth::ok) candidates.push_back(l);
    }
    if (!candidates.empty()) {
        auto free = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const NetGuardLink* l) { return stateOf(l->id).penalizedUntil <= now; });
        // When all candidates are penalized the first is taken anyway: it answers, the old link
        // does not.
        const NetGuardLink* chosen = free != candidates.end() ? *free : candidates.front();
        NetGuardHealth was = healthOf(old);
        NetGuardResult why = was == NetGuardHealth::absent ? NetGuardResult::absent
                           : was == NetGuardHealth::portal ? NetGuardResult::portal
                                                           : NetGuardResult::failed;
        LinkState left = stateOf(old);
        left.penalizedUntil = now + config_.penalty;
        states_[old] = left;
        active_ = chosen->id;
        // Drops times that returnHold no longer counts, which keeps the list short without
        // changing its result.
        std::erase_if(failovers_, [&](double t) { return !(now - t < flapStable); });
        failovers_.push_back(now);
        everythingDown_ = false;
        events.push_back(NetGuardEvent{NetGuardEvent::Kind::failover, old, chosen->id, why, date});
        return;
    }
    if (everythingDown_) return;
    for (const NetGuardLink* l : enabledLinks()) {
        if (!unhealthy(l->id)) return;  // someone may still answer: wait
    }
    everythingDown_ = true;
    events.push_back(NetGuardEvent{NetGuardEvent::Kind::allDown, old, std::nullopt, std::nullopt, date});
}

// Looks at links ahead of the active one, where penalties play no part. With the defaults and
// answers every 5 seconds from 0, the sixth success comes at 25 but the return waits for 60. One
// failure outside the grace or within it restarts both conditions. Returns are not added to
// failovers_, so they do not lengthen the hold.
void NetGuardEngine::keepOrReturn(double now, Date date, std::vector<NetGuardEvent>& events) {
    if (everythingDown_ && healthOf(*active_) == NetGuardHealth::ok) {
        everythingDown_ = false;
        events.push_back(NetGuardEvent{NetGuardEvent::Kind::restored, std::nullopt, *active_, std::nullopt, date});
    }
    if (!config_.autoReturn) return;
    double hold = returnHold(now);
    for (const NetGuardLink* l : enabledLinks()) {
        if (l->id == *active_) break;
        auto found = states_.find(l->id);
        if (found == states_.end()) continue;
        const LinkState& s = found->second;
        if (s.health == NetGuardHealth::ok && s.successes >= config_.successesToReturn && s.okSince && now - *s.okSince >= hold) {
            events.push_back(NetGuardEvent{NetGuardEvent::Kind::back, *active_, l->id, std::nullopt, date});
            active_ = l->id;
            return;
        }
    }
}

// Takes the first link not known to be unhealthy, without an event. everythingDown_ stays set even
// then; keepOrReturn clears it and reports restored once that link answers.
void NetGuardEngine::chooseFirst(double now, Date date, std::vector<NetGuardEvent>& events) {
    std::vector<const NetGuardLink*> links = enabledLinks();
    active_.reset();
    for (const NetGuardLink* l : links) {
        if (!unhealthy(l->id)) {
            active_ = l->id;
            break;
        }
    }
    if (!startedAt_) startedAt_ = now;
    if (links.empty() || active_ || everythingDown_) return;
    // Gives links time to come up before allDown is reported.
    if (now - *startedAt_ < config_.grace) return;
    everythingDown_ = true;
    events.push_back(NetGuardEvent{NetGuardEvent::Kind::allDown, std::nullopt, std::nullopt, std::nullopt, date});
}
