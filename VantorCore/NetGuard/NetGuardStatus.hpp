#pragma once
// What the internet guard publishes: its state with one entry per link, and one recorded
// switch with the names of the links and the traffic of the episode that ended.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardEvent.hpp"
#include "VantorCore/NetGuard/NetGuardService.hpp"
#include "VantorCore/NetGuard/NetGuardUsage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NetGuardLinkStatus {
    NetGuardService service;  // its id is the link's id
    bool enabled = false;
    bool metered = false;
    NetGuardHealth health = NetGuardHealth::unknown;
    std::optional<NetGuardUsage> usage;

    bool operator==(const NetGuardLinkStatus&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("service", self.service)("enabled", self.enabled)("metered", self.metered)("health", self.health)("usage",
                                                                                                          self.usage);
    }
};

struct NetGuardStatus {
    bool enabled = false;
    bool paused = false;
    std::optional<std::string> pinned;
    std::optional<Date> pausedUntil;  // only while paused
    std::optional<Date> pinnedUntil;  // only while pinned
    std::optional<std::string> active;
    bool onBackup = false;     // the link in use is not the first enabled one
    std::optional<Date> since;  // when the guard went onto a backup; only while on one
    bool everythingDown = false;
    bool refused = false;       // the system did not follow the ranking, now withdrawn
    bool cannotSwitch = false;  // a ranking is wanted but could not be applied
    bool ranking = false;       // a ranking is held
    std::vector<NetGuardLinkStatus> links;  // configured links that exist, in order
    Date date = Clock::now();

    bool operator==(const NetGuardStatus&) const = default;

    // The optionals are left out when none; every other key is required when read.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("enabled", self.enabled)("paused", self.paused)("pinned", self.pinned)("pausedUntil", self.pausedUntil)(
            "pinnedUntil", self.pinnedUntil)("active", self.active)("onBackup", self.onBackup)("since", self.since)(
            "everythingDown", self.everythingDown)("refused", self.refused)("cannotSwitch", self.cannotSwitch)(
            "ranking", self.ranking)("links", self.links)("date", self.date);
    }
};

struct NetGuardHistoryEntry {
    NetGuardEvent event;
    std::optional<std::string> fromName;  // the service name of the event's `from`
    std::optional<std::string> toName;
    std::optional<std::uint64_t> bytes;  // failover and back: episode bytes of the link left

    bool operator==(const NetGuardHistoryEntry&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("event", self.event)("fromName", self.fromName)("toName", self.toName)("bytes", self.bytes);
    }
};
