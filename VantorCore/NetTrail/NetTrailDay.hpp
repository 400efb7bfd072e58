#pragma once
// One calendar day of the network trail: the AI sessions and the destinations they reached,
// the traffic of everything else, the owners learned and the new-owner alerts. Kept as
// days/YYYY-MM-DD.json; the application, paired devices and the collector read the same form.

#include "VantorCore/NetTrail/NetTrailEntry.hpp"
#include "VantorCore/NetTrail/NetTrailSession.hpp"

#include <map>
#include <vector>

struct NetTrailSessionDay {
    NetTrailSession session;
    std::map<std::string, NetTrailEntry> entries;  // by entry key
    std::int64_t udpNoAddress = 0;  // UDP flows that closed without a remote address

    static NetTrailSessionDay of(NetTrailSession session) { return {std::move(session), {}, 0}; }

    std::int64_t connections() const;
    std::uint64_t bytes() const;
    // Largest first: bytes, then connections, then label in descending order.
    std::vector<NetTrailEntry> sorted() const;

    friend bool operator==(const NetTrailSessionDay&, const NetTrailSessionDay&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("session", self.session)("entries", self.entries)("udpNoAddress", self.udpNoAddress);
    }
};

// An AI session reached an owner it had not reached before.
struct NetTrailAlert {
    Date date;
    std::string session;  // the session's key
    std::string agent;
    std::string owner;
    std::optional<std::uint32_t> asn;
    std::optional<std::string> name;

    friend bool operator==(const NetTrailAlert&, const NetTrailAlert&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("session", self.session)("agent", self.agent)("owner", self.owner)("asn", self.asn)(
            "name", self.name);
    }
};

// Traffic of processes outside AI sessions.
struct NetTrailTotals {
    std::int64_t connections = 0;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;

    friend bool operator==(const NetTrailTotals&, const NetTrailTotals&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("connections", self.connections)("rx", self.rx)("tx", self.tx);
    }
};

struct NetTrailDay {
    std::string date;  // "YYYY-MM-DD", local calendar
    std::map<std::string, NetTrailSessionDay> sessions;  // by session key
    NetTrailTotals other;
    std::vector<NetTrailAlert> alerts;         // at most ten, in the order raised
    std::vector<NetTrailAlert> alertsOverCap;  // the rest
    std::vector<std::string> learned;          // owners first reached while learning, each once
    Date updated;                              // last connection or close booked; when opened, that time

    static NetTrailDay opened(std::string date, Date updated) {
        NetTrailDay d;
        d.date = std::move(date);
        d.updated = updated;
        return d;
    }

    // Largest first: bytes, then connections.
    std::vector<NetTrailSessionDay> sortedSessions() const;

    friend bool operator==(const NetTrailDay&, const NetTrailDay&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("sessions", self.sessions)("other", self.other)("alerts", self.alerts)(
            "alertsOverCap", self.alertsOverCap)("learned", self.learned)("updated", self.updated);
    }
};
