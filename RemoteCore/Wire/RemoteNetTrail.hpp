#pragma once
// Today's network trail as a paired device sees it.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One destination of today's network trail.
struct RemoteNetTrailLine {
    std::string label;                 // host name, else network owner
    std::optional<std::string> owner;  // when label is a host name
    std::int64_t connections = 0;
    std::uint64_t bytes = 0;  // received and sent

    friend bool operator==(const RemoteNetTrailLine& a, const RemoteNetTrailLine& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("label", self.label)("owner", self.owner)("connections", self.connections)("bytes", self.bytes);
    }
};

// A network owner reached for the first time.
struct RemoteNetTrailNewOwner {
    std::string owner;
    std::string agent;
    std::optional<std::string> name;  // the host name reached
    Date date{};

    friend bool operator==(const RemoteNetTrailNewOwner& a, const RemoteNetTrailNewOwner& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("owner", self.owner)("agent", self.agent)("name", self.name)("date", self.date);
    }
};

// The network-trail page of a status.
struct RemoteNetTrail {
    std::string state;  // "starting", "ok", "learning", "degraded", "unavailable" or "off"
    std::optional<Date> learningUntil;
    std::int64_t sessions = 0;
    std::vector<RemoteNetTrailNewOwner> newOwners;
    std::int64_t more = 0;                // alerts over the day's cap, not listed
    std::vector<RemoteNetTrailLine> top;  // at most eight, heaviest first
    Date updated{};
    using Line = RemoteNetTrailLine;
    using NewOwner = RemoteNetTrailNewOwner;

    friend bool operator==(const RemoteNetTrail& a, const RemoteNetTrail& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("state", self.state)("learningUntil", self.learningUntil)("sessions", self.sessions)(
            "newOwners", self.newOwners)("more", self.more)("top", self.top)("updated", self.updated);
    }
};
