/*
 * Finds the `claude` program by trying the cheapest sources first: fixed install folders, then
 * this process's PATH, then the user's login shell. The first hit ends the search, so the shell
 * starts only when all else fails.
 */
#include "VantorCore/Assistant/Integration.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Integration {

namespace {

constexpr double shellTimeout = 10;

// `stat` follows links, so a link to an executable counts. The regular-file test is needed because
// folders can also pass X_OK.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string loginShell() {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_shell && entry->pw_shell[0] == '/' && isExecutableFile(entry->pw_shell))
        return entry->pw_shell;
    return "/bin/sh";
}

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::optional<std::string> findClaude() {
    const fs::path home = Paths::home();
    for (const fs::path& folder : {home / ".local/bin", home / ".claude/local", home / ".npm-global/bin",
                                   fs::path("/opt/homebrew/bin"), fs::path("/usr/local/bin")}) {
        const std::string candidate = (folder / "claude").string();
        if (isExecutableFile(candidate)) return candidate;
    }
    if (std::string onPath = ProgramPath::find("claude"); !onPath.empty()) return onPath;
    // A login shell reads the user's profile, which may extend PATH beyond what this process
    // inherited.
    const Bounded::Result shell = Bounded::run(loginShell(), {"-lc", "command -v claude"}, shellTimeout);
    const std::string answer = trimmed(shell.output);
    // For an alias or function `command -v` prints a definition or a bare name, so only an answer
    // starting with a slash is accepted.
    if (!shell.timedOut && shell.status == 0 && answer.rfind('/', 0) == 0) return answer;
    return std::nullopt;
}

}  // namespace Integration
