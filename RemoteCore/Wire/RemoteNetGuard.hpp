#pragma once
// The internet guard as a paired device sees and steers it.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One link of the internet guard.
struct RemoteNetLink {
    std::string id;  // the network service's identifier
    std::string name;
    bool wifi = false;
    bool enabled = false;                     // the owner lets the guard use it
    bool metered = false;                     // traffic is counted and it is probed rarely
    std::string health;                       // "unknown", "ok", "suspect", "down", "portal" or "absent"
    std::optional<std::uint64_t> monthBytes;  // counted this month, metered links only

    friend bool operator==(const RemoteNetLink& a, const RemoteNetLink& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("wifi", self.wifi)("enabled", self.enabled)("metered", self.metered)(
            "health", self.health)("monthBytes", self.monthBytes);
    }
};

// One event of the internet guard.
struct RemoteNetEvent {
    Date date{};
    std::string kind;                    // "failover", "back", "manual", "allDown" or "restored"
    std::string from;                    // the link left; empty when none
    std::string to;                      // the link taken; empty when none
    std::optional<std::string> why;      // "ok", "failed", "portal" or "absent"
    std::optional<std::uint64_t> bytes;  // traffic counted on the link left

    friend bool operator==(const RemoteNetEvent& a, const RemoteNetEvent& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("kind", self.kind)("from", self.from)("to", self.to)("why", self.why)("bytes",
                                                                                                    self.bytes);
    }
};

// The internet-guard page of a status.
struct RemoteNetGuard {
    bool paused = false;
    std::optional<Date> pausedUntil;
    std::optional<std::string> pinned;  // the link the owner pinned
    std::optional<Date> pinnedUntil;
    std::optional<std::string> active;  // the link in use
    bool onBackup = false;              // off the primary link
    std::optional<Date> since;          // when the primary link was left
    bool everythingDown = false;
    bool refused = false;       // the system did not follow the guard's choice
    bool cannotSwitch = false;  // the privileged helper did not answer
    std::optional<bool> ranking;
    std::vector<RemoteNetLink> links;    // in the owner's order
    std::vector<RemoteNetEvent> events;  // newest first, at most five

    // What the page shows first; never coded.
    enum class State { paused, refused, cannotSwitch, down, checking, pinned, backup, fine };

    // The first that holds: paused, refused, cannot switch, everything down, no active
    // link (checking), pinned, on a backup link; else fine.
    State state() const;
    // True unless the guard is checking or fine.
    bool needsAttention() const;
    // The name of the first link with that identifier; empty for none.
    std::string linkName(const std::optional<std::string>& id) const;
    // A link that may be folded away: not checked or not connected, not metered, neither
    // active nor pinned, and not the first enabled link.
    bool isFoldable(const RemoteNetLink& link) const;

    friend bool operator==(const RemoteNetGuard& a, const RemoteNetGuard& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("paused", self.paused)("pausedUntil", self.pausedUntil)("pinned", self.pinned)(
            "pinnedUntil", self.pinnedUntil)("active", self.active)("onBackup", self.onBackup)("since", self.since)(
            "everythingDown", self.everythingDown)("refused", self.refused)("cannotSwitch", self.cannotSwitch)(
            "ranking", self.ranking)("links", self.links)("events", self.events);
    }
};

// What the owner asks of the internet guard.
struct RemoteNetGuardAction {
    std::string action;                   // "pause", "resume", "pin" or "unpin"
    std::optional<std::string> link;      // for "pin"
    std::optional<std::int64_t> minutes;  // for "pause" and "pin"

    friend bool operator==(const RemoteNetGuardAction& a, const RemoteNetGuardAction& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("action", self.action)("link", self.link)("minutes", self.minutes);
    }
};
