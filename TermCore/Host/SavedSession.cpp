/*
 * Works out how a saved session can be brought back: it reads a process's working folder from its
 * proc link, finds the conversation id recorded for a process, and builds the command line to
 * start again. The lookups return nothing when a process or record is gone, so a caller can save
 * what is left. The resume step uses only the stored fields and touches no files.
 */
#include "TermCore/Host/SavedSession.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

namespace {

std::vector<std::string> spaceWords(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view w : TextFile::words(text, " ")) out.emplace_back(w);
    return out;
}

// "/usr/bin/claude" gives "claude"; a word without a slash comes back whole.
std::string_view lastComponent(std::string_view word) {
    std::size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

}  // namespace

bool SavedSession::isClaude(std::string_view command) {
    std::vector<std::string> words = spaceWords(command);
    return !words.empty() && lastComponent(words.front()) == "claude";
}

std::optional<std::string> SavedSession::resumeCommand() const {
    if (!command) return std::nullopt;
    std::string_view trimmed = TextFile::trimmed(*command, " \t\r\n\v\f");
    if (trimmed.empty()) return std::nullopt;
    // Any other command, or one without a known conversation, is returned with only its ends
    // trimmed.
    if (!claudeSession || !isClaude(trimmed)) return std::string(trimmed);

    std::vector<std::string> words = spaceWords(trimmed);
    std::size_t i = 1;
    // Erasing moves the next word into place i, so i advances only past words that stay; it starts
    // at 1 to keep the program itself. With session S, "claude -c --model x -r abc" loses "-c",
    // "-r" and "abc" and becomes "claude --model x --resume S".
    while (i < words.size()) {
        const std::string& w = words[i];
        if (w == "--continue" || w == "-c") {
            words.erase(words.begin() + static_cast<long>(i));
        } else if (w == "--resume" || w == "-r") {
            words.erase(words.begin() + static_cast<long>(i));
            // The old conversation's id, when one followed the option.
            if (i < words.size() && !words[i].starts_with('-')) words.erase(words.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    words.push_back("--resume");
    words.push_back(*claudeSession);
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::optional<std::string> SavedSession::claudeSessionOf(const std::vector<pid_t>& pids,
                                                        const std::filesystem::path& home) {
    // The order of the pids decides which conversation wins; a missing file, a non-object, an
    // absent id or an empty one just moves on to the next.
    for (pid_t pid : pids) {
        std::optional<std::string> text = Files::read(home / ".claude" / "sessions" / (std::to_string(pid) + ".json"));
        if (!text) continue;
        try {
            Json::Value top = Json::Value::parse(*text, Json::Form::reference);
            if (!top.isObject()) continue;
            std::optional<Json::Value> id = top.member("sessionId");
            if (!id) continue;
            std::string value = id->asText();
            if (!value.empty()) return value;
        } catch (const Json::JsonError&) {
            // Not a record of a running conversation: the next process may have one.
        }
    }
    return std::nullopt;
}

std::optional<std::string> SavedSession::cwdOf(pid_t pid, const std::filesystem::path& procRoot) {
    if (pid <= 0) return std::nullopt;
    std::string link = (procRoot / std::to_string(pid) / "cwd").string();
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long target silently, so a completely filled buffer
    // is taken as possibly cut and refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(n));
    // The kernel marks a folder that was removed while the process stood in it.
    static constexpr std::string_view deleted = " (deleted)";
    // A folder whose real name ends in " (deleted)" still exists under that full path, so it is
    // kept.
    if (path.ends_with(deleted) && !Files::exists(path)) return std::nullopt;
    return path;
}
