/*
 * Folds each reading into sessions kept by tunnel name and reports which tunnels came up and which
 * are gone. update first brings its notes on sleep and network changes up to date, then refreshes
 * the sessions of the tunnels it sees, and only then judges the missing ones, because the cause of
 * a drop is read from those notes. willSleep and didWake supply announced sleeps; a long gap
 * between two updates stands in for an unannounced one. All times come from the caller, so no
 * clock is read here.
 */
#include "VantorCore/NetTrail/VPNWatch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace vpnWatchRules {

constexpr double longGap = 60.0;
constexpr double trafficWindow = 600.0;
constexpr double sleepSlack = 60.0;
constexpr double networkSlack = 30.0;
constexpr double quietLasted = 600.0;
constexpr std::uint64_t quietBytes = 50000;
constexpr double sameLengthFloor = 1800.0;
constexpr double sameLengthSlack = 300.0;

double secondsFrom(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

// Bytes a 32-bit interface counter moved since the stored value: modulo 2^32, and a jump
// of more than three quarters of the range taken for a counter that started again.
std::uint64_t counterStep(std::uint64_t stored, std::uint64_t now) {
    // Unsigned subtraction handles the wrap: from 4294967290 to 10 is a step of 16. A counter
    // restarted from 5000000 to 1000 gives 4289968296, which is above the limit and counts as 0.
    std::uint32_t step = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(stored);
    return step > 3221225472u ? 0 : step;
}

}  // namespace vpnWatchRules

void VPNWatch::willSleep(Date at) {
    sleepStarted = at;
    // A wake left over from an earlier sleep would make a drop look too late to belong to this
    // one.
    woke.reset();
}

void VPNWatch::didWake(Date at) { woke = at; }

void VPNWatch::forget(const std::string& name) { sessions.erase(name); }

VPNWatch::Update VPNWatch::update(const VPNDetect::Reading& reading, const std::vector<VPNDrop>& history, Date now) {
    using namespace vpnWatchRules;
    Update result;

    // A long gap between looks is a sleep nobody announced.
    if (lastLook && secondsFrom(*lastLook, now) > longGap) {
        // An announced sleep that began since the last look is more exact and is kept; otherwise
        // the last look is the latest moment known to be awake.
        if (!sleepStarted || *sleepStarted < *lastLook) sleepStarted = *lastLook;
        woke = now;
    }
    lastLook = now;

    // The first reading only sets the baseline and is not a change.
    if (underlay && *underlay != reading.underlay) networkChanged = now;
    underlay = reading.underlay;

    std::set<std::string> seen;
    for (const VPNTunnel& tunnel : reading.tunnels) {
        seen.insert(tunnel.name);
        auto found = sessions.find(tunnel.name);
        Session session;
        if (found != sessions.end()) {
            session = found->second;
        } else {
            session.name = tunnel.name;
            session.since = now;
            // Starting from the present counters makes the first step 0, so bytes carried before
            // the tunnel was noticed are not counted.
            session.last = {tunnel.inBytes, tunnel.outBytes};
            // Tunnels already there at the first reading are followed but not announced.
            if (started) result.up.push_back(tunnel.name);
        }
        std::uint64_t bytes = counterStep(session.last.first, tunnel.inBytes) + counterStep(session.last.second, tunnel.outBytes);
        session.traffic.emplace_back(now, bytes);
        std::erase_if(session.traffic, [&](const auto& entry) { return secondsFrom(entry.first, now) > trafficWindow; });
        session.last = {tunnel.inBytes, tunnel.outBytes};
        // A tunnel back before its absence was recorded keeps its session, start time and traffic,
        // as if it had never gone.
        session.missingSince.reset();
        sessions[tunnel.name] = std::move(session);
    }
    started = true;

    for (auto it = sessions.begin(); it != sessions.end();) {
        Session& session = it->second;
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        Date missing = session.missingSince.value_or(now);
        // The first missing look is kept. Missing at 100 s, a look at 104 s waits, and one at 109
        // s records a drop dated 100 s.
        session.missingSince = missing;
        if (secondsFrom(missing, now) < debounce) {
            ++it;
            continue;
        }
        // Moved out first, since erasing the entry ends the life of what `session` refers to.
        Session gone = std::move(session);
        it = sessions.erase(it);

        std::uint64_t recentBytes = 0;
        for (const auto& entry : gone.traffic) recentBytes += entry.second;
        Date wokeOrNow = woke.value_or(now);
        // Sleep is blamed when it began after the tunnel came up, at most 60 s after the tunnel
        // went missing, and the loss was seen at most 60 s after waking. Asleep at 1000, awake at
        // 5000, missing at 5020 fits, and the session then ends at 1000, so the hours asleep don't
        // count as time up.
        bool sleepDrop = sleepStarted && *sleepStarted > gone.since && secondsFrom(missing, *sleepStarted) <= sleepSlack &&
                         secondsFrom(wokeOrNow, missing) <= sleepSlack;
        Date end = sleepDrop ? std::min(*sleepStarted, missing) : missing;
        double lasted = std::max(0.0, secondsFrom(gone.since, end));

        // The first matching cause wins, so a sleep hides the network change that often comes with
        // it, and quiet is considered only when the network gives no reason.
        VPNDrop::Cause cause = VPNDrop::Cause::unknown;
        if (sleepDrop) {
            cause = VPNDrop::Cause::sleep;
        } else if (reading.underlay.empty()) {
            cause = VPNDrop::Cause::network;
        } else if (networkChanged && *networkChanged > gone.since &&
                   std::abs(secondsFrom(missing, *networkChanged)) <= networkSlack) {
            cause = VPNDrop::Cause::network;
        } else if (lasted >= quietLasted && recentBytes < quietBytes) {
            cause = VPNDrop::Cause::quiet;
        }

        std::int64_t sameLength = 0;
        // Drops by sleep are left out on both sides, as their length tells of the machine's use
        // and not of a time limit on the tunnel.
        if (!sleepDrop) {
            sameLength = std::count_if(history.begin(), history.end(), [&](const VPNDrop& earlier) {
                return earlier.name == gone.name && earlier.cause != VPNDrop::Cause::sleep &&
                       earlier.lasted > sameLengthFloor && std::abs(earlier.lasted - lasted) <= sameLengthSlack;
            });
        }
        result.drops.push_back(VPNDrop{gone.name, missing, lasted, cause, recentBytes, sameLength});
    }
    return result;
}
