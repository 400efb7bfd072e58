#pragma once
// Follows each VPN tunnel from one reading to the next: notices tunnels coming up, and
// records a tunnel missing for `debounce` seconds as a drop with a likely cause. A plain
// value, changed in place by its one user on one thread.

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"
#include "VantorCore/NetTrail/VPNDrop.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct VPNWatch {
    struct Session {
        std::string name;
        Date since;
        std::pair<std::uint64_t, std::uint64_t> last;                // counters at the last look that saw it
        std::vector<std::pair<Date, std::uint64_t>> traffic;         // looks of the last 600 s: bytes since the look before
        std::optional<Date> missingSince;
        friend bool operator==(const Session& x, const Session& y) { return x.name == y.name && x.since == y.since; }
    };

    struct Update {
        std::vector<std::string> up;   // tunnels that came up, in the reading's order
        std::vector<VPNDrop> drops;
    };

    static constexpr double debounce = 8.0;

    std::map<std::string, Session> sessions;
    std::optional<std::set<std::string>> underlay;
    std::optional<Date> networkChanged;
    std::optional<Date> sleepStarted;
    std::optional<Date> woke;
    std::optional<Date> lastLook;
    bool started = false;

    void willSleep(Date at);
    void didWake(Date at);
    void forget(const std::string& name);
    Update update(const VPNDetect::Reading& reading, const std::vector<VPNDrop>& history, Date now);
};
