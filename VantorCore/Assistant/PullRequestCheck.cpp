/*
 * Converts a check state to its raw name and back, for plain text and for JSON. Both directions
 * use one table, so what jsonEncode writes for a listed state is a name stateFrom looks up there.
 */
#include "VantorCore/Assistant/PullRequestCheck.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

constexpr std::pair<PullRequestCheck::State, std::string_view> stateNames[] = {
    {PullRequestCheck::State::passed, "passed"},
    {PullRequestCheck::State::failed, "failed"},
    {PullRequestCheck::State::running, "running"},
    {PullRequestCheck::State::none, "none"},
};

}  // namespace

std::string_view rawValue(PullRequestCheck::State state) { return RawNames::nameOf(stateNames, state); }

std::optional<PullRequestCheck::State> PullRequestCheck::stateFrom(std::string_view raw) {
    return RawNames::valueOf(stateNames, raw);
}

void jsonEncode(Json::Writer& w, const PullRequestCheck::State& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, PullRequestCheck::State& state) {
    auto parsed = PullRequestCheck::stateFrom(v.asText());
    // Thrown before the assignment, so an unknown name leaves `state` as it was.
    if (!parsed) throw Json::JsonError("unknown check state");
    state = *parsed;
}
