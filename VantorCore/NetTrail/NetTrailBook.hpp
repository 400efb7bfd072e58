#pragma once
// The day book of the network trail: turns the collector's flow observations into the open
// day (sessions, destinations, the traffic of everything else) and the known-owners table,
// and raises an alert the first time an AI session reaches an owner nobody knew or expected
// once the learning period is over. It writes no files: its caller saves `day()` and
// `known()`. The stored day of a date it rolls onto comes through the loader it was given.
//
// Not safe for concurrent use: its caller serializes every call.

#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"
#include "VantorCore/NetTrail/NetOwner.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

class NetTrailBook {
public:
    // Alerts one day keeps in `alerts`; later ones of that day go to `alertsOverCap`.
    static constexpr std::size_t dailyCap = 10;
    // Flows held between their connection and their close; past this the oldest is forgotten.
    static constexpr std::size_t openLimit = 65536;

    // The stored day of a date key, none when there is none (or it does not read).
    using DayLoader = std::function<std::optional<NetTrailDay>(const std::string& key)>;

    NetTrailBook(NetTrailDay day, KnownOwners known, DayLoader storedDay = {});

    const NetTrailDay& day() const { return day_; }
    const KnownOwners& known() const { return known_; }
    std::size_t openFlows() const { return open_.size(); }

    // When `at` falls on another local day than the open one (later or earlier), hands back
    // the open day and continues the stored day of the new date, or an empty one.
    std::optional<NetTrailDay> rollIfNeeded(Date at);

    // "n:" host name, else "o:" owner name, else "a:unknown" (public) or "a:private".
    static std::string entryKey(const std::optional<std::string>& name, const std::optional<NetOwner>& owner,
                                const NetAddress& address);

    // A flow got its remote address. Returns the alert to deliver now, if any.
    std::optional<NetTrailAlert> connection(std::int64_t source, const std::optional<NetTrailSession>& session,
                                            const NetAddress& address, const std::optional<NetOwner>& owner,
                                            const std::optional<std::string>& name, Date at);
    // A flow ended with these byte counts.
    void closed(std::int64_t source, const std::optional<NetTrailSession>& session, std::uint64_t rx,
                std::uint64_t tx, bool udpWithoutAddress, Date at);

    // Declares an owner expected (on) or not any more (off).
    void expect(const std::string& owner, bool on);
    // Starts a new learning period at `at`.
    void restartLearning(Date at);
    void replaceKnown(KnownOwners known);

private:
    struct OpenFlow {
        std::optional<std::string> session;  // none: outside any AI session
        std::string entry;
        std::list<std::int64_t>::iterator age;
    };

    void remember(std::int64_t source, std::optional<std::string> session, std::string entry);
    NetTrailSessionDay& sessionDay(const NetTrailSession& session);

    NetTrailDay day_;
    KnownOwners known_;
    DayLoader storedDay_;
    std::unordered_map<std::int64_t, OpenFlow> open_;
    std::list<std::int64_t> ages_;  // open flows, oldest first
};
