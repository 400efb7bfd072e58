// The disk tools: the mounted disks, and what takes the space on one of them or in a
// folder. A scan is asked of the running application first, which reads with the
// folder permissions the owner gave it; without it the server scans by itself.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <chrono>
#include <map>
#include <thread>

namespace MCPTools {

namespace {

constexpr double cacheLifetime = 600;
constexpr double appAnswerWait = 330;
constexpr double ownScanDeadline = 300;
constexpr int reportDepth = 3;

struct Cached {
    std::chrono::steady_clock::time_point at;
    std::string text;
};

// The scans of this server process by folder.
std::map<std::string, Cached>& scanCache() {
    static std::map<std::string, Cached> cache;
    return cache;
}

// The application's answer to a scan request; none when it gives none in time.
std::optional<std::string> askApplication(const std::optional<DiskUsage::Volume>& volume,
                                          const std::optional<std::string>& path) {
    const VantorStore::ScanRequest request =
        VantorStore::ScanRequest::make(volume ? std::optional<std::string>(volume->path) : std::nullopt, path);
    VantorStore::addScan(request);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (std::optional<std::string> answer = VantorStore::scanResult(request.id)) return answer;
        // An application that quits before answering never will: the scan is made here.
        if (!VantorStore::appProcessRunning()) return std::nullopt;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= appAnswerWait) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace

Result diskVolumes(const Arguments&) {
    Compact::List disks;
    for (const DiskUsage::Volume& v : DiskUsage::volumes()) disks.emplace_back(Compact::diskVolume(v));
    return {Compact::json(disks), false};
}

Result diskUsage(const Arguments& arguments) {
    const std::vector<DiskUsage::Volume> volumes = DiskUsage::volumes();
    std::optional<DiskUsage::Volume> volume;
    if (std::optional<std::string> name = MCPServer::textArgument("volume", arguments); name && !name->empty()) {
        for (const DiskUsage::Volume& v : volumes) {
            if (Text::lowered(v.name) == Text::lowered(*name) || v.path == *name) {
                volume = v;
                break;
            }
        }
        if (!volume) {
            std::vector<std::string> names;
            for (const DiskUsage::Volume& v : volumes) names.push_back(v.name);
            return {"No mounted disk \"" + *name + "\". Disks: " + Text::joined(names, ", "), true};
        }
    }
    const std::string home = DiskUsage::home();
    std::optional<std::string> path;
    if (std::optional<std::string> given = MCPServer::textArgument("path", arguments); given && !given->empty()) {
        path = given->starts_with("~") ? home + given->substr(1) : *given;
        if (std::optional<std::string> refused = DiskUsage::folderRefusal(*path)) return {*refused, true};
    }
    const std::string folder = path ? *path : volume ? volume->path : "/";

    std::map<std::string, Cached>& cache = scanCache();
    const bool fresh = MCPServer::boolArgument("fresh", arguments).value_or(false);
    if (auto it = cache.find(folder); !fresh && it != cache.end() &&
                                      std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second.at)
                                              .count() < cacheLifetime) {
        return {it->second.text, false};
    }

    std::optional<std::string> text;
    // The application's own process, not a fresh status.json: this server may have
    // written that itself.
    if (VantorStore::appProcessRunning()) text = askApplication(volume, path);
    if (!text) {
        const DiskUsage::Report report = DiskUsage::scan(path, volume, DiskUsage::Access{}, ownScanDeadline,
                                                         std::make_shared<DiskUsage::Progress>(), home);
        text = Compact::json(Compact::diskReport(report, reportDepth));
    }
    cache[folder] = Cached{std::chrono::steady_clock::now(), *text};
    return {*text, false};
}

}  // namespace MCPTools
