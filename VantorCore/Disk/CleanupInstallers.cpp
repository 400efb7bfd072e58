/*
 * Finds installer files at least a day old in the download and desktop folders. The folder list
 * joins the fixed home folders with those the desktop names, each folder is filtered separately,
 * and the results are sorted together.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "Platform/UserDirs.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace Cleanup {

const std::set<std::string>& installerExtensions() {
    // Written without the dot and in lower case, because lookups use the result of lowerExtension.
    static const std::set<std::string> extensions{"dmg", "pkg", "mpkg", "xip", "iso", "deb", "rpm"};
    return extensions;
}

std::vector<std::string> homeAndUserDir(const std::string& fixed, std::string_view xdgName) {
    std::vector<std::string> folders{expandHome(fixed)};
    if (const auto xdg = UserDirs::folder(xdgName)) {
        const std::string folder = onResolvedHome(xdg->string());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> installerFolders() {
    std::vector<std::string> folders = homeAndUserDir("~/Downloads", "DOWNLOAD");
    // Both desktop names may point at one folder; without this check its installers would be
    // listed twice.
    for (const std::string& folder : homeAndUserDir("~/Desktop", "DESKTOP"))
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    return folders;
}

std::vector<std::string> installers(const std::string& folder, Date now) {
    if (!isFolder(folder) || !isSafe(folder)) return {};
    const auto names = entryNames(folder);
    if (!names) return {};
    std::vector<std::string> found;
    for (const std::string& name : *names) {
        if (!installerExtensions().count(lowerExtension(name))) continue;
        const std::string path = folder + "/" + name;
        const auto kind = entryKind(path);
        const auto modified = modificationDate(path);
        // Links are skipped, as are entries whose kind or date cannot be read. A folder with an
        // installer extension still counts.
        if (!kind || *kind == S_IFLNK || !modified) continue;
        // The limit is inclusive: an age of exactly 86400 seconds qualifies.
        if (now - *modified >= std::chrono::seconds(86400)) found.push_back(path);
    }
    return found;
}

std::vector<std::string> oldInstallers(Date now) {
    std::vector<std::string> found;
    for (const std::string& folder : installerFolders()) {
        const std::vector<std::string> more = installers(folder, now);
        found.insert(found.end(), more.begin(), more.end());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
