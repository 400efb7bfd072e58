/*
 * Turns removal kinds into text and back, holds the two lists of known ids, and tests paths
 * against the home folder and the protected folders. The path rules rest on home(), which resolves
 * links in the home folder: expandHome() and onResolvedHome() build paths on that resolved form,
 * and isSafe() compares a path with its own resolved form, so a path still spelled through a
 * linked home is refused. Nothing but the constant lists is kept between calls.
 */
#include "VantorCore/Disk/Cleanup.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Cleanup {

namespace fs = std::filesystem;

namespace {

// rawValue() and removalFrom() both read this table, so a new Removal needs a row here to be
// written and read back.
constexpr std::pair<Removal, std::string_view> removalNames[] = {
    {Removal::contents, "contents"}, {Removal::delete_, "delete"}, {Removal::trash, "trash"},
    {Removal::command, "command"},   {Removal::admin, "admin"},
};

// "." and ".." worked out, doubled and trailing slashes dropped; "~" expanded.
std::string standardized(std::string_view path, const std::string& home) {
    std::string expanded = !path.empty() && path.front() == '~' ? home + std::string(path.substr(1)) : std::string(path);
    std::string normal = fs::path(expanded).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The slash after the folder's name is required, so "/home/u/Documents2" does not count as below
// "/home/u/Documents".
bool under(std::string_view path, std::string_view folder) {
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

std::string_view rawValue(Removal removal) { return RawNames::nameOf(removalNames, removal); }
std::optional<Removal> removalFrom(std::string_view raw) { return RawNames::valueOf(removalNames, raw); }

void jsonEncode(Json::Writer& w, const Removal& removal) { w.text(rawValue(removal)); }

void jsonDecode(const Json::Value& v, Removal& removal) {
    auto parsed = removalFrom(v.asText());
    // Unknown text throws before the assignment, so the caller's value stays as it was.
    if (!parsed) throw Json::JsonError("unknown removal \"" + v.asText() + "\"");
    removal = *parsed;
}

const std::vector<std::string>& fixedIDs() {
    static const std::vector<std::string> ids{
        "xcode-derived-data", "simulator-caches", "swiftpm-cache",  "cocoapods-cache",
        "homebrew-cache",     "npm-cache",        "yarn-cache",     "pip-cache",
        "go-build-cache",     "gradle-cache",     "huggingface-models",
    };
    return ids;
}

const std::vector<std::string>& dynamicIDs() {
    static const std::vector<std::string> ids{
        "unavailable-simulators", "installers",        "project-build-folders", "temp-files",
        "old-logs",               "partial-downloads", "homebrew-old",          "device-support",
        "old-simulator-runtimes", "old-app-versions",  "old-tool-versions",     "simulator-images-installed",
        "simulator-images-spare",
    };
    return ids;
}

bool isKnownID(std::string_view id) {
    auto listed = [&](const std::vector<std::string>& ids) { return std::ranges::find(ids, id) != ids.end(); };
    return listed(fixedIDs()) || listed(dynamicIDs());
}

const std::vector<std::string>& protectedFolders() {
    static const std::vector<std::string> folders{"~/Desktop", "~/Documents", "~/Downloads"};
    return folders;
}

std::string home() {
    const fs::path given = Paths::home();
    std::error_code ec;
    // canonical() needs an existing folder; with the error code a failure does not throw, and the
    // given path is used.
    const fs::path resolved = fs::canonical(given, ec);
    return ec ? given.string() : resolved.string();
}

std::string expandHome(std::string_view path) {
    if (path == "~") return home();
    if (path.starts_with("~/")) return home() + std::string(path.substr(1));
    return std::string(path);
}

std::string onResolvedHome(const std::string& path) {
    std::string given = Paths::home().string();
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    // With a HOME of "/link/u" that resolves to "/data/u", "/link/u/x" becomes "/data/u/x", while
    // "/link/u2/x" and "/link/u" itself come back unchanged.
    if (path.size() > given.size() && path.compare(0, given.size(), given) == 0 && path[given.size()] == '/')
        return home() + path.substr(given.size());
    return path;
}

bool isSafe(std::string_view path) { return isSafe(path, home()); }

bool isSafe(std::string_view path, const std::string& home) {
    // An empty home would shrink the prefix tested below to "/", which every absolute path has.
    if (home.empty() || home == "/") return false;
    const std::string standard = standardized(path, home);
    if (!standard.starts_with(home + "/")) return false;
    // Counted in characters, not bytes.
    const std::string_view below = std::string_view(standard).substr(home.size());
    // The leading slash counts too: "/a" makes two and is refused, "/ab" makes three and passes.
    // UTF-8 continuation bytes are left out, so a two-byte letter counts once.
    if (std::ranges::count_if(below, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) <= 2)
        return false;
    std::error_code ec;
    // weakly_canonical() also takes a path whose last parts do not exist and resolves the part
    // that does. A link in that part changes the text, and the final comparison fails.
    const fs::path resolved = fs::weakly_canonical(standard, ec);
    if (ec) return false;
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text == standard;
}

bool isProtected(std::string_view path) {
    return std::ranges::any_of(protectedFolders(), [&](const std::string& folder) { return under(path, expandHome(folder)); });
}

}  // namespace Cleanup
