/*
 * Turns link text into a checked path in a fixed order: tilde, line position, working folder,
 * lexical clean-up, and last the look at the disk. Each step works on the string the one before it
 * left. The clean-up never touches the file system, so standardizedPath also works on paths that
 * do not exist.
 */
#include "TermCore/Text/PathResolution.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Text/PathComponents.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace TerminalText {

namespace {

std::string expandedTilde(std::string_view text) {
    if (text == "~" || text.starts_with("~/")) return Paths::home().string() + std::string(text.substr(1));
    return std::string(text);
}

// Removes a trailing line number, line and column, and a final colon. The pattern is
// anchored at the end, so the one match is the last occurrence of its text.
void dropLinePosition(std::string& path) {
    static const Text::Pattern position(R"(:\d+(:\d+)?:?$)");
    const std::vector<Text::Pattern::Match> found = position.matches(path);
    if (found.empty()) return;
    const std::string& match = found.back().text;
    // For "a.c:12:5:" the match is ":12:5:" and "a.c" remains.
    path.erase(path.rfind(match), match.size());
}

}  // namespace

std::string standardizedPath(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> kept;
    for (std::string_view part : Text::pathComponents(path)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." cancels the name before it but not another "..": "a/../../b" becomes "../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    // "a/.." leaves nothing and becomes "."; an empty path stays empty, which resolvePath tests
    // for.
    if (out.empty() && !path.empty()) out = ".";
    return out;
}

std::optional<std::string> resolvePath(std::string_view text, const std::optional<std::string>& cwd) {
    std::string path = expandedTilde(text);
    dropLinePosition(path);
    if (cwd && !path.starts_with('/')) path = *cwd + "/" + path;
    path = standardizedPath(path);
    if (path.empty()) return std::nullopt;
    std::error_code error;
    // The error_code overload does not throw; a failed lookup counts as a missing file.
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return path;
}

}  // namespace TerminalText
