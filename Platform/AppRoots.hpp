#pragma once
// Which installed application a process belongs to. Linux applications have no bundles;
// an application is the folder it is installed in (its install root), named by the
// desktop entry that starts it:
//   /opt/<vendor>/<app>/..., /opt/<app>/...  programs installed under /opt
//   /usr/lib/<app>/...                       only when a desktop entry's program lies there
//   /snap/<name>/<revision>/...              a snap
//   /tmp/.mount_<Name><random>/...           a running AppImage
//   a Flatpak sandbox                        named by /proc/<pid>/root/.flatpak-info
// The desktop file id (the file name without ".desktop") stands in for a bundle
// identifier.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace AppRoots {

struct App {
    std::string root;                   // the install root
    std::string name;                   // the desktop entry's Name, else the root's last component
    std::optional<std::string> id;      // the desktop file id when an entry matched; a Flatpak's application id
    std::optional<std::string> program; // the program the entry starts (resolved), when it lies in the root
    bool operator==(const App&) const = default;
};

// Where the catalogue looks. Every path is as the system sees it; `fileSystemRoot` is
// put in front of each when the file system is read, so tests point it at a fixture
// tree ("/" on a live system). `procRoot` is read as it stands.
struct Places {
    std::string fileSystemRoot = "/";
    std::string procRoot = "/proc";
    std::vector<std::string> applicationFolders;  // in order of precedence
    std::vector<std::string> searchPath;          // folders of PATH, for Exec programs

    // The live system's places: $XDG_DATA_HOME/applications, each of $XDG_DATA_DIRS
    // (default /usr/local/share:/usr/share) with /applications, the user's and the
    // system's Flatpak exports and snapd's desktop folder; PATH and the usual program
    // folders.
    static Places system();
};

// Every desktop entry of the application folders, read once, answering which application
// an executable belongs to. Answers for paths are cached; safe to use from several threads.
class Catalogue {
public:
    explicit Catalogue(Places places);
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The application of the process `pid` whose executable is `executablePath`;
    // absent when the path lies in no install root and the process is not in a Flatpak
    // sandbox. The pid is only used for the Flatpak check, which is made for paths that
    // lie in no install root and costs one attempt to open a file; answers by path are a
    // cache lookup after the first.
    std::optional<App> appFor(const std::string& executablePath, std::int32_t pid) const;

    // The desktop file ids the catalogue holds (entries marked Hidden excluded), sorted.
    std::vector<std::string> ids() const;

    const Places& places() const { return places_; }

    struct Entry {
        std::string id;
        std::string name;
        std::optional<std::string> program;  // resolved
        std::optional<std::string> root;     // install root of the program, when it has one
        bool noDisplay = false;
        std::map<std::string, std::string> extras;  // the entry's "X-" keys
    };

    // The entries held, by id.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::optional<App> appForPath(const std::string& path) const;
    std::optional<App> flatpakApp(std::int32_t pid) const;
    App appAt(const std::string& root) const;
    App appImageAt(const std::string& root) const;
    std::optional<std::string> optRoot(const std::string& path) const;

    Places places_;
    std::vector<Entry> entries_;                          // by id, Hidden ones left out
    std::unordered_map<std::string, size_t> byId_;
    std::unordered_map<std::string, size_t> byRoot_;     // the best entry of each root
    std::vector<std::string> optRoots_;                  // roots under /opt with an entry, shortest first

    mutable std::mutex lock_;
    mutable std::unordered_map<std::string, std::optional<App>> byPath_;
};

// True when `executablePath` is the application's main program: the program its desktop
// entry starts, or a program directly in the root or in its bin/ named like the root's
// last component (/opt/zoom/zoom, /opt/google/chrome/chrome).
bool isMainProgram(const App& app, const std::string& executablePath);

// The install root a path lies in by the folder rules alone, without the desktop
// entries: /opt, /snap and AppImage mounts. /usr/lib/<app> counts only with an entry, so
// it is not answered here.
std::optional<std::string> rootOf(const std::string& path);

// Keeps one catalogue for a set of places and builds it afresh when the modification time
// of an application folder changed (an application was installed or removed).
class Keeper {
public:
    explicit Keeper(Places places);
    // The current catalogue. Checks the folders' times on every call: call it once per
    // round of lookups and keep the answer for the round.
    std::shared_ptr<const Catalogue> current();

private:
    std::mutex lock_;
    Places places_;
    std::vector<std::optional<std::int64_t>> stamps_;
    std::shared_ptr<const Catalogue> catalogue_;
};

// The process-wide keeper of the live system's places, made on first use.
Keeper& shared();

}  // namespace AppRoots
