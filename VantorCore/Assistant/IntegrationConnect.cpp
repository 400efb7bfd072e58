#include "VantorCore/Assistant/AssistantFiles.hpp"
#include "VantorCore/Assistant/ConnectChecks.hpp"
#include "VantorCore/Assistant/HookGroups.hpp"
#include "VantorCore/Assistant/Integration.hpp"


#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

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
    if (linkedTo(linkPath, executable)) return std::nullopt;
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return linkPath + " is not a link or a file";
        if (::unlink(linkPath.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    }
    fs::create_symlink(executable, linkPath, error);
    if (error) return error.message();
    return std::nullopt;
}

// The step's report line, and whether the server is registered or there is no `claude`
// to register it with.
std::pair<std::string, bool> registerWithClaudeCode(const Setup& setup) {
    const std::optional<std::string> claude = setup.findClaude ? setup.findClaude() : std::nullopt;
    if (!claude) return {"Claude Code CLI not found: MCP server not registered (hooks still added)", true};
    run(*claude, removal, setup.claudeTimeout);
    const Ran added = run(*claude, adding(setup.places.linkPath), setup.claudeTimeout);
    if (added.status == 0) return {std::string("Claude Code: MCP server ") + serverName + " added (user scope)", true};
    // What it said, without the line break that ends its last line: the report is a line
    // of its own.
    std::string said = added.text;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    std::string line = "Claude Code: mcp add failed: " + said;
    if (added.timedOut) line += (said.empty() ? "" : " ") + ("(no answer in " + seconds(setup.claudeTimeout) + " s)");
    return {line, false};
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
    // A step that cannot be taken would leave half a connection behind (a hook calling a
    // link that is not there, a server without its hooks): nothing starts before every
    // step can be taken.
    if (std::vector<std::string> refusals = connectRefusals(executable, places); !refusals.empty())
        return {std::move(refusals), true, true};
    if (std::optional<std::string> failed = placeLink(places.linkPath, executable))
        return {{"CLI link failed: " + *failed}, false, true};
    ConnectReport report;
    report.lines.push_back("CLI: " + places.linkPath + " → " + executable);

    auto [registration, registered] = registerWithClaudeCode(setup);
    report.lines.push_back(std::move(registration));
    report.failed = !registered;

    const std::string command = hookCommand(places.linkPath);
    const bool hooked = editJSON(places.claudeSettings, [&](nlohmann::json& settings) {
        settings["hooks"] = putHooks(objectMember(settings, "hooks"), command);
    });
    report.lines.push_back(hooked ? "Claude Code: hooks added to " + places.claudeSettings.string()
                                  : "Claude Code: could not add the hooks to " + places.claudeSettings.string());
    report.failed = report.failed || !hooked;

    if (places.desktopInstalled()) {
        const bool added = editJSON(places.desktopConfig, [&](nlohmann::json& config) {
            objectMember(config, "mcpServers")[serverName] = serverEntry(places.linkPath);
        });
        report.lines.push_back(added ? "Claude Desktop: MCP server added (restart Claude to load it)"
                                     : "Claude Desktop: could not add the MCP server to " + places.desktopConfig.string());
        report.failed = report.failed || !added;
    }
    return report;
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
