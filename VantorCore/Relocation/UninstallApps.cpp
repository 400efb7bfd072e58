// The installed applications: what each root holds, the facts of each app, whether it
// runs, and finding one by what the owner or an agent typed.

#include "Platform/AppRoots.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallFacts.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"
#include "VantorCore/Relocation/UninstallProcesses.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace Uninstall {

namespace {

// How the names in a root are read. The kind follows from the root's path text alone, so the same
// folder on disk is read differently when it is given under another path.
enum class RootKind { folders, appImages, libraries, snaps, flatpaks };

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Expects an expanded root without a trailing slash. The exact system paths are compared first,
// then the endings: "/home/u/.local/share/flatpak/app" holds Flatpaks, "/home/u/.local/bin" holds
// only AppImages, and "/opt" matches nothing and is read as plain folders.
RootKind kindOf(const std::string& root) {
    if (root == "/snap") return RootKind::snaps;
    if (root == "/usr/lib" || root == "/usr/lib64") return RootKind::libraries;
    if (endsWith(root, "/flatpak/app")) return RootKind::flatpaks;
    if (endsWith(root, "/bin")) return RootKind::appImages;
    return RootKind::folders;
}

// Uses lstat, which looks at the link itself. A path that cannot be examined counts as no link.
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Uses stat, which follows links, so appsIn and addFolderOrImage turn links away before they ask
// this.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One candidate of a root: an application's path and what kind of place holds it.
struct Found {
    std::string path;
    Place place;
};

void addFolderOrImage(const std::string& path, const std::string& name, const Facts& facts, bool imagesOnly,
                      std::vector<Found>& into) {
    // appsIn has tested its own names already, but the names one level down come here untested.
    if (isLink(path)) return;
    // The name alone is not enough: a folder named like an AppImage fails the plain-file test and
    // is judged as a folder below, unless only images are wanted.
    if (isAppImageName(name) && isPlainFile(path)) {
        into.push_back({path, Place::appImage});
    } else if (!imagesOnly && isFolder(path) && facts.isAppFolder(path, true)) {
        into.push_back({path, Place::folder});
    }
}

// What one root holds, in listing order.
std::vector<Found> appsIn(const std::string& root, const Facts& facts) {
    std::vector<Found> found;
    const RootKind kind = kindOf(root);
    for (const std::string& name : namesIn(root)) {
        if (name.front() == '.') continue;
        const std::string path = root + "/" + name;
        // Links are passed over, so an app is listed under the place that really holds it and not
        // a second time under an alias.
        if (isLink(path)) continue;
        switch (kind) {
        case RootKind::snaps:
            // /snap/bin holds the launchers of the snaps and is not a snap itself.
            if (name != "bin" && isFolder(path) && facts.isAppSnap(path)) found.push_back({path, Place::snap});
            break;
        case RootKind::flatpaks:
            if (isFlatpakId(name) && isFolder(path)) found.push_back({path, Place::flatpak});
            break;
        case RootKind::libraries:
            // Here a desktop entry's program must lie in the folder. A program named like its
            // folder proves nothing under /usr/lib, where many packages keep helpers that way.
            if (isFolder(path) && facts.isAppFolder(path, false)) found.push_back({path, Place::folder});
            break;
        case RootKind::appImages: addFolderOrImage(path, name, facts, true, found); break;
        case RootKind::folders:
            // With no desktop entry involved, /opt/tools holding only viewer/viewer is no app
            // folder, so its inner names are tried and /opt/tools/viewer is found. The search
            // stops at that level: an inner folder that is no app is not opened further.
            if (isFolder(path) && !isAppImageName(name) && !facts.isAppFolder(path, true)) {
                // A plain folder: the applications one level down.
                for (const std::string& inner : namesIn(path)) addFolderOrImage(path + "/" + inner, inner, facts, false, found);
            } else {
                addFolderOrImage(path, name, facts, false, found);
            }
            break;
        }
    }
    return found;
}

// Equal but for letter case, in every script: names of apps are not only Latin.
bool sameIgnoringCase(const std::string& a, const std::string& b) { return Text::lowered(a) == Text::lowered(b); }

std::string trimmedBlanks(std::string_view text) {
    // Only spaces and tabs are taken off; a line break stays part of the query.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The query with a final ".ext" of its last component taken off.
std::string withoutExtension(const std::string& query) {
    const std::size_t slash = query.rfind('/');
    const std::size_t dot = query.rfind('.');
    // The dot must lie past the first character of the last component. "Viewer.AppImage" becomes
    // "Viewer", while ".hidden", "/opt/.tool" and "/opt/a.b/tool" come back unchanged.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1)) return query;
    return query.substr(0, dot);
}

}  // namespace

std::vector<std::string> roots() {
    std::vector<std::string> list{"/opt", "/usr/lib", "/snap", systemFlatpakApps, "~/Applications", "~/.local/opt",
                                  "~/.local/bin"};
    const std::string homePath = home();
    std::string flatpaks = userFlatpakApps(homePath);
    // The home part is turned back into "~" so that expandedRoot can put the root under whichever
    // home the caller passes. A Flatpak folder outside the home stays absolute.
    if (isBelow(flatpaks, homePath)) flatpaks = "~" + flatpaks.substr(homePath.size());
    list.push_back(flatpaks);
    return list;
}

std::string home() { return Paths::home().string(); }

std::string expandedRoot(const std::string& root, const std::string& home) {
    if (!root.empty() && root.front() == '~') return home + root.substr(1);
    return root;
}

std::vector<App> installedApps(bool measure, double timeout, const std::string& home,
                               const std::vector<std::string>& roots) {
    return installedApps(measure, timeout, home, roots, Sources{});
}

std::vector<App> installedApps(bool measure, double timeout, const std::string& home,
                               const std::vector<std::string>& roots, const Sources& sources) {
    // One Facts serves the whole listing, so the desktop entries and the Flatpak table are shared
    // by all candidates.
    const Facts facts(sources, home);
    std::vector<Found> found;
    for (const std::string& root : roots) {
        std::vector<Found> more = appsIn(expandedRoot(root, home), facts);
        found.insert(found.end(), more.begin(), more.end());
    }
    // The process table is read once and every app is compared with that one snapshot, which keeps
    // the running flags consistent with each other.
    const std::vector<ProcessPlaces> running = userProcessPlaces(sources.procRoot);
    std::vector<App> apps;
    for (const Found& f : found) {
        // appAt answers nothing for an app with a protected identifier, which keeps it out of the
        // list altogether.
        std::optional<App> app = facts.appAt(f.path, f.place);
        if (!app) continue;
        app->running = runsFrom(running, app->path);
        apps.push_back(std::move(*app));
    }
    // Measuring has to come before the sort, because size is its first key. Without it no app has
    // a size, all count 0 and the order is by name alone.
    if (measure) measureApps(apps, timeout);
    // The sort is stable: apps equal in both size and name keep the order of the roots they were
    // found in.
    std::stable_sort(apps.begin(), apps.end(), [](const App& a, const App& b) {
        const std::int64_t sa = a.bytes.value_or(0), sb = b.bytes.value_or(0);
        if (sa != sb) return sa > sb;
        return a.name < b.name;
    });
    return apps;
}

std::optional<App> find(std::string_view query, const std::vector<App>& apps) {
    const std::string q = trimmedBlanks(query);
    const auto single = [](const std::vector<const App*>& matches) -> std::optional<App> {
        // Two matches count as none, so an ambiguous query never picks an app by its place in the
        // list.
        if (matches.size() == 1) return *matches.front();
        return std::nullopt;
    };
    std::vector<const App*> first;
    for (const App& app : apps) {
        // The path must match exactly, letter case included; only the identifier is compared
        // without regard to case.
        if (app.path == q || (app.bundleID && sameIgnoringCase(*app.bundleID, q))) first.push_back(&app);
    }
    // An ambiguous first pass does not end the search: when two apps share an identifier, the
    // names may still single one out.
    if (auto one = single(first)) return one;
    const std::string bare = withoutExtension(q);
    std::vector<const App*> second;
    for (const App& app : apps) {
        // Both spellings are tried, so "Viewer.AppImage" finds an app named "Viewer", and an app
        // whose own name contains a dot is still found by its full name.
        if (sameIgnoringCase(app.name, q) || sameIgnoringCase(app.name, bare)) second.push_back(&app);
    }
    return single(second);
}

std::vector<std::int32_t> processes(const std::string& path) { return processes(path, "/proc"); }

std::vector<std::int32_t> processes(const std::string& path, const std::string& procRoot) {
    std::vector<std::int32_t> pids;
    for (const ProcessPlaces& process : userProcessPlaces(procRoot)) {
        // runsFrom answers for a whole list, so each process is passed alone to learn which one
        // matched.
        if (runsFrom({process}, path)) pids.push_back(process.pid);
    }
    return pids;
}

}  // namespace Uninstall
