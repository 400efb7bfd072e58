/*
 * Turns a progress state into its name and back through one table, so what jsonEncode writes
 * jsonDecode can read, and gives the state a rank for ordering.
 */
#include "VantorCore/Live/LiveProgressItem.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

constexpr std::pair<LiveProgressState, std::string_view> stateNames[] = {
    {LiveProgressState::working, "working"},
    {LiveProgressState::waiting, "waiting"},
    {LiveProgressState::done, "done"},
};

}  // namespace

std::string_view rawValue(LiveProgressState state) { return RawNames::nameOf(stateNames, state); }

std::optional<LiveProgressState> liveProgressStateFrom(std::string_view raw) { return RawNames::valueOf(stateNames, raw); }

int rank(LiveProgressState state) {
    switch (state) {
    case LiveProgressState::waiting: return 0;
    case LiveProgressState::working: return 1;
    case LiveProgressState::done: return 2;
    }
    // Reached only by a value outside the enumerators, which then ranks with done.
    return 2;
}

void jsonEncode(Json::Writer& w, const LiveProgressState& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, LiveProgressState& state) {
    std::optional<LiveProgressState> read = liveProgressStateFrom(v.asText());
    // Thrown before the assignment, so an unknown name leaves the caller's state as it was.
    if (!read) throw Json::JsonError("unknown live progress state");
    state = *read;
}
