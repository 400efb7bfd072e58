/*
 * Stores and reloads the summary of paired machines, dropping a loaded one whose timestamp is too
 * old or too far ahead.
 */
#include "VantorCore/Lending/MacsBeacon.hpp"

#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace MacsBeacon {

bool Mac::overloaded() const { return level == "overloaded" || level == "critical"; }

const std::vector<std::string>& Mac::reasonsIn(std::string_view language) const {
    // A translated list that is present but empty is still returned; only an absent one falls back
    // to English.
    if (language == "ru" && reasonsRu) return *reasonsRu;
    if (language == "he" && reasonsHe) return *reasonsHe;
    return reasons;
}

std::filesystem::path url() { return VantorStore::directory() / "macs-state.json"; }

void write(const State& state, const std::filesystem::path& file) { writeJSON(state, file); }

bool fresh(Date at, Date now) {
    double age = Clock::secondsBetween(at, now);
    // The bounds differ: an age of exactly 120 is stale, while exactly -5 still passes.
    return age < freshFor && age >= -aheadAtMost;
}

std::optional<State> load(Date now, const std::filesystem::path& file) {
    std::optional<State> state = VantorStore::readDocument<State>(file);
    if (!state || !fresh(state->at, now)) return std::nullopt;
    return state;
}

}  // namespace MacsBeacon
