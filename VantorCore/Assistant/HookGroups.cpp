/*
 * Recognises, checks, adds and removes this program's groups inside a `hooks` object, where each
 * event name leads to an array of groups. Ownership is read from the command text alone, through
 * ownsHook, and the checks and both edits build on it. The edits take the object by value and
 * return the new one, so the caller stores the result. Values of an unexpected type are tested
 * before use, because the settings belong to the user.
 */
#include "VantorCore/Assistant/HookGroups.hpp"

#include <string_view>

namespace Integration {

namespace {

using nlohmann::json;

// The groups under `event`: an array, else none.
const json* groupsUnder(const json& hooks, const char* event) {
    // The pointer leads into `hooks` and holds only until that event's value is changed or
    // removed.
    if (!hooks.is_object()) return nullptr;
    auto found = hooks.find(event);
    return found != hooks.end() && found->is_array() ? &*found : nullptr;
}

bool runsOurHook(const json& hook) {
    if (!hook.is_object()) return false;
    auto command = hook.find("command");
    if (command == hook.end() || !command->is_string()) return false;
    // get_ref throws on another type, hence the is_string test above.
    const std::string& text = command->get_ref<const std::string&>();
    return text.find("tavvan hook") != std::string::npos || text.find("tavvan' hook") != std::string::npos;
}

// A group with a string matcher matches only the row with that matcher; one without
// matches only a row without.
bool matchesRow(const json& group, const HookSpec& row) {
    auto matcher = group.find("matcher");
    if (matcher == group.end() || !matcher->is_string()) return row.matcher == nullptr;
    // The null test must come first, as comparing a std::string with a null pointer is undefined.
    return row.matcher != nullptr && matcher->get_ref<const std::string&>() == row.matcher;
}

json groupFor(const HookSpec& row, const std::string& command) {
    json group = json::object();
    group["hooks"] = json::array({json{{"type", "command"}, {"command", command}, {"timeout", row.timeout}}});
    if (row.matcher) group["matcher"] = row.matcher;
    return group;
}

// The array without our groups; what is not an object stays as it was.
json withoutOwnGroups(const json& groups) {
    json kept = json::array();
    for (const json& group : groups)
        if (!ownsHook(group)) kept.push_back(group);
    return kept;
}

}  // namespace

bool ownsHook(const json& group) {
    if (!group.is_object()) return false;
    auto hooks = group.find("hooks");
    if (hooks == group.end() || !hooks->is_array()) return false;
    for (const json& hook : *hooks)
        if (runsOurHook(hook)) return true;
    return false;
}

bool hooksComplete(const json& hooks) {
    for (const HookSpec& row : hookSpecs) {
        const json* groups = groupsUnder(hooks, row.event);
        bool matched = false;
        // Two rows share PreToolUse, and each needs its own group: one with the matcher
        // "Bash|Task|Agent" satisfies the third row but not the fourth.
        if (groups)
            for (const json& group : *groups)
                if (group.is_object() && ownsHook(group) && matchesRow(group, row)) matched = true;
        if (!matched) return false;
    }
    return true;
}

bool holdsOwnHook(const json& hooks) {
    if (!hooks.is_object()) return false;
    for (const auto& [event, groups] : hooks.items()) {
        if (!groups.is_array()) continue;
        for (const json& group : groups)
            if (ownsHook(group)) return true;
    }
    return false;
}

json putHooks(json hooks, const std::string& command) {
    if (!hooks.is_object()) hooks = json::object();
    for (const HookSpec& row : hookSpecs) {
        const json* groups = groupsUnder(hooks, row.event);
        // The filtered copy is complete before the assignment replaces the array that `groups`
        // points to.
        hooks[row.event] = groups ? withoutOwnGroups(*groups) : json::array();
    }
    // A second pass, because PreToolUse stands in the table twice: stripping and adding in one
    // loop would make the fourth row remove the group just added for the third.
    for (const HookSpec& row : hookSpecs) hooks[row.event].push_back(groupFor(row, command));
    return hooks;
}

json withoutOwnHooks(json hooks) {
    if (!hooks.is_object()) return json::object();
    json kept = json::object();
    for (auto& [event, groups] : hooks.items()) {
        if (!groups.is_array()) continue;
        json left = withoutOwnGroups(groups);
        // An event that held only our groups vanishes, so {"SessionStart": [ours]} gives {}.
        if (!left.empty()) kept[event] = std::move(left);
    }
    return kept;
}

}  // namespace Integration
