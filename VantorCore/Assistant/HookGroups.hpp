#pragma once
// This program's hook groups in Claude Code's settings: the table of the four groups, which
// groups are ours, and putting them in or taking them out of a `hooks` object. Included by
// the integration's sources and tests only.

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace Integration {

struct HookSpec {
    const char* event;
    const char* matcher;  // null: the group has no matcher
    int timeout;          // seconds
};

// In the order the groups are written.
inline constexpr std::array<HookSpec, 4> hookSpecs{{
    {"SessionStart", nullptr, 5},
    {"UserPromptSubmit", nullptr, 5},
    {"PreToolUse", "Bash|Task|Agent", 5},
    {"PreToolUse", "mcp__Claude_Code_iOS_Simulator__.*", 90},
}};

// A group is ours when one of its hooks runs a command holding "tavvan hook" (or, with the
// path quoted, "tavvan' hook").
bool ownsHook(const nlohmann::json& group);

// True when some group of ours matches each row of the table (the row's event, the same
// matcher or none on both sides); timeouts and command paths are not compared.
bool hooksComplete(const nlohmann::json& hooks);

// True when any event holds a group of ours.
bool holdsOwnHook(const nlohmann::json& hooks);

// Under each event of the table: the other groups in their order, then ours anew from the
// table with `command`. Groups of ours under other events stay where they are.
nlohmann::json putHooks(nlohmann::json hooks, const std::string& command);

// Every event without our groups; events left empty go. May give an empty object.
nlohmann::json withoutOwnHooks(nlohmann::json hooks);

}  // namespace Integration
