#pragma once
// The network trail's answer for an AI agent (the MCP tool `network_trail`): where the
// agent's own session went on one day, read from that day's file. Other sessions, remote
// addresses and the known owners never appear in it, and nothing can be changed through it.
// The answer is always one compact JSON object (agent form: keys sorted, "/" unescaped).

#include "Platform/Clock.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/NetTrail/NetTrailEntry.hpp"
#include "VantorCore/NetTrail/NetTrailSession.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace NetTrailAnswer {

inline constexpr std::size_t entryLimit = 100;

inline constexpr std::string_view offNote =
    "The owner has not switched the network trail on (Tavrin Kelvane → Настройки → ИИ → «Сетевой след»).";
inline constexpr std::string_view noSessionNote = "This MCP server does not run under an AI session.";
// Followed by the day key and ".".
inline constexpr std::string_view nothingNote = "Nothing recorded for this session on ";

// A day key as the day files are named: four, two and two ASCII digits joined by "-".
// Only such a key is looked up.
bool isDayKey(std::string_view key);

// One destination: connections, bytes in and out, first and last (UTC, "Z"), the name
// and owner where known ("private or unknown network" when neither is), and new_owner
// only when true.
Compact::Table entryObject(const NetTrailEntry& entry);

// The answer for `date` (today's key in the local calendar when none) about the session
// that `session` finds; `session` is asked only when the trail is on. Settings, health and
// the day file are read from the data directory.
std::string answer(const std::optional<std::string>& date,
                   const std::function<std::optional<NetTrailSession>()>& session, Date now = Clock::now());

// The answer about the session the process `pid` runs under: its ancestors are walked to an
// AI agent with the configuration's agent names, their command lines read under the
// process's one-second deadline.
std::string networkTrailAnswer(const std::optional<std::string>& date, std::int32_t pid);

}  // namespace NetTrailAnswer
