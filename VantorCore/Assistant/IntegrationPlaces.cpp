/*
 * Works out the paths and the `claude` lookup that the integration's operations use, and the shell
 * command its hooks run. Apart from the test for Claude Desktop's folder, the paths are only
 * composed here, not checked for existence.
 */
#include "VantorCore/Assistant/Integration.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Quota/ToolLookup.hpp"

#include <sys/stat.h>

namespace Integration {

Places Places::of(const fs::path& home, const fs::path& configHome) {
    Places places;
    places.linkPath = (home / ".local/bin/tavvan").string();
    places.claudeSettings = home / ".claude/settings.json";
    places.claudeJSON = home / ".claude.json";
    places.desktopFolder = configHome / "Claude";
    places.desktopConfig = places.desktopFolder / "claude_desktop_config.json";
    return places;
}

Places Places::current() { return of(Paths::home(), Paths::configHome()); }

bool Places::desktopInstalled() const {
    struct stat st {};
    // stat follows links, so a link to a folder counts too.
    return ::stat(desktopFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Setup Setup::current() {
    // The search runs at each call of findClaude, not when the Setup is made.
    auto findClaude = []() -> std::optional<std::string> {
        std::string found = ToolLookup::findClaude();
        if (found.empty()) return std::nullopt;
        return found;
    };
    return Setup{Places::current(), findClaude, 60};
}

std::string hookCommand(const std::string& linkPath) {
    auto plain = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '_' || c == '+' || c == '-';
    };
    bool quote = linkPath.empty();
    for (char c : linkPath) quote = quote || !plain(c);
    if (!quote) return linkPath + " hook";
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : linkPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "' hook";
}

}  // namespace Integration
