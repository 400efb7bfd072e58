#pragma once
// The one event an assistant hands the hook on standard input, with every missing or
// mistyped member read as its default, so no input is ever an error.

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

// The input in `text`; anything that is not a JSON object reads as an empty one.
Input parseInput(std::string_view text);

}  // namespace Hook
