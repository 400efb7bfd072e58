#include "TermCore/Connector/RemotePaths.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Lending/SecretPaths.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Visible.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>

namespace {

bool within(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// "." and empty components dropped, ".." taking the one before it (never above "/").
std::string standardized(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(std::move(piece));
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The path as the assistant gave it, its NULs and other control characters written out:
// a NUL would otherwise cut the text where the kernel would have cut the path.
std::string shown(const std::string& given) {
    std::string out;
    size_t start = 0;
    for (size_t nul = given.find('\0'); nul != std::string::npos; nul = given.find('\0', start)) {
        out += Text::visible(std::string_view(given).substr(start, nul - start)) + "\\0";
        start = nul + 1;
    }
    return out + Text::visible(std::string_view(given).substr(start));
}

std::string refusalText(RemotePaths::Refusal::Kind kind, const std::string& given) {
    const std::string path = shown(given);
    switch (kind) {
    case RemotePaths::Refusal::Kind::relative: return "Give an absolute path (or one starting with ~): " + path;
    case RemotePaths::Refusal::Kind::outside:
        return path + " is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Access from iPhone and Mac).";
    case RemotePaths::Refusal::Kind::secret:
        return path + " holds secrets (keys, tokens, passwords): the file tools never touch it.";
    case RemotePaths::Refusal::Kind::startsPrograms:
        return path + " starts programs on its own (shell start files, git's folders, autostart, user services): "
                      "with commands off on this Mac the file tools do not change it.";
    }
    return path;
}

// Below the home folder: the start files of the shells and of the desktop session, git's
// settings (hooks, a hooks path, a monitor command), and the folders of fish, the desktop's
// autostart, the user's services and their environment.
constexpr const char* startingPlacesInHome[] = {
    "/.profile", "/.bashrc", "/.bash_profile", "/.bash_login", "/.bash_logout", "/.zshenv", "/.zprofile", "/.zshrc",
    "/.zlogin", "/.zlogout", "/.xprofile", "/.xsessionrc", "/.xinitrc", "/.pam_environment", "/.gitconfig",
    "/.config/fish", "/.config/autostart", "/.config/systemd", "/.config/environment.d", "/.config/git",
    "/.local/share/systemd",
};

// A repository's own folder, wherever it lies: its hooks and its settings run programs.
bool inGitFolder(const std::string& lowered) {
    size_t at = 0;
    while ((at = lowered.find("/.git", at)) != std::string::npos) {
        at += 5;
        if (at == lowered.size() || lowered[at] == '/') return true;
    }
    return false;
}

}  // namespace

RemotePaths::Refusal::Refusal(Kind kind, const std::string& given)
    : ClaudeRemote::ConnectorError(refusalText(kind, given)), kind(kind), given(given) {}

RemotePaths::RemotePaths(const std::vector<std::string>& folders, const std::filesystem::path& home,
                         const std::filesystem::path& remoteFolder,
                         const std::vector<std::filesystem::path>& privateFolders, bool commands)
    : home_(standardized(home.string())) {
    for (const std::string& configured : folders) {
        if (configured.empty() || configured.find('\0') != std::string::npos) continue;
        std::string expanded = expandTilde(configured);
        if (expanded.empty() || expanded.front() != '/') continue;
        std::string folder = normalize(expanded);
        // The root of the disk and the kernel's own trees are never allowed folders.
        if (folder == "/" || within(folder, "/proc") || within(folder, "/sys") || within(folder, "/dev")) continue;
        folders_.push_back(std::move(folder));
    }
    std::vector<std::string> denied{normalize(remoteFolder.string())};
    for (const std::filesystem::path& p : privateFolders) denied.push_back(normalize(p.string()));
    for (const char* sub : {"/.ssh", "/.gnupg", "/.aws", "/.appstoreconnect", "/.config/gh", "/.docker", "/.kube",
                            "/.claude", "/.codex", "/.config/quillo-core", "/.local/share/keyrings", "/.password-store",
                            "/.pki", "/.mozilla", "/.thunderbird", "/.config/chromium", "/.config/google-chrome",
                            "/.config/BraveSoftware"}) {
        denied.push_back(normalize(home_ + sub));
    }
    for (std::string& d : denied) denyDirs_.push_back(RemoteFileAccess::asciiLowered(d));
    if (!commands)
        for (const char* place : startingPlacesInHome)
            startingPlaces_.push_back(RemoteFileAccess::asciiLowered(normalize(home_ + place)));
}

RemotePaths RemotePaths::forSettings(const ClaudeRemote::Settings& settings) {
    return RemotePaths(settings.allowedFolders(), Paths::home(), RemoteIdentity::folder(),
                       {VantorStore::directory(), Paths::productData(),
                        Paths::productConfig(), Paths::productCache()},
                       settings.commands);
}

std::string RemotePaths::expandTilde(const std::string& path) const {
    if (path.empty() || path.front() != '~') return path;
    const size_t slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    if (user.empty()) return home_ + rest;
    if (const passwd* entry = ::getpwnam(user.c_str()); entry && entry->pw_dir) return entry->pw_dir + rest;
    return path;
}

std::string RemotePaths::normalize(const std::string& path) const {
    std::string current = standardized(expandTilde(path));
    std::vector<std::string> missing;
    while (current != "/" && !current.empty() && !exists(current)) {
        const size_t slash = current.rfind('/');
        missing.insert(missing.begin(), current.substr(slash + 1));
        current = slash == 0 ? "/" : current.substr(0, slash);
    }
    char buffer[PATH_MAX];
    if (::realpath(current.c_str(), buffer)) current = buffer;
    for (const std::string& m : missing) current += (current == "/" ? "" : "/") + m;
    return current;
}

bool RemotePaths::isDenied(const std::string& path) const {
    const std::string l = RemoteFileAccess::asciiLowered(path);
    for (const std::string& d : denyDirs_)
        if (within(l, d)) return true;
    return SecretPaths::isSecret(path);
}

bool RemotePaths::refusesChange(const std::string& path, Change change) const {
    if (startingPlaces_.empty()) return false;
    const std::string l = RemoteFileAccess::asciiLowered(path);
    if (inGitFolder(l)) return true;
    for (const std::string& place : startingPlaces_) {
        if (within(l, place)) return true;
        // A tree brought in above such a place may hold it.
        if (change == Change::tree && within(place, l)) return true;
    }
    return false;
}

RemotePaths::Place RemotePaths::resolveForChange(const std::string& given, Change change) const {
    Place place = resolve(given);
    if (refusesChange(place.path, change)) throw Refusal(Refusal::Kind::startsPrograms, given);
    return place;
}

RemotePaths::Place RemotePaths::resolve(const std::string& given) const {
    const std::string expanded = expandTilde(given);
    if (expanded.empty() || expanded.front() != '/') throw Refusal(Refusal::Kind::relative, given);
    // A NUL would end the path for the kernel somewhere else than here.
    if (expanded.find('\0') != std::string::npos) throw Refusal(Refusal::Kind::outside, given);
    const std::string n = normalize(expanded);
    auto holder = std::find_if(folders_.begin(), folders_.end(), [&](const std::string& f) { return within(n, f); });
    if (holder == folders_.end()) throw Refusal(Refusal::Kind::outside, given);
    if (isDenied(n)) throw Refusal(Refusal::Kind::secret, given);
    return Place{n, *holder, n.size() > holder->size() ? n.substr(holder->size() + 1) : std::string()};
}
