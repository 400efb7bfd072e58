/*
 * Lists the entries of Xcode's DeviceSupport folders that fall outside the two newest major.minor
 * versions of their platform. Each platform is judged on its own, then the paths of all four are
 * merged and sorted. Nothing is removed here.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <algorithm>

namespace Cleanup {

namespace {

// Only the first two numbers count, so 17.4 and 17.4.1 share the key "17.4" and stay or go
// together.
std::string keyText(const std::vector<std::int64_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < 2; ++i) text += (i ? "." : "") + std::to_string(numbers[i]);
    return text;
}

}  // namespace

std::vector<std::string> oldDeviceSupport() {
    std::vector<std::string> found;
    for (const char* platform : {"iOS", "watchOS", "tvOS", "visionOS"}) {
        const std::string root = expandHome("~/Library/Developer/Xcode/" + std::string(platform) + " DeviceSupport");
        if (!isFolder(root) || !isSafe(root)) continue;
        const auto names = entryNames(root);
        if (!names) continue;
        std::vector<std::pair<std::string, std::vector<std::int64_t>>> entries;
        // An entry whose name holds no version never enters the list, so it is never offered.
        for (const std::string& name : *names)
            if (auto numbers = versionNumbers(name)) entries.emplace_back(root + "/" + name, std::move(*numbers));
        std::vector<std::vector<std::int64_t>> ordered;
        for (const auto& entry : entries) ordered.push_back(entry.second);
        std::stable_sort(ordered.begin(), ordered.end(), versionPrecedes);
        std::vector<std::string> kept;
        // Walks from the newest down until two different keys are held: 16.4, 17.2 and 17.2.1 keep
        // "17.2" and "16.4".
        for (auto it = ordered.rbegin(); it != ordered.rend() && kept.size() < 2; ++it) {
            const std::string key = keyText(*it);
            if (std::find(kept.begin(), kept.end(), key) == kept.end()) kept.push_back(key);
        }
        for (const auto& [path, numbers] : entries)
            if (std::find(kept.begin(), kept.end(), keyText(numbers)) == kept.end()) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
