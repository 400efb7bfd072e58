#pragma once
// The coding assistant's hook for permission requests: a command in its user settings
// that runs a given program with "--permission-hook". Only the hook's own groups change;
// every other setting stays as it was, and the settings are copied once before the first
// edit. Only sources that already use the JSON library include this header.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace PermissionHook {

enum class State {
    off,        // no permission hook of this kind
    on,         // the exact command for the executable
    elsewhere,  // a permission hook of this kind with another command
};

inline constexpr std::string_view flag = "--permission-hook";
inline constexpr std::string_view event = "PermissionRequest";

// ".claude/settings.json" in the home folder.
std::filesystem::path settingsURL();

// The file's path followed by ".before-lintra".
std::filesystem::path copyURL(const std::filesystem::path& file);

// The path in the shell's single quotes, a space, the flag.
std::string command(std::string_view executable);

// Settings that cannot be read or are not a JSON object count as holding no hook.
State state(std::string_view executable, const std::filesystem::path& settings);

// Installs the hook for `executable` in place of every one of this kind, or removes them
// all without one. False, with nothing changed, for settings that exist but cannot be read
// or are not a JSON object; else whether the settings now hold what was asked.
bool set(const std::optional<std::string>& executable, const std::filesystem::path& settings);

// The edit `set` applies to the settings object.
void putHook(nlohmann::json& settings, const std::optional<std::string>& executable);

}  // namespace PermissionHook
