/*
 * Translates refusals to and from their wire words, and makes and checks the text ids of screen
 * streams. Both directions of translation read one table, so they cannot disagree. Probe ids carry
 * the stream prefix too, so a new probe id also passes the stream check.
 */
#include "RemoteCore/Wire/RemoteScreen.hpp"

#include "Platform/Random.hpp"
#include "VantorCore/Text/RawNames.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace RemoteScreen {

namespace {

constexpr std::pair<Refusal, std::string_view> refusalWords[] = {
    {Refusal::notAllowed, "not-allowed"},
    {Refusal::sharingOff, "sharing-off"},
    {Refusal::busy, "busy"},
    {Refusal::unknown, "unknown"},
};

constexpr std::string_view streamPrefix = "screen:";
constexpr std::string_view probePrefix = "screen:probe-";
constexpr std::size_t maxStreamID = 64;

std::string shortUuid() {
    std::string id = Random::uuid().substr(0, 8);
    // Taking unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id;
}

}  // namespace

std::string_view rawValue(Refusal refusal) { return RawNames::nameOf(refusalWords, refusal); }

std::optional<Refusal> refusalFrom(std::string_view raw) { return RawNames::valueOf(refusalWords, raw); }

Refusal refusalOf(const std::optional<std::string>& word) {
    return word ? refusalFrom(*word).value_or(Refusal::unknown) : Refusal::unknown;
}

bool isStreamID(std::string_view text) {
    if (!text.starts_with(streamPrefix)) return false;
    // Counts decoded characters, not bytes, and gives up at the 65th, so a very long text costs no
    // more than 65 steps. Exactly 64, prefix included, passes.
    std::size_t characters = 0;
    while (!text.empty() && characters <= maxStreamID) {
        text.remove_prefix(Utf8::decodeFirst(text).length);
        ++characters;
    }
    return text.empty() && characters <= maxStreamID;
}

bool isProbe(std::string_view id) { return id.starts_with(probePrefix); }

std::string newStreamID() { return std::string(streamPrefix) + shortUuid(); }

std::string newProbeID() { return std::string(probePrefix) + shortUuid(); }

}  // namespace RemoteScreen
