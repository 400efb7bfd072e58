#include "VantorCore/Assistant/AssistantFiles.hpp"
#include "VantorCore/Assistant/HookGroups.hpp"
#include "VantorCore/Assistant/Integration.hpp"


#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Integration {

namespace {

const std::vector<std::string> removal = {"mcp", "remove", serverName, "--scope", "user"};

std::vector<std::string> adding(const std::string& linkPath) {
    return {"mcp", "add", "--transport", "stdio", "--scope", "user", serverName, "--", linkPath, "mcp"};
}

// "60", "2", "0.5": the limit as people write it.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value == std::floor(value) && std::fabs(value) < 1e15 ? "%.0f" : "%g", value);
    return text;
}

// Puts the link at `linkPath` to `executable`. What stands there goes only when it is a
// link or a file: a folder of the owner's is never removed. The error, or nothing.
std::optional<std::string> placeLink(const std::string& linkPath, const std::string& executable) {
    std::error_code error;
    fs::create_directories(fs::path(linkPath).parent_path(), error);
    if (error) return error.message();
    if (fs::read_symlink(linkPath, error) == fs::path(executable) && !error) return std::nullopt;
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return linkPath + " is not a link or a file";
        if (::unlink(linkPath.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    }
    fs::create_symlink(executable, linkPath, error);
    if (error) return error.message();
    return std::nullopt;
}

std::string registerWithClaudeCode(const Setup& setup) {
    const std::optional<std::string> claude = setup.findClaude ? setup.findClaude() : std::nullopt;
    if (!claude) return "Claude Code CLI not found: MCP server not registered (hooks still added)";
    run(*claude, removal, setup.claudeTimeout);
    const Ran added = run(*claude, adding(setup.places.linkPath), setup.claudeTimeout);
    if (added.status == 0) return std::string("Claude Code: MCP server ") + serverName + " added (user scope)";
    std::string line = "Claude Code: mcp add failed: " + added.text;
    if (added.timedOut) line += "(no answer in " + seconds(setup.claudeTimeout) + " s)";
    return line;
}

nlohmann::json serverEntry(const std::string& linkPath) {
    return nlohmann::json{{"command", linkPath}, {"args", nlohmann::json::array({"mcp"})}};
}

// An object member of `object`, or a new empty object in its place.
nlohmann::json& objectMember(nlohmann::json& object, const char* name) {
    nlohmann::json& member = object[name];
    if (!member.is_object()) member = nlohmann::json::object();
    return member;
}

}  // namespace

ConnectReport connectReport(const std::string& executable, const Setup& setup) {
    const Places& places = setup.places;
    // Hooks that could not be added would leave a half connection behind: the link and
    // the server registered, the settings as they were. Nothing starts before they can.
    if (std::optional<std::string> problem = uneditable(places.claudeSettings))
        return {{"Claude Code: could not read " + places.claudeSettings.string() + ": " + *problem +
                 "; nothing was changed"},
                true};
    std::vector<std::string> lines;
    if (std::optional<std::string> failed = placeLink(places.linkPath, executable))
        lines.push_back("CLI link failed: " + *failed);
    else
        lines.push_back("CLI: " + places.linkPath + " → " + executable);

    lines.push_back(registerWithClaudeCode(setup));

    const std::string command = hookCommand(places.linkPath);
    editJSON(places.claudeSettings, [&](nlohmann::json& settings) {
        settings["hooks"] = putHooks(objectMember(settings, "hooks"), command);
    });
    lines.push_back("Claude Code: hooks added to " + places.claudeSettings.string());

    struct stat st {};
    if (::stat(places.desktopFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        editJSON(places.desktopConfig, [&](nlohmann::json& config) {
            objectMember(config, "mcpServers")[serverName] = serverEntry(places.linkPath);
        });
        lines.push_back("Claude Desktop: MCP server added (restart Claude to load it)");
    }
    return {lines, false};
}

std::vector<std::string> connect(const std::string& executable, const Setup& setup) {
    return connectReport(executable, setup).lines;
}

std::vector<std::string> disconnect(const Setup& setup) {
    const Places& places = setup.places;
    std::vector<std::string> lines;
    if (std::optional<std::string> claude = setup.findClaude ? setup.findClaude() : std::nullopt) {
        run(*claude, removal, setup.claudeTimeout);
        lines.push_back("Claude Code: MCP server removed");
    }
    struct stat st {};
    if (::stat(places.claudeSettings.c_str(), &st) == 0) {
        editJSON(places.claudeSettings, [](nlohmann::json& settings) {
            auto hooks = settings.find("hooks");
            if (hooks == settings.end()) return;
            nlohmann::json kept = withoutOwnHooks(*hooks);
            if (kept.empty()) settings.erase(hooks);
            else *hooks = std::move(kept);
        });
        lines.push_back("Claude Code: hooks removed");
    }
    if (::stat(places.desktopConfig.c_str(), &st) == 0) {
        editJSON(places.desktopConfig,
                 [](nlohmann::json& config) { objectMember(config, "mcpServers").erase(serverName); });
        lines.push_back("Claude Desktop: MCP server removed");
    }
    // Only a link or a file is removed; a failure gives no line.
    if (::lstat(places.linkPath.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || S_ISREG(st.st_mode)))
        ::unlink(places.linkPath.c_str());
    return lines;
}

}  // namespace Integration
