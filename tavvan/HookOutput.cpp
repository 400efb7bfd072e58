/*
 * Wraps each answer in a table under hookSpecificOutput and leaves the serialising to
 * Compact::json.
 */
#include "tavvan/HookOutput.hpp"

#include "VantorCore/Compact/CompactValue.hpp"

namespace Hook {

std::string adviceLine(std::string_view context, std::string_view event) {
    return Compact::json(Compact::Table{
        {"hookSpecificOutput", Compact::Table{{"additionalContext", context}, {"hookEventName", event}}}});
}

// The event name is fixed rather than passed in, because a permission can be denied only before
// the tool call runs.
std::string refusalLine(std::string_view reason) {
    return Compact::json(Compact::Table{{"hookSpecificOutput", Compact::Table{{"hookEventName", "PreToolUse"},
                                                                               {"permissionDecision", "deny"},
                                                                               {"permissionDecisionReason", reason}}}});
}

}  // namespace Hook
