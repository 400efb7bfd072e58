#pragma once
// What one decision of the overload guard asks for: processes to slow, restore, stop and
// continue, memory ceilings to set or lift, and the events to log and show. Steps and
// events live in memory only; the record they change is OverloadGuard.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Something a step or an owner's action did, for the action log and notices.
struct OverloadGuard::Event {
    // A slowing phase began; `count` processes were demoted by this step.
    struct Slowed {
        std::int64_t count = 0;
        bool operator==(const Slowed&) const = default;
    };
    // A slowing phase ended; `count` processes were released in it (0 when none counted).
    struct Restored {
        std::int64_t count = 0;
        bool operator==(const Restored&) const = default;
    };
    // A tree was stopped.
    struct PausedTree {
        OverloadGuard::Paused tree;
        bool operator==(const PausedTree&) const = default;
    };
    // A stopped tree was continued; `byTime` when the longest pause ran out rather than
    // because memory became safe again.
    struct Resumed {
        OverloadGuard::Paused tree;
        bool byTime = false;
        bool operator==(const Resumed&) const = default;
    };
    // A process with the owner's ceiling ended at or near its ceiling.
    struct CeilingHit {
        std::string name;
        std::uint64_t bytes = 0;
        bool operator==(const CeilingHit&) const = default;
    };
    // A process of a guest job ended at or near the guest ceiling.
    struct GuestCeilingHit {
        std::string name;
        std::uint64_t bytes = 0;
        std::int32_t guest = 0;
        bool operator==(const GuestCeilingHit&) const = default;
    };

    std::variant<Slowed, Restored, PausedTree, Resumed, CeilingHit, GuestCeilingHit> value;

    static Event slowed(std::int64_t count) { return Event{Slowed{count}}; }
    static Event restored(std::int64_t count) { return Event{Restored{count}}; }
    static Event paused(OverloadGuard::Paused tree) { return Event{PausedTree{std::move(tree)}}; }
    static Event resumed(OverloadGuard::Paused tree, bool byTime) { return Event{Resumed{std::move(tree), byTime}}; }
    static Event ceilingHit(std::string name, std::uint64_t bytes) { return Event{CeilingHit{std::move(name), bytes}}; }
    static Event guestCeilingHit(std::string name, std::uint64_t bytes, std::int32_t guest) {
        return Event{GuestCeilingHit{std::move(name), bytes, guest}};
    }

    // The case this event is, when it is that case; else null.
    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }

    bool operator==(const Event&) const = default;
};

// The actions one step asks for, in the order the application carries them out.
struct OverloadGuard::Step {
    std::vector<std::int32_t> demote;    // to background priority
    std::vector<std::int32_t> restore;   // back to normal priority
    std::vector<std::int32_t> pause;     // to stop
    std::vector<std::int32_t> resume;    // to continue
    std::vector<Event> events;           // what happened, in order
    std::vector<std::int32_t> limit;     // to give the owner's ceiling `ceilingMB`
    std::vector<std::int32_t> unlimit;   // to lift the ceiling from
    std::int64_t ceilingMB = 0;          // the owner's ceiling for `limit`, megabytes
    std::vector<std::int32_t> guestLimit;  // to give the guest ceiling `guestCeilingMB`
    std::int64_t guestCeilingMB = 0;     // the guest ceiling as handed to the step, megabytes

    // True when there is nothing to demote, restore, pause or resume; events and the
    // ceiling lists do not count. The application applies only a step that is not empty.
    bool isEmpty() const { return demote.empty() && restore.empty() && pause.empty() && resume.empty(); }
    // True when a ceiling is to be set or lifted: only then is the helper asked.
    bool touchesHelper() const { return !limit.empty() || !unlimit.empty() || !guestLimit.empty(); }

    bool operator==(const Step&) const = default;
};
