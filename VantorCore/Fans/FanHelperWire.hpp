#pragma once
// The helper's socket speaks JSON lines. A request is {"id":N,"op":OP,"args":{...}} (the
// heartbeat carries no id and gets no reply); a reply is {"id":N,"text":...} for the
// status and {"id":N,"ok":...,"message":...} for everything else.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace FanHelperWire {

// The operations' names on the wire.
inline constexpr std::string_view opStatus = "statusWithReply:";
inline constexpr std::string_view opSetFan = "setFan:mode:rpm:reply:";
inline constexpr std::string_view opResetAll = "resetAllWithReply:";
inline constexpr std::string_view opHeartbeat = "heartbeat";
inline constexpr std::string_view opSetMemoryLimit = "setMemoryLimit:megabytes:reply:";
inline constexpr std::string_view opSetLastRank = "setLastRank:reply:";
inline constexpr std::string_view opSmartctlReading = "smartctlReadingOfDisk:reply:";

// The longest line either side reads; a longer one ends the link.
inline constexpr std::size_t longestLine = 64 * 1024;

// One JSON value as a line: compact, invalid UTF-8 replaced, ending in "\n".
std::string line(const nlohmann::json& value);

// The line as a JSON object; nothing when it is not JSON or not an object. A number
// beyond what a double holds (1e400) reads as null, so the request it stands in is
// answered as one with a bad value.
std::optional<nlohmann::json> object(std::string_view line);

// A whole number of the JSON value within [low, high]; nothing for anything else (a
// fraction, a text, a number out of range).
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value, std::int64_t low, std::int64_t high);

// A speed: a finite number within the range of 64-bit integers.
std::optional<double> speed(const nlohmann::json& value);

}  // namespace FanHelperWire
