/*
 * Fills an Input from JSON text by overwriting its defaults where a member exists and is a text.
 * parseInput() reads the top level and toolInput() the nested object, both through textMember(),
 * which makes a mistyped member look like a missing one.
 */
#include "tavvan/HookInput.hpp"

#include "VantorCore/Json/BoundedParse.hpp"

namespace Hook {

namespace {

using nlohmann::json;

// The member `key` of `object` when it is a text.
const std::string* textMember(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

void take(const json& object, const char* key, std::string& into) {
    // An empty text still replaces the default: a "session_id" of "" gives an empty session, not
    // "?".
    if (const std::string* text = textMember(object, key)) into = *text;
}

ToolInput toolInput(const json& object) {
    ToolInput input;
    take(object, "command", input.command);
    take(object, "action", input.action);
    for (const char* key : {"device", "udid"}) {
        const std::string* text = textMember(object, key);
        if (text && !text->empty()) input.targets.push_back(*text);
    }
    return input;
}

}  // namespace

std::optional<Input> parseInput(std::string_view text) {
    Input input;
    const Json::Parsed parsed = Json::parseBounded(text);
    if (parsed.outcome == Json::Parsed::Outcome::beyondBounds) return std::nullopt;
    const json& document = parsed.document;
    // Valid JSON such as `[]` returns the defaults, so it still counts as a PreToolUse event, with
    // no tool.
    if (!document.is_object()) return input;
    take(document, "hook_event_name", input.event);
    take(document, "session_id", input.session);
    take(document, "tool_name", input.tool);
    const auto tool = document.find("tool_input");
    if (tool != document.end() && tool->is_object()) input.toolInput = toolInput(*tool);
    return input;
}

}  // namespace Hook
