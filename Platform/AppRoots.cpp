#include "Platform/AppRoots.hpp"

#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace AppRoots {

namespace {

// Desktop entries and Flatpak instance files are a few KB; anything far larger is not one.
constexpr std::uint64_t largestDesktopFile = 256 * 1024;
constexpr std::uint64_t largestFlatpakInfo = 64 * 1024;
// Symbolic links followed while resolving one path, as the kernel allows.
constexpr int mostLinks = 40;
// Answers for paths kept before the cache starts afresh.
constexpr size_t pathCacheLimit = 4096;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) out.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// `path` inside the file-system root `prefix` ("" for the live system's "/").
std::string inside(const std::string& prefix, const std::string& path) { return prefix + path; }

std::string prefixOf(const std::string& fileSystemRoot) {
    std::string prefix = fileSystemRoot;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    return prefix;
}

std::optional<std::string> readLink(const std::string& link) {
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

// The canonical form of `path` (which must exist), every symbolic link followed, as
// realpath does, but inside the file-system root: a link to an absolute path leads back
// into `prefix`.
std::optional<std::string> resolved(const std::string& prefix, const std::string& path) {
    if (!startsWith(path, "/")) return std::nullopt;
    std::vector<std::string> pending = components(path);
    std::reverse(pending.begin(), pending.end());
    std::string result;
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            size_t slash = result.rfind('/');
            result.resize(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string next = result + "/" + part;
        struct stat st {};
        if (::lstat(inside(prefix, next).c_str(), &st) != 0) return std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            if (++links > mostLinks) return std::nullopt;
            std::optional<std::string> target = readLink(inside(prefix, next));
            if (!target) return std::nullopt;
            if (startsWith(*target, "/")) result.clear();
            std::vector<std::string> parts = components(*target);
            pending.insert(pending.end(), parts.rbegin(), parts.rend());
            continue;
        }
        if (!pending.empty() && !S_ISDIR(st.st_mode)) return std::nullopt;
        result = std::move(next);
    }
    return result.empty() ? std::string("/") : result;
}

// `path` resolved, when it is a regular file that someone may execute.
std::optional<std::string> resolvedProgram(const std::string& prefix, const std::string& path) {
    std::optional<std::string> real = resolved(prefix, path);
    if (!real) return std::nullopt;
    struct stat st {};
    if (::stat(inside(prefix, *real).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) {
        return std::nullopt;
    }
    return real;
}

// The names of the *.desktop files directly in `folder`, sorted.
std::vector<std::string> desktopFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name.size() > 8 && name.front() != '.' && endsWith(name, ".desktop")) names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string withoutDesktop(const std::string& name) { return name.substr(0, name.size() - 8); }

// An entry that describes an application: Type is Application (or missing).
bool isApplication(const DesktopEntry::Entry& entry) { return !entry.type || *entry.type == "Application"; }

// The install root of a desktop entry's program: the folder rules, and besides them
// /usr/lib/<app> (or /usr/lib64/<app>) for a program anywhere in that folder.
std::optional<std::string> entryRoot(const std::string& program) {
    if (std::optional<std::string> root = rootOf(program)) return root;
    std::vector<std::string> c = components(program);
    if (c.size() >= 4 && c[0] == "usr" && (c[1] == "lib" || c[1] == "lib64")) return "/usr/" + c[1] + "/" + c[2];
    return std::nullopt;
}

// A Flatpak application id: reverse-DNS letters, digits, '.', '_' and '-'; it becomes part
// of a path, so nothing else is taken.
bool validFlatpakId(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.find("..") != std::string_view::npos) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// "key=value" of `group` in an ini-style text; absent when missing.
std::optional<std::string> iniValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > DesktopEntry::longestLine || line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
            continue;
        }
        if (inGroup && startsWith(line, key) && line.size() > key.size() && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

bool hasDotComponent(const std::string& path) {
    for (const std::string& part : components(path)) {
        if (part == "." || part == "..") return true;
    }
    return false;
}

std::optional<std::int64_t> modificationTime(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void addOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The absolute folders of a colon-separated list; relative ones are dropped.
std::vector<std::string> colonList(std::string_view list) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        size_t colon = list.find(':', at);
        if (colon == std::string_view::npos) colon = list.size();
        std::string_view dir = list.substr(at, colon - at);
        if (startsWith(dir, "/")) out.emplace_back(dir);
        at = colon + 1;
    }
    return out;
}

}  // namespace

Places Places::system() {
    Places places;
    std::string dataHome = Paths::dataHome().string();
    addOnce(places.applicationFolders, dataHome + "/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string dataDirs = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (std::string dir : colonList(dataDirs)) {
        while (!dir.empty() && dir.back() == '/') dir.pop_back();
        // The base-directory rules take absolute folders only.
        if (!dir.empty()) addOnce(places.applicationFolders, dir + "/applications");
    }
    addOnce(places.applicationFolders, dataHome + "/flatpak/exports/share/applications");
    addOnce(places.applicationFolders, "/var/lib/flatpak/exports/share/applications");
    addOnce(places.applicationFolders, "/var/lib/snapd/desktop/applications");

    const char* path = std::getenv("PATH");
    for (std::string dir : colonList(path ? path : "")) addOnce(places.searchPath, std::move(dir));
    // The desktop session's PATH may hold folders this process was not given.
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/games", "/usr/games"}) {
        addOnce(places.searchPath, dir);
    }
    return places;
}

std::optional<std::string> rootOf(const std::string& path) {
    if (!startsWith(path, "/") || hasDotComponent(path)) return std::nullopt;
    std::vector<std::string> c = components(path);
    // /snap/<name>/<revision>/... -> /snap/<name> (/snap/bin holds only launchers).
    if (c.size() >= 4 && c[0] == "snap" && c[1] != "bin") return "/snap/" + c[1];
    // /tmp/.mount_<Name><random>/... -> the AppImage's mount folder.
    if (c.size() >= 3 && c[0] == "tmp" && startsWith(c[1], ".mount_") && c[1].size() > 7) return "/tmp/" + c[1];
    if (c.size() >= 3 && c[0] == "opt") {
        // /opt/<app>/<program> -> /opt/<app>
        if (c.size() == 3) return "/opt/" + c[1];
        // /opt/<app>/{bin,lib,lib64,libexec,share}/... -> /opt/<app>
        static const char* const own[] = {"bin", "lib", "lib64", "libexec", "share"};
        if (std::find(std::begin(own), std::end(own), c[2]) != std::end(own)) return "/opt/" + c[1];
        // /opt/<vendor>/<app>/... -> /opt/<vendor>/<app>
        return "/opt/" + c[1] + "/" + c[2];
    }
    return std::nullopt;
}

Catalogue::Catalogue(Places places) : places_(std::move(places)) {
    const std::string prefix = prefixOf(places_.fileSystemRoot);
    // The first folder that holds an id decides it, a deleted (Hidden) or unusable entry
    // included; a file that cannot be read or has no [Desktop Entry] does not count.
    std::map<std::string, std::optional<Entry>> found;
    for (const std::string& folder : places_.applicationFolders) {
        const std::string real = inside(prefix, folder);
        for (const std::string& file : desktopFiles(real)) {
            std::string id = withoutDesktop(file);
            if (found.contains(id)) continue;
            std::optional<std::string> text = Files::readRegular(real + "/" + file, largestDesktopFile);
            if (!text) continue;
            std::optional<DesktopEntry::Entry> parsed = DesktopEntry::parse(*text);
            if (!parsed) continue;
            if (parsed->hidden || !isApplication(*parsed)) {
                found[id] = std::nullopt;
                continue;
            }
            Entry entry{id, parsed->name, std::nullopt, std::nullopt, parsed->noDisplay, std::move(parsed->extras)};
            std::optional<std::string> word = parsed->exec ? DesktopEntry::program(*parsed->exec) : std::nullopt;
            if (word && startsWith(*word, "/")) {
                entry.program = resolvedProgram(prefix, *word);
            } else if (word && word->find('/') == std::string::npos) {
                // A bare name is looked up on PATH, as the desktop would.
                for (const std::string& dir : places_.searchPath) {
                    if ((entry.program = resolvedProgram(prefix, dir + "/" + *word))) break;
                }
            }
            if (entry.program) entry.root = entryRoot(*entry.program);
            found[id] = std::move(entry);
        }
    }

    for (auto& [id, entry] : found) {
        if (!entry) continue;
        byId_[id] = entries_.size();
        entries_.push_back(std::move(*entry));
    }
    // Several entries may start programs of one root (an office suite's parts): the entry
    // named after the root's folder wins, then one shown in menus, then the first id.
    auto rank = [](const Entry& e) {
        return std::make_pair(lowered(e.id) == lowered(lastComponent(*e.root)) ? 0 : 1, e.noDisplay ? 1 : 0);
    };
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.root) continue;
        auto [at, added] = byRoot_.try_emplace(*e.root, i);
        if (!added && rank(e) < rank(entries_[at->second])) at->second = i;
    }
    for (const auto& [root, index] : byRoot_) {
        if (startsWith(root, "/opt/")) optRoots_.push_back(root);
    }
    std::sort(optRoots_.begin(), optRoots_.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
}

std::vector<std::string> Catalogue::ids() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.id);
    return out;
}

std::optional<App> Catalogue::appFor(const std::string& executablePath, std::int32_t pid) const {
    if (!executablePath.empty()) {
        std::optional<App> byPath;
        {
            std::lock_guard<std::mutex> held(lock_);
            auto cached = byPath_.find(executablePath);
            if (cached != byPath_.end()) {
                byPath = cached->second;
            } else {
                if (byPath_.size() >= pathCacheLimit) byPath_.clear();
                byPath = byPath_[executablePath] = appForPath(executablePath);
            }
        }
        if (byPath) return byPath;
    }
    // Inside a sandbox the executable path names the sandbox's own files; the instance
    // file at the process's root says which application it runs. It is read on every
    // call, since a pid may be reused by a process outside the sandbox.
    return flatpakApp(pid);
}

std::optional<std::string> Catalogue::optRoot(const std::string& path) const {
    // A root that a desktop entry gave holds everything beneath it (/opt/zoom holds
    // /opt/zoom/cef/...), even where the folder rules alone would cut a deeper root.
    for (const std::string& root : optRoots_) {
        if (startsWith(path, root) && path.size() > root.size() && path[root.size()] == '/') return root;
    }
    return rootOf(path);
}

std::optional<App> Catalogue::appForPath(const std::string& path) const {
    if (!startsWith(path, "/") || hasDotComponent(path)) return std::nullopt;
    std::vector<std::string> c = components(path);
    if (c.size() >= 3 && c[0] == "opt") {
        if (std::optional<std::string> root = optRoot(path)) return appAt(*root);
        return std::nullopt;
    }
    // /usr/lib/<app>/... -> /usr/lib/<app>, only when a desktop entry's program lies there
    // (/usr/lib/systemd is no application).
    if (c.size() >= 4 && c[0] == "usr" && (c[1] == "lib" || c[1] == "lib64")) {
        std::string root = "/usr/" + c[1] + "/" + c[2];
        if (byRoot_.contains(root)) return appAt(root);
        return std::nullopt;
    }
    std::optional<std::string> root = rootOf(path);
    if (!root) return std::nullopt;
    if (startsWith(*root, "/tmp/")) return appImageAt(*root);
    return appAt(*root);
}

App Catalogue::appAt(const std::string& root) const {
    if (auto it = byRoot_.find(root); it != byRoot_.end()) {
        const Entry& e = entries_[it->second];
        return App{root, e.name.empty() ? lastComponent(root) : e.name, e.id, e.program};
    }
    if (startsWith(root, "/snap/")) {
        // A snap's entries are "<snap>_<app>.desktop"; the app named like the snap first.
        std::string snap = lastComponent(root);
        auto it = byId_.find(snap + "_" + snap);
        const Entry* e = it != byId_.end() ? &entries_[it->second] : nullptr;
        if (!e) {
            auto first = std::lower_bound(entries_.begin(), entries_.end(), snap + "_",
                                          [](const Entry& entry, const std::string& id) { return entry.id < id; });
            if (first != entries_.end() && startsWith(first->id, snap + "_")) e = &*first;
        }
        if (e) return App{root, e->name.empty() ? snap : e->name, e->id, std::nullopt};
    }
    return App{root, lastComponent(root), std::nullopt, std::nullopt};
}

App Catalogue::appImageAt(const std::string& root) const {
    // An AppImage carries its own desktop entry at the top of its mount folder. Its Exec
    // names the program inside the image, which is looked for where images keep it.
    const std::string prefix = prefixOf(places_.fileSystemRoot);
    const std::string real = inside(prefix, root);
    for (const std::string& file : desktopFiles(real)) {
        std::optional<std::string> text = Files::readRegular(real + "/" + file, largestDesktopFile);
        std::optional<DesktopEntry::Entry> parsed = text ? DesktopEntry::parse(*text) : std::nullopt;
        if (!parsed || parsed->hidden || !isApplication(*parsed)) continue;
        App app{root, parsed->name.empty() ? lastComponent(root) : parsed->name, withoutDesktop(file), std::nullopt};
        std::optional<std::string> word = parsed->exec ? DesktopEntry::program(*parsed->exec) : std::nullopt;
        if (word && startsWith(*word, "/")) {
            app.program = resolvedProgram(prefix, *word);
        } else if (word && word->find('/') == std::string::npos) {
            for (const char* folder : {"", "/usr/bin", "/bin"}) {
                if ((app.program = resolvedProgram(prefix, root + folder + "/" + *word))) break;
            }
        }
        if (app.program && !startsWith(*app.program, root + "/")) app.program.reset();
        return app;
    }
    return App{root, lastComponent(root), std::nullopt, std::nullopt};
}

std::optional<App> Catalogue::flatpakApp(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    std::string file = places_.procRoot + "/" + std::to_string(pid) + "/root/.flatpak-info";
    std::optional<std::string> info = Files::readRegular(file, largestFlatpakInfo);
    if (!info) return std::nullopt;
    std::optional<std::string> id = iniValue(*info, "Application", "name");
    if (!id || !validFlatpakId(*id)) return std::nullopt;
    // The root is the installation's folder of the app: taken from the instance's app-path
    // (".../flatpak/app/<id>/<arch>/<branch>/<commit>/files", the user's installation or
    // the system's); the system installation's folder when that cannot be read from it.
    std::string root = "/var/lib/flatpak/app/" + *id;
    if (std::optional<std::string> appPath = iniValue(*info, "Instance", "app-path");
        appPath && startsWith(*appPath, "/") && !hasDotComponent(*appPath)) {
        std::string marker = "/app/" + *id;
        size_t at = appPath->find(marker + "/");
        if (at != std::string::npos) root = appPath->substr(0, at + marker.size());
    }
    // A Flatpak's desktop file id is its application id.
    if (auto it = byId_.find(*id); it != byId_.end()) {
        const Entry& e = entries_[it->second];
        return App{root, e.name.empty() ? *id : e.name, *id, std::nullopt};
    }
    return App{root, *id, *id, std::nullopt};
}

bool isMainProgram(const App& app, const std::string& executablePath) {
    if (app.program && executablePath == *app.program) return true;
    // Without an entry's program, and where the entry starts a launcher script: the
    // program named after its root, directly in it or in its bin/.
    size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos) return false;
    std::string folder = executablePath.substr(0, slash);
    std::string name = executablePath.substr(slash + 1);
    return !name.empty() && name == lastComponent(app.root) && (folder == app.root || folder == app.root + "/bin");
}

Keeper::Keeper(Places places) : places_(std::move(places)) {}

std::shared_ptr<const Catalogue> Keeper::current() {
    std::lock_guard<std::mutex> held(lock_);
    const std::string prefix = prefixOf(places_.fileSystemRoot);
    std::vector<std::optional<std::int64_t>> stamps;
    stamps.reserve(places_.applicationFolders.size());
    for (const std::string& folder : places_.applicationFolders) stamps.push_back(modificationTime(inside(prefix, folder)));
    if (!catalogue_ || stamps != stamps_) {
        catalogue_ = std::make_shared<const Catalogue>(places_);
        stamps_ = std::move(stamps);
    }
    return catalogue_;
}

Keeper& shared() {
    static Keeper* keeper = new Keeper(Places::system());
    return *keeper;
}

}  // namespace AppRoots
