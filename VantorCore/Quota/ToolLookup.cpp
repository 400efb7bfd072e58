/*
 * Looks for tools in two ways: through a colon-separated folder list handed to ProgramPath, and,
 * for claude, by a question to a login shell under a time limit. An empty string means not found
 * in both, so findClaude can chain them with a plain check. The overloads that take home, search
 * path and shell do the work; the short ones fill in this process's values.
 */
#include "VantorCore/Quota/ToolLookup.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ToolLookup {

namespace {

std::string joined(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) {
        if (!out.empty()) out += ':';
        out += folder;
    }
    return out;
}

// findThroughShell puts the name unquoted into a command line, so only characters without a
// special meaning there may pass.
bool safeForShell(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

}  // namespace

std::vector<std::string> installFolders(const fs::path& home) {
    const std::string base = home.string();
    return {base + "/.local/bin", base + "/.claude/local", base + "/.npm-global/bin", "/opt/homebrew/bin",
            "/usr/local/bin"};
}

std::string find(const std::string& name, const fs::path& home, const char* searchPath) {
    std::string folders = joined(installFolders(home));
    // An empty PATH must not add a colon: by convention an empty entry stands for the current
    // folder.
    if (searchPath != nullptr && *searchPath != '\0') folders += std::string(":") + searchPath;
    return ProgramPath::find(name, folders.c_str());
}

std::string find(const std::string& name) { return find(name, Paths::home(), std::getenv("PATH")); }

std::string loginShell(uid_t uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r also returns 0 when there is no entry, so found is checked too. pw_shell points
    // into buffer; the returned string is a copy.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_shell != nullptr && found->pw_shell[0] == '/')
        return found->pw_shell;
    return "/bin/sh";
}

std::string findThroughShell(const std::string& name, const std::string& shell, double timeoutSeconds) {
    if (!safeForShell(name)) return {};
    const Bounded::Result ran = Bounded::run(shell, {"-lc", "command -v " + name}, timeoutSeconds);
    if (ran.timedOut || ran.status != 0) return {};
    const std::string_view answer = TextFile::trimmed(ran.output, " \t\r\n\v\f");
    // A login shell runs the owner's profile, which may print text of its own; an answer of
    // several lines is refused rather than searched for a path.
    if (answer.empty() || answer.front() != '/' || answer.find_first_of("\r\n") != std::string_view::npos) return {};
    return std::string(answer);
}

std::string findClaude(const fs::path& home, const char* searchPath, const std::string& shell,
                       double timeoutSeconds) {
    std::string found = find("claude", home, searchPath);
    // Starting the shell can take up to the time limit, so it comes last.
    if (!found.empty()) return found;
    return findThroughShell("claude", shell, timeoutSeconds);
}

std::string findClaude() { return findClaude(Paths::home(), std::getenv("PATH"), loginShell(::getuid())); }

std::string searchPathFor(const std::string& tool, const fs::path& home) {
    std::vector<std::string> folders;
    // Empty for a bare name without a folder, which then adds nothing.
    const std::string own = fs::path(tool).parent_path().string();
    if (!own.empty()) folders.push_back(own);
    // A tool in /usr/local/bin puts that folder first, and the check keeps it from appearing again
    // later.
    for (std::string folder : {home.string() + "/.local/bin", std::string("/opt/homebrew/bin"),
                               std::string("/usr/local/bin"), std::string("/usr/bin"), std::string("/bin"),
                               std::string("/usr/sbin"), std::string("/sbin")})
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    return joined(folders);
}

}  // namespace ToolLookup
