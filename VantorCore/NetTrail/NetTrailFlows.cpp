/*
 * Takes flow events one at a time and books them into the day book, attaching the AI session,
 * destination name and network owner on the way. A session is settled when a flow opens and kept
 * by source id, so later address and close events find it without asking again, except for UDP
 * without an address when the rules ask for it. A map for lookup and a list for age hold the open
 * flows, and they change together.
 */
#include "VantorCore/NetTrail/NetTrailFlows.hpp"

#include <set>

NetTrailFlows::NetTrailFlows(BookMaker makeBook, std::optional<AsnTable> table, NameMatcher& matcher,
                             SessionFinder findSession, Rules rules)
    : makeBook_(std::move(makeBook)),
      table_(std::move(table)),
      matcher_(matcher),
      findSession_(std::move(findSession)),
      rules_(rules) {}

// The book is made with the first event's time; `connect` uses `book_` directly and relies on this
// having run.
NetTrailBook& NetTrailFlows::bookAt(Date at) {
    if (!book_) book_.emplace(makeBook_(at));
    return *book_;
}

NetTrailFlows::Outcome NetTrailFlows::handle(const NetTrailFlowEvent& event) {
    Outcome outcome;
    NetTrailBook& book = bookAt(event.at);
    // Rolled before booking, so that the event counts on its own day and the finished day goes to
    // the caller.
    outcome.finished = book.rollIfNeeded(event.at);
    switch (event.kind) {
        case NetTrailFlowEvent::Kind::opened: {
            std::optional<NetTrailSession> session =
                event.sessionRecorded ? event.session : findSession_ ? findSession_(event, true) : std::nullopt;
            // Must come before `connect`, which books nothing for a source that is not in `open_`.
            keep(event.source, std::move(session));
            if (event.address) outcome.alert = connect(event, *event.address);
            outcome.booked = true;
            break;
        }
        case NetTrailFlowEvent::Kind::addressed:
            if (event.address) outcome.alert = connect(event, *event.address);
            outcome.booked = true;
            break;
        case NetTrailFlowEvent::Kind::closed: {
            std::optional<NetTrailSession> session = forget(event.source);
            bool udpWithoutAddress = event.proto == NetTrailFlowEvent::udp && !event.hadAddress;
            // The finder's new answer replaces the session kept since opening, even when it is
            // none.
            if (udpWithoutAddress && rules_.attributeUdpAtClose && findSession_) session = findSession_(event, false);
            book.closed(event.source, session, event.rx, event.tx, udpWithoutAddress, event.at);
            outcome.booked = true;
            break;
        }
        case NetTrailFlowEvent::Kind::other: break;
    }
    return outcome;
}

std::optional<NetTrailAlert> NetTrailFlows::connect(const NetTrailFlowEvent& event, const NetAddress& address) {
    auto found = open_.find(event.source);
    if (found == open_.end()) return std::nullopt;  // a flow never opened is not booked
    ++connections_;
    const std::optional<NetTrailSession>& session = found->second.session;
    // Names belong to AI sessions only, looked up for the process that made the query.
    std::optional<std::string> name;
    if (session) name = matcher_.name(event.pid, address, event.at, event.at >= rules_.countNamesFrom);
    std::optional<NetOwner> owner = table_ ? table_->owner(address) : std::nullopt;
    return book_->connection(event.source, session, address, owner, name, event.at);
}

void NetTrailFlows::keep(std::int64_t source, std::optional<NetTrailSession> session) {
    // A reused id first drops its old record; otherwise `emplace` would leave that one in place
    // and `ages_` would hold the id twice.
    forget(source);
    if (open_.size() >= NetTrailBook::openLimit) {
        open_.erase(ages_.front());
        ages_.pop_front();
    }
    ages_.push_back(source);
    open_.emplace(source, OpenFlow{std::move(session), std::prev(ages_.end())});
}

std::optional<NetTrailSession> NetTrailFlows::forget(std::int64_t source) {
    auto found = open_.find(source);
    if (found == open_.end()) return std::nullopt;
    std::optional<NetTrailSession> session = std::move(found->second.session);
    ages_.erase(found->second.age);
    open_.erase(found);
    return session;
}

std::vector<NetTrailSession> NetTrailFlows::openSessions() const {
    std::vector<NetTrailSession> sessions;
    std::set<std::string> keys;
    // Walks the flows oldest first, so a session appears once, at the place of its oldest open
    // flow.
    for (const std::int64_t source : ages_) {
        const std::optional<NetTrailSession>& session = open_.at(source).session;
        if (session && keys.insert(session->key()).second) sessions.push_back(*session);
    }
    return sessions;
}
