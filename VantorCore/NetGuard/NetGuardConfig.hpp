#pragma once
// The internet guard's configuration: the links it watches in priority order and the
// owner's settings, stored as netguard.json in the data directory.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardService.hpp"

#include <optional>
#include <string>
#include <vector>

// One configured link; its place in the list is its priority.
struct NetGuardLink {
    std::string id;        // the service's id
    bool enabled = false;  // probed, and may be switched to
    bool metered = false;  // a paid link: probed less often, its traffic counted

    bool operator==(const NetGuardLink&) const = default;

    // All three keys are required when read.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("enabled", self.enabled)("metered", self.metered);
    }
};

struct NetGuardConfig {
    bool enabled = false;
    bool paused = false;  // keeps probing, chooses and switches nothing
    std::vector<NetGuardLink> links;
    std::optional<std::string> pinned;  // the link the owner chose by hand
    std::optional<Date> pinnedUntil;
    std::optional<Date> pausedUntil;
    bool autoReturn = true;
    double interval = 5.0;                  // seconds between probes of a link
    double suspectInterval = 2.0;           // a suspect link, or every link while urgent
    double meteredInterval = 30.0;          // a metered link in use
    double meteredStandbyInterval = 300.0;  // a metered link waiting; 0 or less: not probed
    int failuresToLeave = 3;
    int successesToReturn = 6;
    double returnHold = 60.0;  // healthy this long before the guard returns to a link
    double penalty = 300.0;    // a link just left is passed over this long
    double grace = 20.0;       // failures not counted this long after a wake or a return
    bool notifySwitch = true;
    bool notifyBack = true;
    bool notifyDown = true;
    std::int64_t monthlyWarningMB = 0;  // 0: no warning

    // Numbers compare by value; every field takes part.
    bool operator==(const NetGuardConfig&) const = default;

    // A copy with the time limits that lie at or before `date` applied: an expired pause
    // is lifted, an expired pin removed.
    NetGuardConfig current(Date date) const;

    // A copy with one enabled link appended for every service not yet configured, in the
    // order given; a name holding a mobile or tethering word makes the link metered.
    // Configured links keep their place and flags, also when their service is gone.
    NetGuardConfig merged(const std::vector<NetGuardService>& services) const;

    template <class Io, class Self> static void members(Io& io, Self& self) {
        io("enabled", self.enabled)("paused", self.paused)("links", self.links)("pinned", self.pinned)(
            "pinnedUntil", self.pinnedUntil)("pausedUntil", self.pausedUntil)("autoReturn", self.autoReturn)(
            "interval", self.interval)("suspectInterval", self.suspectInterval)("meteredInterval", self.meteredInterval)(
            "meteredStandbyInterval", self.meteredStandbyInterval)("failuresToLeave", self.failuresToLeave)(
            "successesToReturn", self.successesToReturn)("returnHold", self.returnHold)("penalty", self.penalty)(
            "grace", self.grace)("notifySwitch", self.notifySwitch)("notifyBack", self.notifyBack)(
            "notifyDown", self.notifyDown)("monthlyWarningMB", self.monthlyWarningMB);
    }
};

// Every key is written but the three optionals that hold nothing. On reading every key
// is optional (missing or null keeps the default); a value of the wrong type, or a link
// without one of its keys, throws JsonError: the whole configuration does not read.
void jsonEncode(Json::Writer& w, const NetGuardConfig& config);
void jsonDecode(const Json::Value& v, NetGuardConfig& config);
