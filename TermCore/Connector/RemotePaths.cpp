/*
 * Decides which paths the file tools may read or change, and throws a Refusal for the others. The
 * constructor turns the settings into lists of resolved places: allowed folders, denied folders,
 * link targets and, with commands off, places whose files start programs. resolve and
 * resolveForChange let locate resolve the given path and find its allowed folder, then ask denial
 * and, for a change, changeRefusal. These are largely text comparisons, so both sides must have
 * gone through normalize first. Denied places are compared in lowered form, allowed folders in
 * their own case.
 */
#include "TermCore/Connector/RemotePaths.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/LinkedStores.hpp"
#include "TermCore/Connector/PackageFolders.hpp"
#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "Platform/Paths.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Lending/SecretPaths.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Visible.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The slash after the prefix matters: /home/ann holds /home/ann/x but not /home/anna. Neither
// argument may end in a slash, and for the folder "/" just "/" itself counts as within.
bool within(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// "." and empty components dropped, ".." taking the one before it (never above "/").
std::string standardized(const std::string& path) {
    // Works on the text alone, without looking at links: "/a/./b/../c/" gives "/a/c". The result
    // begins with a slash even for a relative path, so callers must test for an absolute path
    // beforehand.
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

// stat follows links, so a link whose target is gone counts as missing, as does a path that cannot
// be reached.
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
        return path + " is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Устройства и доступ).";
    case RemotePaths::Refusal::Kind::secret:
        return path + " holds secrets (keys, tokens, passwords): the file tools never touch it.";
    case RemotePaths::Refusal::Kind::startsPrograms:
        return path + " is where a file starts programs on its own: with commands off on this Mac the file tools "
                      "change nothing among the home folder's dot files and folders, in ~/.config, ~/.local, ~/bin "
                      "or a folder on PATH (unless that place itself is an allowed folder) or in a repository's .git "
                      "folder.";
    case RemotePaths::Refusal::Kind::programData:
        return path + " is among the home folder's program settings and data (its dot files and folders, ~/snap), "
                      "where keys and passwords are kept: the file tools touch it only when that place itself is an "
                      "allowed folder.";
    case RemotePaths::Refusal::Kind::program:
        return path + " is or would become a program (a file with an execute bit): with commands off on this Mac the "
                      "file tools write, edit and move programs only inside a folder allowed by name, not elsewhere in "
                      "a home folder allowed whole.";
    case RemotePaths::Refusal::Kind::packages:
        return path + " is in a folder of installed packages (a Python virtual environment, site-packages, "
                      "dist-packages, node_modules), whose files run when their programs start: with commands off on "
                      "this Mac the file tools write, edit and move there only inside a folder allowed by name, not "
                      "elsewhere in a home folder allowed whole.";
    }
    return path;
}

std::string lowered(std::string text) { return RemoteFileAccess::asciiLowered(std::move(text)); }

// The folder holding `path` ("/" for an entry of the root).
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The names of the symbolic links in `folder`, only those beginning with a dot when `dotsOnly`.
std::vector<std::string> linksIn(const std::string& folder, bool dotsOnly) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == ".." || (dotsOnly && name.front() != '.')) continue;
        struct stat st {};
        if (d->d_type == DT_LNK ||
            (d->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(st.st_mode)))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A repository's own folder, wherever it lies: its hooks and its settings run programs.
bool inGitFolder(const std::string& lowered) {
    size_t at = 0;
    while ((at = lowered.find("/.git", at)) != std::string::npos) {
        // Steps over the five characters of "/.git"; what follows must be the end or a slash. So
        // /r/.git/hooks counts and /r/.gitignore does not, and the loop goes on in case a real one
        // comes later in the path.
        at += 5;
        if (at == lowered.size() || lowered[at] == '/') return true;
    }
    return false;
}

}  // namespace

RemotePaths::Refusal::Refusal(Kind kind, const std::string& given)
    : ClaudeRemote::ConnectorError(refusalText(kind, given)), kind(kind), given(given) {}

// The order of the steps matters. home_ comes first because expandTilde and normalize use it,
// addLinkTargets needs foldersLowered_ filled, and dotEntryOf needs homeLowered_ before the denied
// folders are sorted into storeRoots.
RemotePaths::RemotePaths(const std::vector<std::string>& folders, const std::filesystem::path& home,
                         const std::filesystem::path& remoteFolder,
                         const std::vector<std::filesystem::path>& privateFolders, bool commands,
                         std::string_view searchPath)
    : home_(standardized(home.string())) {
    for (const std::string& configured : folders) {
        if (configured.empty() || configured.find('\0') != std::string::npos) continue;
        // A ~name of an unknown user comes back unchanged, still begins with ~, and is dropped by
        // the next test like any relative path.
        std::string expanded = expandTilde(configured);
        if (expanded.empty() || expanded.front() != '/') continue;
        std::string folder = normalize(expanded);
        // The root of the disk and the kernel's own trees are never allowed folders.
        if (folder == "/" || within(folder, "/proc") || within(folder, "/sys") || within(folder, "/dev")) continue;
        folders_.push_back(std::move(folder));
    }
    std::vector<std::string> denied{normalize(remoteFolder.string())};
    for (const std::filesystem::path& p : privateFolders) denied.push_back(normalize(p.string()));
    // normalize follows links, so if ~/.ssh is a link, the folder it leads to is denied. Allowing
    // one of these folders by name does not lift the denial: denial tests denyDirs_ without asking
    // allowedWithin.
    for (const char* sub : {"/.ssh", "/.gnupg", "/.aws", "/.appstoreconnect", "/.config/gh", "/.docker", "/.kube",
                            "/.claude", "/.codex", "/.config/quillo-core", "/.local/share/keyrings", "/.password-store",
                            "/.pki", "/.mozilla", "/.thunderbird", "/.config/chromium", "/.config/google-chrome",
                            "/.config/BraveSoftware"}) {
        denied.push_back(normalize(home_ + sub));
    }
    for (std::string& d : denied) denyDirs_.push_back(lowered(d));
    // Must stay parallel to folders_: allowedWithin reads both lists at the same index.
    for (const std::string& f : folders_) foldersLowered_.push_back(lowered(f));

    // The home's program data: its dot entries (matched by name), the applications' own
    // homes under ~/snap, and wherever the links among them lead (a dotfile kept in a
    // repository of the owner's is the same file).
    realHome_ = normalize(home_);
    // With "/" as home, homeLowered_ stays empty and dotEntryOf finds no dot entries at all.
    if (realHome_ != "/") homeLowered_ = lowered(realHome_);
    const std::string snap = normalize(home_ + "/snap");
    snapLowered_ = lowered(snap);
    std::vector<std::string> storeRoots{snap};
    addLinkTargets(linkedPlaces_, storeRoots, realHome_, true);
    for (const char* sub : {"/.config", "/.local/share"})
        addLinkTargets(linkedPlaces_, storeRoots, normalize(home_ + sub), false);
    // Where the files of those places may have other names: the dot entries are looked
    // through whole, so only the denied folders elsewhere are added.
    for (const std::string& d : denied)
        if (dotEntryOf(lowered(d)).empty()) storeRoots.push_back(d);
    linkedStores_ = std::make_shared<LinkedStores>(std::move(storeRoots), homeLowered_.empty() ? "" : realHome_);

    // With commands off, also the places whose files start programs: ~/.config, ~/.local
    // and ~/bin whole, and the folders on PATH with the programs directly in them.
    changesRefused_ = !commands;
    if (!commands) {
        for (const char* sub : {"/.config", "/.local", "/bin"}) changePlaces_.push_back(lowered(normalize(home_ + sub)));
        // Relative entries of PATH are left out. front() relies on words giving no empty entry.
        for (std::string_view entry : TextFile::words(searchPath, ":"))
            if (entry.front() == '/') searchFolders_.push_back(lowered(normalize(std::string(entry))));
    }
}

void RemotePaths::addLinkTargets(std::vector<std::string>& places, std::vector<std::string>& targets,
                                 const std::string& folder, bool dotsOnly) const {
    for (const std::string& name : linksIn(folder, dotsOnly)) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink((folder + "/" + name).c_str(), buffer, sizeof buffer);
        // readlink cuts a long target without an error, so a full buffer may hold just part of it
        // and the link is passed over.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) continue;
        std::string target(buffer, static_cast<size_t>(n));
        // A relative target counts from the folder holding the link: dots/vimrc read in /home/ann
        // means /home/ann/dots/vimrc.
        if (target.front() != '/') target = folder + "/" + target;
        target = normalize(target);
        std::string l = lowered(target);
        // Only a target that meets an allowed folder can be reached at all.
        if (std::any_of(foldersLowered_.begin(), foldersLowered_.end(),
                        [&](const std::string& f) { return within(l, f) || within(f, l); })) {
            places.push_back(std::move(l));
            targets.push_back(std::move(target));
        }
    }
}

RemotePaths RemotePaths::forSettings(const ClaudeRemote::Settings& settings) {
    // getenv gives null when PATH is not set, and a string_view must not be made from null.
    const char* searchPath = std::getenv("PATH");
    return RemotePaths(settings.allowedFolders(), Paths::home(), RemoteIdentity::folder(),
                       {VantorStore::directory(), Paths::productData(),
                        Paths::productConfig(), Paths::productCache()},
                       settings.commands, searchPath ? searchPath : "");
}

// "~/x" takes home_, and "~bob/x" the home folder in bob's passwd entry. For an unknown user the
// path comes back as it was, which callers notice by the missing leading slash.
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
    // realpath needs an existing path, so missing components are taken off the end first and put
    // back after it. If /home/ann is a link to /data/ann and new does not exist yet,
    // /home/ann/new/a.txt becomes /data/ann/new/a.txt. That way a file still to be created is
    // judged by the place it would lie in.
    std::string current = standardized(expandTilde(path));
    std::vector<std::string> missing;
    while (current != "/" && !current.empty() && !exists(current)) {
        const size_t slash = current.rfind('/');
        missing.insert(missing.begin(), current.substr(slash + 1));
        current = slash == 0 ? "/" : current.substr(0, slash);
    }
    char buffer[PATH_MAX];
    if (::realpath(current.c_str(), buffer)) current = buffer;
    // The root already ends in a slash; adding another would give "//name", which within would not
    // match.
    for (const std::string& m : missing) current += (current == "/" ? "" : "/") + m;
    return current;
}

// Gives the first reason that applies, or nullopt when none does. The secrets are tested before
// the program data because resolveForChange gives that kind precedence. An allowed folder inside a
// place lifts the program data rules, but not the secret ones.
std::optional<RemotePaths::Refusal::Kind> RemotePaths::denial(const std::string& path, const struct stat* st) const {
    const std::string l = lowered(path);
    for (const std::string& d : denyDirs_)
        if (within(l, d)) return Refusal::Kind::secret;
    if (SecretPaths::isSecret(path)) return Refusal::Kind::secret;
    if (const std::string dot = dotEntryOf(l); !dot.empty() && !allowedWithin(path, dot)) return Refusal::Kind::programData;
    if (within(l, snapLowered_) && !allowedWithin(path, snapLowered_)) return Refusal::Kind::programData;
    for (const std::string& place : linkedPlaces_)
        if (within(l, place) && !allowedWithin(path, place)) return Refusal::Kind::programData;
    // A link count above 1 means the file has other names, and one of them may lie in a denied
    // place. The nested denial calls pass no status, so they judge by name and cannot enter this
    // branch again.
    if (st && S_ISREG(st->st_mode) && st->st_nlink > 1) {
        const std::optional<std::string> other = linkedStores_->nameOf(
            st->st_dev, st->st_ino, [this](const std::string& name) { return denial(name).has_value(); });
        if (other) return denial(*other);
    }
    return std::nullopt;
}

bool RemotePaths::isDenied(const std::string& path, const struct stat* st) const { return denial(path, st).has_value(); }

std::string RemotePaths::dotEntryOf(const std::string& lowered) const {
    // Index of the first character below the home folder. For home /home/ann it is 10, so
    // /home/ann/.config/gh gives /home/ann/.config, while /home/ann/work/.env gives nothing: just
    // entries directly in the home folder count.
    const size_t name = homeLowered_.size() + 1;
    if (homeLowered_.empty() || lowered.size() <= name || !within(lowered, homeLowered_) || lowered[name] != '.') return {};
    return lowered.substr(0, lowered.find('/', name));
}

// True when an allowed folder holding the path lies in the place itself. For the place
// /home/ann/.config, allowing /home/ann does not help; allowing /home/ann/.config/app opens app
// but not its neighbours. The place must be lowered, the path must not.
bool RemotePaths::allowedWithin(const std::string& path, const std::string& place) const {
    for (size_t i = 0; i < folders_.size(); ++i)
        if (within(path, folders_[i]) && within(foldersLowered_[i], place)) return true;
    return false;
}

// Allowed folders that are the home folder or hold it do not count: /home/ann/work does, /home/ann
// and /home do not.
bool RemotePaths::allowedByName(const std::string& path) const {
    return std::any_of(folders_.begin(), folders_.end(),
                       [&](const std::string& f) { return within(path, f) && !within(realHome_, f); });
}

// startsPrograms comes before allowedByName, so a folder allowed by name does not by itself open
// those places. It does lift the last two rules. The program callback may be empty and is called
// last, just when nothing else has decided.
std::optional<RemotePaths::Refusal::Kind> RemotePaths::changeRefusal(const std::string& path, Change change,
                                                                     const std::function<bool()>& program) const {
    if (!changesRefused_) return std::nullopt;
    if (startsPrograms(path, change)) return Refusal::Kind::startsPrograms;
    if (allowedByName(path)) return std::nullopt;
    if (PackageFolders::holds(path)) return Refusal::Kind::packages;
    if (program && program()) return Refusal::Kind::program;
    return std::nullopt;
}

bool RemotePaths::startsPrograms(const std::string& path, Change change) const {
    const std::string l = lowered(path);
    if (inGitFolder(l)) return true;
    // In a place the owner did not allow itself, or, for a tree, above one.
    auto refusedIn = [&](const std::string& place) {
        // Inside the place, just an allowed folder there helps. Above it, a tree change is refused
        // because it would take the place along: with /home/ann/dots/vimrc as a linked place,
        // moving the tree /home/ann/dots is refused.
        if (within(l, place)) return !allowedWithin(path, place);
        return change == Change::tree && within(place, l);
    };
    if (const std::string dot = dotEntryOf(l); !dot.empty() && refusedIn(dot)) return true;
    if (std::any_of(linkedPlaces_.begin(), linkedPlaces_.end(), refusedIn) ||
        std::any_of(changePlaces_.begin(), changePlaces_.end(), refusedIn))
        return true;
    for (const std::string& folder : searchFolders_) {
        // On PATH just the folder and its direct entries count: for /opt/x/bin, /opt/x/bin/tool is
        // refused and /opt/x/bin/sub/tool is not refused by this rule. A tree change above the
        // folder is refused as well.
        if (l == folder || parentOf(l) == folder) {
            if (!allowedWithin(path, folder)) return true;
        } else if (change == Change::tree && within(folder, l)) {
            return true;
        }
    }
    return false;
}

RemotePaths::Place RemotePaths::resolveForChange(const std::string& given, Change change) const {
    Place place = locate(given);
    // The secrets come before whatever else refuses the path.
    const std::optional<Refusal::Kind> kind = denial(place.path);
    if (kind == Refusal::Kind::secret) throw Refusal(*kind, given);
    // Comes before the remaining kinds so that the refusal names the stricter rule: with commands
    // off and the home folder allowed, ~/.bashrc is refused as startsPrograms, not as programData.
    if (std::optional<Refusal::Kind> refused = changeRefusal(place.path, change)) throw Refusal(*refused, given);
    if (kind) throw Refusal(*kind, given);
    return place;
}

RemotePaths::Place RemotePaths::resolve(const std::string& given) const {
    Place place = locate(given);
    // Judged by path alone, as no status is passed. Whoever has the file's status can ask isDenied
    // with it, as Search::walk does, to have its other names judged too.
    if (std::optional<Refusal::Kind> kind = denial(place.path)) throw Refusal(*kind, given);
    return place;
}

RemotePaths::Place RemotePaths::locate(const std::string& given) const {
    const std::string expanded = expandTilde(given);
    if (expanded.empty() || expanded.front() != '/') throw Refusal(Refusal::Kind::relative, given);
    // A NUL would end the path for the kernel somewhere else than here.
    if (expanded.find('\0') != std::string::npos) throw Refusal(Refusal::Kind::outside, given);
    // Links are resolved before the folders are compared, so a link in an allowed folder that
    // leads out of it is refused as outside.
    const std::string n = normalize(expanded);
    // The innermost allowed folder holding it: the walk from there meets no place that an
    // allowed folder inside another one was allowed for.
    auto holder = folders_.end();
    for (auto f = folders_.begin(); f != folders_.end(); ++f)
        if (within(n, *f) && (holder == folders_.end() || f->size() > holder->size())) holder = f;
    if (holder == folders_.end()) throw Refusal(Refusal::Kind::outside, given);
    // The last part is the path relative to the holder, without a leading slash, and empty when
    // the path is the holder itself. With /home/ann and /home/ann/.config/app both allowed,
    // /home/ann/.config/app/x gets the second as holder and x as the rest.
    return Place{n, *holder, n.size() > holder->size() ? n.substr(holder->size() + 1) : std::string()};
}
