#pragma once
// What the listing knows of one installed application: whether a folder is one, and its
// name, identifier, version and last use. The desktop entries tell names, identifiers
// and versions; a Flatpak's name and version come from `flatpak list`, a snap's version
// from its snap.yaml, an AppImage's version from its file name.

#include "Platform/AppRoots.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Uninstall {

enum class Place { folder, appImage, snap, flatpak };

// An AppImage's file name cut at its version (the first two to four dot-separated
// numbers): the identifier before it less trailing "-", "_" and ".", never empty, and
// the version. Without a version the identifier is the name.
struct ImageName {
    std::string id;
    std::optional<std::string> version;
};
ImageName splitImageName(const std::string& nameWithoutExtension);

// The version a desktop entry states for its app: "X-CFBundleShortVersionString", else
// "X-AppImage-Version"; none when it states neither.
std::optional<std::string> entryVersion(const AppRoots::Catalogue::Entry& entry);

class Facts {
public:
    Facts(const Sources& sources, std::string home);

    // `path` holds a desktop entry's program, or (with `byProgramName`) a program named
    // like the folder, directly or in its bin folder.
    bool isAppFolder(const std::string& path, bool byProgramName) const;
    // A snap of applications (not a base, the core or snapd).
    bool isAppSnap(const std::string& path) const;
    // The application at `path`; none when its identifier is one never listed.
    std::optional<App> appAt(const std::string& path, Place place) const;

private:
    struct FlatpakRow {
        std::string name;
        std::string version;
    };
    using Entry = AppRoots::Catalogue::Entry;

    const Entry* entryIn(const std::string& folder) const;
    const Entry* entryStarting(const std::string& program) const;
    const Entry* entryWithId(const std::string& id) const;
    const Entry* snapEntry(const std::string& snap) const;
    std::optional<FlatpakRow> flatpakRow(const std::string& installation, const std::string& id) const;

    Sources sources_;
    std::string home_;
    AppRoots::Catalogue catalogue_;
    mutable std::optional<std::map<std::pair<std::string, std::string>, FlatpakRow>> flatpaks_;
};

}  // namespace Uninstall
