/*
 * Keeps the running day's book of flows per session and destination, and raises alerts for owners
 * not met before. connection() files a flow and remembers its source; closed() finds it by that
 * source and adds the bytes to the same entry. Open flows hold keys, not pointers, so they survive
 * a change of day. Neither method changes the day itself, so rollIfNeeded() has to be called ahead
 * of them.
 */
#include "VantorCore/NetTrail/NetTrailBook.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include <algorithm>

namespace {

constexpr std::size_t addressesKept = 5;

// An entry made again from its key when a flow closes after its day rolled.
NetTrailEntry entryFromKey(const std::string& key, Date at) {
    std::optional<std::string> name, owner;
    if (key.starts_with("n:")) name = key.substr(2);
    if (key.starts_with("o:")) owner = key.substr(2);
    return NetTrailEntry::opened(std::move(name), std::move(owner), std::nullopt, at);
}

// An address among the kept texts changes nothing. The list stops at five texts while addressCount
// goes on rising.
void noteAddress(NetTrailEntry& entry, const NetAddress& address) {
    std::string text = address.description();
    if (std::find(entry.addresses.begin(), entry.addresses.end(), text) != entry.addresses.end()) return;
    if (entry.addresses.size() < addressesKept) entry.addresses.push_back(std::move(text));
    entry.addressCount += 1;
}

}  // namespace

NetTrailBook::NetTrailBook(NetTrailDay day, KnownOwners known, DayLoader storedDay)
    : day_(std::move(day)), known_(std::move(known)), storedDay_(std::move(storedDay)) {}

// Returns the finished day when the date changes, and none while it stays the same. Open flows and
// known owners carry over.
std::optional<NetTrailDay> NetTrailBook::rollIfNeeded(Date at) {
    std::string key = NetTrailFiles::dayString(at);
    if (key == day_.date) return std::nullopt;
    std::optional<NetTrailDay> stored = storedDay_ ? storedDay_(key) : std::nullopt;
    // A stored day of that date (the clock went back, the process restarted) is continued,
    // not replaced by an empty one.
    NetTrailDay next = stored && stored->date == key ? std::move(*stored) : NetTrailDay::opened(key, at);
    return std::exchange(day_, std::move(next));
}

// A name takes precedence over an owner. The prefixes keep a name and an owner with equal text
// apart, and entryFromKey() depends on them.
std::string NetTrailBook::entryKey(const std::optional<std::string>& name, const std::optional<NetOwner>& owner,
                                   const NetAddress& address) {
    if (name) return "n:" + *name;
    if (owner) return "o:" + owner->name;
    return address.isPublic() ? "a:unknown" : "a:private";
}

void NetTrailBook::remember(std::int64_t source, std::optional<std::string> session, std::string entry) {
    auto found = open_.find(source);
    if (found != open_.end()) {
        // Moves the node to the young end without invalidating the iterator stored in the flow.
        ages_.splice(ages_.end(), ages_, found->second.age);
        found->second.session = std::move(session);
        found->second.entry = std::move(entry);
        return;
    }
    if (open_.size() >= openLimit) {
        // At the limit the flow remembered longest ago makes room; a later close of it finds no
        // entry and adds no bytes. The map entry goes first because its key is read from the front
        // of the list.
        open_.erase(ages_.front());
        ages_.pop_front();
    }
    ages_.push_back(source);
    open_.emplace(source, OpenFlow{std::move(session), std::move(entry), std::prev(ages_.end())});
}

// Title and transcript are filled in when they first become known and are not overwritten
// afterwards.
NetTrailSessionDay& NetTrailBook::sessionDay(const NetTrailSession& session) {
    auto [it, added] = day_.sessions.try_emplace(session.key(), NetTrailSessionDay::of(session));
    NetTrailSession& stored = it->second.session;
    if (!stored.title && session.title) stored.title = session.title;
    if (!stored.transcript && session.transcript) stored.transcript = session.transcript;
    return it->second;
}

std::optional<NetTrailAlert> NetTrailBook::connection(std::int64_t source,
                                                      const std::optional<NetTrailSession>& session,
                                                      const NetAddress& address, const std::optional<NetOwner>& owner,
                                                      const std::optional<std::string>& name, Date at) {
    day_.updated = at;
    if (!session) {
        day_.other.connections += 1;
        // Remembered without a session, so that closed() adds its bytes to `other`.
        remember(source, std::nullopt, std::string());
        return std::nullopt;
    }
    std::string key = entryKey(name, owner, address);
    NetTrailSessionDay& sessionDay = this->sessionDay(*session);
    auto [it, added] = sessionDay.entries.try_emplace(key);
    NetTrailEntry& entry = it->second;
    if (added) {
        entry = NetTrailEntry::opened(name, owner ? std::optional(owner->name) : std::nullopt,
                                      owner ? std::optional(owner->asn) : std::nullopt, at);
    } else if (!entry.owner && owner) {
        // An entry opened under a name before its owner was known gets the owner now; its key
        // stays the same.
        entry.owner = owner->name;
        entry.asn = owner->asn;
    }
    entry.connections += 1;
    entry.last = at;
    noteAddress(entry, address);

    std::optional<NetTrailAlert> alert;
    if (owner && address.isPublic() && !known_.knows(owner->name)) {
        // Recorded at once, so the next connection to this owner raises nothing, whether this one
        // was learned, alerted or over the cap.
        known_.owners[owner->name] = KnownOwners::Owner{at, session->agent};
        entry.newOwner = true;
        if (known_.learning(at)) {
            // replaceKnown() can make an owner new again on the same day, so the list is checked
            // for duplicates.
            if (std::find(day_.learned.begin(), day_.learned.end(), owner->name) == day_.learned.end())
                day_.learned.push_back(owner->name);
        } else {
            NetTrailAlert raised{at, session->key(), session->agent, owner->name, owner->asn, name};
            // Past the cap the alert is kept in the day but not returned to the caller.
            if (day_.alerts.size() >= dailyCap) {
                day_.alertsOverCap.push_back(std::move(raised));
            } else {
                // The day takes a copy before the original is moved into the result.
                day_.alerts.push_back(raised);
                alert = std::move(raised);
            }
        }
    }
    remember(source, session->key(), std::move(key));
    return alert;
}

void NetTrailBook::closed(std::int64_t source, const std::optional<NetTrailSession>& session, std::uint64_t rx,
                          std::uint64_t tx, bool udpWithoutAddress, Date at) {
    auto found = open_.find(source);
    if (found == open_.end()) {
        // A source that is not remembered has no entry for its bytes; only the UDP count is kept,
        // and only with a session.
        if (udpWithoutAddress && session) sessionDay(*session).udpNoAddress += 1;
        return;
    }
    // Taken out before the erase destroys it, as the keys and the list position are still needed.
    OpenFlow flow = std::move(found->second);
    ages_.erase(flow.age);
    open_.erase(found);
    day_.updated = at;

    auto toOther = [&] {
        day_.other.rx += rx;
        day_.other.tx += tx;
    };
    if (!flow.session) return toOther();
    auto stored = day_.sessions.find(*flow.session);
    if (stored == day_.sessions.end()) {
        // The flow opened before the day rolled: its session is made again when known.
        if (!session || session->key() != *flow.session) return toOther();
        // A flow opened at 23:59 and closed at 00:01 has its bytes counted in the new day. If the
        // session is not passed in or has another key, they go to `other`.
        stored = day_.sessions.emplace(*flow.session, NetTrailSessionDay::of(*session)).first;
    }
    auto [it, added] = stored->second.entries.try_emplace(flow.entry);
    NetTrailEntry& entry = it->second;
    if (added) entry = entryFromKey(flow.entry, at);
    entry.rx += rx;
    entry.tx += tx;
    // A close dated before the latest connection, as after a clock change, does not move `last`
    // back.
    entry.last = std::max(entry.last, at);
}

// Switching on twice keeps one copy, and switching off an absent owner does nothing. The record of
// owners already met is not touched.
void NetTrailBook::expect(const std::string& owner, bool on) {
    std::vector<std::string>& expected = known_.expected;
    if (on) {
        if (std::find(expected.begin(), expected.end(), owner) == expected.end()) expected.push_back(owner);
    } else {
        std::erase(expected, owner);
    }
}

// Owners already met stay known; only the start of the learning period moves.
void NetTrailBook::restartLearning(Date at) { known_.learningSince = at; }

// Replaces the expected list and the learning start along with the owners; alerts already in the
// day remain.
void NetTrailBook::replaceKnown(KnownOwners known) { known_ = std::move(known); }
