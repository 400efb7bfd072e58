/*
 * Edits one event's hook list in a JSON settings file and reports whether a given program is
 * installed there. A group counts as this kind of hook when one of its commands ends in a space
 * and the flag, whatever executable comes before; installing, removing and querying all rest on
 * that test. `set` reads the file, puts its bytes aside, has `putHook` change the object through
 * `Integration::editJSON`, then judges the result by reading the file again through `state`.
 */
#include "VantorCore/Companion/PermissionHook.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Assistant/AssistantFiles.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

#include <algorithm>

namespace PermissionHook {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An empty array passes, since `all_of` holds over no elements.
bool allObjects(const json& list) {
    return list.is_array() && std::all_of(list.begin(), list.end(), [](const json& e) { return e.is_object(); });
}

// The groups of the event when they are an array of objects; else none.
json groupsOf(const json& settings) {
    if (!settings.is_object()) return json::array();
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return json::array();
    auto groups = hooks->find(std::string(event));
    if (groups == hooks->end() || !allObjects(*groups)) return json::array();
    return *groups;
}

// The commands of a group's entries; an entry without a text command gives "".
std::vector<std::string> commandsOf(const json& group) {
    std::vector<std::string> out;
    auto entries = group.find("hooks");
    if (entries == group.end() || !allObjects(*entries)) return out;
    for (const json& entry : *entries) {
        auto c = entry.find("command");
        out.push_back(c != entry.end() && c->is_string() ? c->get<std::string>() : std::string());
    }
    return out;
}

// The space in front makes the flag a separate last word: `'/a/b' --permission-hook` matches,
// `x--permission-hook` does not. One matching entry is enough to claim the group.
bool isOurs(const json& group) {
    const std::string tail = " " + std::string(flag);
    for (const std::string& c : commandsOf(group))
        if (c.ends_with(tail)) return true;
    return false;
}

json readSettings(const fs::path& file) {
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return json::object();
    json parsed = Json::parsedOrDiscarded(*bytes);
    return parsed.is_object() ? parsed : json::object();
}

}  // namespace

fs::path settingsURL() { return Paths::home() / ".claude" / "settings.json"; }

fs::path copyURL(const fs::path& file) { return fs::path(file.string() + ".before-lintra"); }

// Single quotes allow no escape inside them, so a quote in the path closes the string, adds an
// escaped quote and reopens it: `/a'b` becomes `'/a'\''b' --permission-hook`. `state` compares
// this text exactly, so a change to the quoting would turn installed hooks from `on` to
// `elsewhere`.
std::string command(std::string_view executable) {
    std::string out = "'";
    for (char c : executable) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "' " + std::string(flag);
}

State state(std::string_view executable, const fs::path& settings) {
    const std::string wanted = command(executable);
    bool any = false;
    for (const json& group : groupsOf(readSettings(settings))) {
        if (!isOurs(group)) continue;
        any = true;
        for (const std::string& c : commandsOf(group))
            if (c == wanted) return State::on;
    }
    return any ? State::elsewhere : State::off;
}

void putHook(json& settings, const std::optional<std::string>& executable) {
    if (!settings.is_object()) settings = json::object();
    json hooks = settings.contains("hooks") && settings["hooks"].is_object() ? settings["hooks"] : json::object();
    json groups = hooks.contains(std::string(event)) && allObjects(hooks[std::string(event)])
                      ? hooks[std::string(event)]
                      : json::array();
    // Groups of this kind are left out before the new one is appended, so installing twice, or
    // from a new path, still ends with one group.
    json kept = json::array();
    for (const json& group : groups)
        if (!isOurs(group)) kept.push_back(group);
    if (executable)
        kept.push_back(
            {{"hooks", json::array({{{"type", "command"}, {"command", command(*executable)}, {"timeout", 5}}})}});
    // An emptied list or object is erased rather than left as `[]` or `{}`.
    if (kept.empty())
        hooks.erase(std::string(event));
    else
        hooks[std::string(event)] = kept;
    if (hooks.empty())
        settings.erase("hooks");
    else
        settings["hooks"] = hooks;
}

bool set(const std::optional<std::string>& executable, const fs::path& settings) {
    std::error_code error;
    std::optional<std::string> bytes = Files::read(settings);
    // `symlink_status` does not follow links, so a dangling link counts as existing and stops
    // here, like a file that cannot be read.
    if (!bytes && fs::exists(fs::symlink_status(settings, error))) return false;
    if (bytes) {
        if (!Json::parsedOrDiscarded(*bytes).is_object()) return false;
        const fs::path copy = copyURL(settings);
        // An existing copy is kept; overwriting it on a later edit would replace the first bytes
        // with settings already edited.
        if (!fs::exists(fs::symlink_status(copy, error))) Files::writeAtomically(copy, *bytes, 0600);
    }
    Integration::editJSON(settings, [&](json& object) { putHook(object, executable); });
    const State now = state(executable.value_or(""), settings);
    return executable ? now == State::on : now == State::off;
}

}  // namespace PermissionHook
