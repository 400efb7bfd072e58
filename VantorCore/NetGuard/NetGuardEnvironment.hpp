#pragma once
// Everything the internet guard's runner needs from the system, as seven operations it
// is given, so that the same logic runs on the machine and against a test's fakes. Every
// operation may be called from any thread.

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardEvent.hpp"
#include "VantorCore/NetGuard/NetGuardService.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct NetGuardEnvironment {
    // The network links in the system's order of preference.
    std::function<std::vector<NetGuardService>()> services;
    // Probes one link over that interface; with `portal` it also looks for a sign-in
    // page when the internet answers. Blocks until it has an answer (never absent).
    std::function<NetGuardResult(const std::string& interface, bool portal)> check;
    // Asks that exactly these interfaces be ranked last and every interface ranked by an
    // earlier call and not listed now go back to its own rank. Returns at once; the
    // completion is called later, on any thread, with whether it worked.
    std::function<void(const std::vector<std::string>& interfaces, std::function<void(bool)> completion)> rank;
    // The interface the system sends through now.
    std::function<std::optional<std::string>()> primary;
    // Cumulative traffic per interface; a count may fall back by 2^32 when it wraps.
    std::function<std::map<std::string, std::uint64_t>()> counters;
    // Seconds on a clock that keeps counting during sleep.
    std::function<double()> now;
    // The wall clock.
    std::function<Date()> date;
};
