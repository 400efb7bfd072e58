#pragma once
// The one flow handler of the network trail: every flow event, from the live flow source,
// a recording or the trail driver's input, goes through here into the day book. It keeps
// the open flows with the AI session each was attributed to when it opened, looks up the
// owner and (for flows of a session) the host name of a remote address, rolls the book
// over at midnight and hands back what the caller must act on: a finished day to save and
// an alert to deliver. It writes nothing and asks nothing of the system itself; the
// session of a flow comes from the finder its owner gives it.
//
// Not safe for concurrent use: its caller serializes every call.

#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/NameMatcher.hpp"
#include "VantorCore/NetTrail/NetTrailBook.hpp"
#include "VantorCore/NetTrail/NetTrailFlowEvent.hpp"

#include <functional>
#include <list>
#include <optional>
#include <unordered_map>

class NetTrailFlows {
public:
    // The session a flow's process belongs to; `count` moves the attribution's counters.
    using SessionFinder = std::function<std::optional<NetTrailSession>(const NetTrailFlowEvent& event, bool count)>;
    // The book to begin with, made at the first event (its time given).
    using BookMaker = std::function<NetTrailBook(Date first)>;

    struct Rules {
        // A UDP flow that closes without ever having had an address is attributed afresh
        // when it closes (a live source); otherwise it keeps the session it opened with.
        bool attributeUdpAtClose = false;
        // Name lookups move the matcher's counters only from this time on.
        Date countNamesFrom;
    };

    struct Outcome {
        std::optional<NetTrailDay> finished;  // the day the event rolled the book off
        std::optional<NetTrailAlert> alert;   // deliver now, then save
        bool booked = false;                  // the event reached the book
    };

    NetTrailFlows(BookMaker makeBook, std::optional<AsnTable> table, NameMatcher& matcher, SessionFinder findSession,
                  Rules rules);

    Outcome handle(const NetTrailFlowEvent& event);

    // The book, none before the first event.
    NetTrailBook* book() { return book_ ? &*book_ : nullptr; }
    const NetTrailBook* book() const { return book_ ? &*book_ : nullptr; }
    // The book, made now when no event has made it yet.
    NetTrailBook& bookAt(Date at);
    const std::optional<AsnTable>& table() const { return table_; }

    // Connections booked with a remote address.
    std::int64_t connections() const { return connections_; }
    // The session of every open flow that has one, once per session key.
    std::vector<NetTrailSession> openSessions() const;

private:
    struct OpenFlow {
        std::optional<NetTrailSession> session;
        std::list<std::int64_t>::iterator age;
    };
    void keep(std::int64_t source, std::optional<NetTrailSession> session);
    std::optional<NetTrailSession> forget(std::int64_t source);
    std::optional<NetTrailAlert> connect(const NetTrailFlowEvent& event, const NetAddress& address);

    BookMaker makeBook_;
    std::optional<AsnTable> table_;
    NameMatcher& matcher_;
    SessionFinder findSession_;
    Rules rules_;
    std::optional<NetTrailBook> book_;
    std::unordered_map<std::int64_t, OpenFlow> open_;
    std::list<std::int64_t> ages_;  // open flows, oldest first
    std::int64_t connections_ = 0;
};
