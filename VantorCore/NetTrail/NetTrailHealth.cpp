/*
 * Reads, judges and names the states of the health record. A single name table serves both
 * directions of the JSON coding, so a state written by one side reads back as the same state. The
 * collector's side settles the attribution state from its counters, and a reader loads the record
 * and reduces its three states and its age to one.
 */
#include "VantorCore/NetTrail/NetTrailHealth.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <chrono>

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace netTrailHealthNames {

using State = NetTrailHealth::State;

constexpr std::pair<State, std::string_view> stateNames[] = {
    {State::starting, "starting"}, {State::ok, "ok"},   {State::learning, "learning"},
    {State::degraded, "degraded"}, {State::unavailable, "unavailable"}, {State::off, "off"},
};

}  // namespace netTrailHealthNames

std::string_view rawValue(NetTrailHealth::State state) { return RawNames::nameOf(netTrailHealthNames::stateNames, state); }

std::optional<NetTrailHealth::State> netTrailHealthState(std::string_view text) {
    return RawNames::valueOf(netTrailHealthNames::stateNames, text);
}

void jsonEncode(Json::Writer& w, const NetTrailHealth::State& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, NetTrailHealth::State& state) {
    auto parsed = netTrailHealthState(v.asText());
    // Throws before the assignment, so an unknown name fails the decode and leaves the target as
    // it was.
    if (!parsed) throw Json::JsonError("unknown trail health state");
    state = *parsed;
}

void NetTrailHealth::takeAttribution(std::int64_t asked, std::int64_t unknownChain) {
    // With 60 asked, 3 unknown give 60 > 60, still ok; 4 give 80 > 60, degraded.
    if (asked >= 50) {
        // unknownChain / asked > 0.05, in whole numbers.
        attribution = unknownChain * 20 > asked ? State::degraded : State::ok;
    } else if (attribution == State::starting && collector == State::ok) {
        attribution = State::ok;
    }
}

NetTrailHealth::State NetTrailHealth::overall(Date now) const {
    // Tested before the age, so a collector switched off hours ago still reads as off and not as
    // degraded.
    if (collector == State::unavailable || collector == State::off) return collector;
    if (std::chrono::duration<double>(now - updated).count() > staleAfter) return State::degraded;
    auto any = [&](State s) { return collector == s || names == s || attribution == s; };
    if (any(State::starting)) return State::starting;
    if (collector == State::ok && names == State::ok && attribution == State::ok) return State::ok;
    // Reached by mixed states too: an ok collector with unavailable names, or with a part still
    // learning, ends here.
    return State::degraded;
}

std::optional<NetTrailHealth> NetTrailHealth::load() { return load(VantorStore::directory()); }

std::optional<NetTrailHealth> NetTrailHealth::load(const std::filesystem::path& dataDirectory) {
    return VantorStore::readDocument<NetTrailHealth>(dataDirectory / "nettrail" / "health.json");
}

std::string NetTrailHealth::currentMacBuild(const std::filesystem::path& procRoot) {
    return TextFile::readTrimmed(procRoot / "sys/kernel/osrelease").value_or("");
}
