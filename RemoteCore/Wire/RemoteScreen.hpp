#pragma once
// Screen-stream identifiers and the words that say why a stream was refused or ended.

#include <optional>
#include <string>
#include <string_view>

namespace RemoteScreen {

enum class Refusal { notAllowed, sharingOff, busy, unknown };

// "not-allowed", "sharing-off", "busy" or "unknown".
std::string_view rawValue(Refusal refusal);
// The refusal whose word is exactly `raw`; nothing for any other text.
std::optional<Refusal> refusalFrom(std::string_view raw);
// How a reader takes a "screen.closed" answer's word: a missing or foreign word is `unknown`.
Refusal refusalOf(const std::optional<std::string>& word);

// True for a text that begins with "screen:" and is at most 64 characters long.
bool isStreamID(std::string_view text);
// True for an id that only asks whether sharing would be allowed ("screen:probe-…").
bool isProbe(std::string_view id);
// "screen:" and 8 lower-case characters of a fresh random UUID.
std::string newStreamID();
// "screen:probe-" and 8 lower-case characters of a fresh random UUID.
std::string newProbeID();

}  // namespace RemoteScreen
