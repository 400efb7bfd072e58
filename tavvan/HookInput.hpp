#pragma once
// The one event an assistant hands the hook on standard input, with every missing or
// mistyped member read as its default, so no input is ever an error. Input past the
// hook's bounds (more than 16 MiB, nesting deeper than 64 levels) is not read at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hook {

// What the hook and the simulator gate read of the tool's input object.
struct ToolInput {
    std::string command;               // "command"; empty when missing or not a text
    std::string action;                // "action"; empty when missing or not a text
    std::vector<std::string> targets;  // "device", then "udid": each when a non-empty text
};

struct Input {
    std::string event = "PreToolUse";  // "hook_event_name"
    std::string session = "?";         // "session_id"
    std::string tool;                  // "tool_name"
    ToolInput toolInput;               // "tool_input"
};

// The most of standard input the hook reads; longer input is not an event.
inline constexpr std::size_t maxInputBytes = 16 * 1024 * 1024;

// The input in `text`; anything that is not a JSON object reads as an empty one. None for
// a document nested deeper than 64 levels: it is not read, and the hook says nothing.
std::optional<Input> parseInput(std::string_view text);

}  // namespace Hook
