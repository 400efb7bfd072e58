// The rules that keep the owner from moving a folder that programs or the desktop expect
// on this machine, or one inside or around a folder already moved.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Files.hpp"
#include "Platform/UserDirs.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace Relocation {

namespace {

// "~" expanded, "." and ".." resolved, no trailing slash.
std::string standardized(const std::string& path, const std::string& home) {
    // Just a leading "~" or "~/" is expanded: with home "/home/u", "~/Music" becomes "/home/u" +
    // "/Music", while "~x/Music" stays as it is.
    std::string p = path;
    if (p == "~") p = home;
    else if (p.starts_with("~/")) p = home + p.substr(1);
    // Works on the text alone, so links are not followed and the path need not exist. Normalizing
    // "/home/u/a/" keeps the last slash, hence the loop; its size check leaves "/" whole.
    std::string out = fs::path(p).lexically_normal().string();
    while (out.size() > 1 && out.ends_with('/')) out.pop_back();
    return out;
}

// Empty pieces are dropped, so "a//b" gives {"a", "b"} and an empty string gives an empty list.
std::vector<std::string> components(const std::string& relative) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (end > start) out.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string lowerExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".app" gives nothing,
    // "Old.PhotosLibrary" gives "photoslibrary".
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The desktop's own folders (user-dirs.dirs) count as main folders of the home.
bool isUserDir(const std::string& path) {
    static constexpr std::array<std::string_view, 8> names{"DESKTOP",  "DOCUMENTS", "DOWNLOAD",    "MUSIC",
                                                           "PICTURES", "VIDEOS",    "PUBLICSHARE", "TEMPLATES"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        std::optional<fs::path> dir = UserDirs::folder(name);
        return dir && dir->lexically_normal().string() == path;
    });
}

}  // namespace

// Returns the first reason that applies, or nothing when the folder may be moved. The order
// matters: the checks from the main folders on rely on a path already known to lie below the home.
std::optional<std::string> refusal(const std::string& given, const std::string& givenHome) {
    const std::string home = standardized(givenHome, givenHome);
    const std::string path = standardized(given, home);
    // The added slash turns away the home itself and neighbours such as "/home/u2". Since ".." is
    // resolved before this, "~/a/../../etc" arrives as "/home/etc" and is refused too. What passes
    // has at least one component, which makes parts[0] valid below.
    if (!path.starts_with(home + "/")) return "only folders inside your home folder";
    if (!isRealFolder(path)) return "not a folder (or already a link)";

    const std::string relative = path.substr(home.size() + 1);
    const std::vector<std::string> parts = components(relative);
    static constexpr std::array<std::string_view, 13> mainFolders{"Desktop", "Documents",    "Downloads", "Library", "Pictures",
                                                                  "Music",   "Movies",       "Applications", "Public",
                                                                  ".Trash",  ".ssh",         ".config",   ".local"};
    // The fixed names count just at the top of the home, so "Projects/Music" passes this test; a
    // desktop folder from isUserDir counts at whatever depth it is set.
    if ((parts.size() == 1 && std::find(mainFolders.begin(), mainFolders.end(), parts[0]) != mainFolders.end()) ||
        isUserDir(path)) {
        return "a main folder of your home: move what is inside it instead";
    }
    // Programs keep their settings and data in these folders, as in Library.
    static constexpr std::array<std::string_view, 5> appData{"Library", ".config", ".local", ".var", "snap"};
    // Covers everything below these folders, at any depth. The exception is a path equal to one of
    // the places of a known target; a folder inside such a place is still refused.
    if (std::find(appData.begin(), appData.end(), parts[0]) != appData.end()) {
        const bool listed = std::any_of(targets().begin(), targets().end(), [&](const Target& t) {
            const std::vector<std::string> at = places(t, home);
            return std::find(at.begin(), at.end(), path) != at.end();
        });
        if (!listed) return "app data in Library: programs expect it on the Mac";
    }
    if (relative.find("Library/Mobile Documents") != std::string::npos ||
        relative.find("Library/CloudStorage") != std::string::npos) {
        return "a cloud drive folder";
    }
    // Desktop and Documents themselves were refused above, so this concerns folders inside them:
    // "Documents/Work" is refused when the cloud drive holds a "Documents" of its own.
    if ((parts[0] == "Desktop" || parts[0] == "Documents") &&
        Files::exists(home + "/Library/Mobile Documents/com~apple~CloudDocs/" + parts[0])) {
        return "synced with a cloud drive";
    }
    // Each component is tested, not just the last, so a folder within a bundle, such as
    // "Pictures/Old.photoslibrary/originals", is refused as well.
    for (const std::string& part : parts) {
        static constexpr std::array<std::string_view, 5> bundles{"photoslibrary", "musiclibrary", "tvlibrary",
                                                                 "photolibrary", "app"};
        const std::string ext = lowerExtension(part);
        if (std::find(bundles.begin(), bundles.end(), ext) != bundles.end()) {
            return "a Photos, Music or app bundle: use that program's own way to move it";
        }
    }
    for (const Record& r : records()) {
        // Tested both ways, because a move inside a moved folder or around one would leave the
        // recorded source path wrong. The slash keeps "Projects2" from matching a record for
        // "Projects".
        if (path.starts_with(r.source + "/") || r.source.starts_with(path + "/")) {
            return "inside or around a folder already moved";
        }
    }
    return std::nullopt;
}

}  // namespace Relocation
