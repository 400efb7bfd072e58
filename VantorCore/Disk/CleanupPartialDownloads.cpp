/*
 * Finds entries of the download folders whose extension marks an unfinished download and which
 * have rested for more than a day. partialDownloads goes through the folders and lets
 * partialDownload decide on each name, then sorts the paths.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <algorithm>

namespace Cleanup {

const std::set<std::string>& partialDownloadExtensions() {
    static const std::set<std::string> extensions{"crdownload", "download", "part", "opdownload", "partial"};
    return extensions;
}

std::optional<std::string> partialDownload(const std::string& name, const std::string& folder, Date now) {
    const std::string path = folder + "/" + name;
    // The name is tested first, so the date is read only for entries with a matching extension.
    if (!partialDownloadExtensions().count(lowerExtension(name))) return std::nullopt;
    const auto modified = modificationDate(path);
    // 86400 seconds are 24 hours; a younger entry may still be downloading, and one without a
    // readable date is left out.
    if (!modified || *modified >= now - std::chrono::seconds(86400)) return std::nullopt;
    return path;
}

std::vector<std::string> partialDownloads(Date now) {
    std::vector<std::string> found;
    for (const std::string& folder : homeAndUserDir("~/Downloads", "DOWNLOAD")) {
        if (!isFolder(folder) || !isSafe(folder)) continue;
        const auto names = entryNames(folder);
        if (!names) continue;
        for (const std::string& name : *names)
            if (auto path = partialDownload(name, folder, now)) found.push_back(std::move(*path));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
