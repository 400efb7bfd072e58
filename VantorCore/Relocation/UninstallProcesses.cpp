/*
 * Collects the places the user's processes run from and tests whether an app is among them.
 * userProcessPlaces takes a snapshot of the process table, and runsFrom compares an app with that
 * snapshot, so one snapshot can serve many apps. What cannot be read about a process is skipped,
 * so a missing place is no proof that the app is idle.
 */
#include "VantorCore/Relocation/UninstallProcesses.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcFs.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"

#include <chrono>
#include <unistd.h>

namespace Uninstall {

namespace {

constexpr double tableDeadline = 2.0;
constexpr std::uint64_t largestEnvironment = 1024 * 1024;
constexpr std::uint64_t largestInstanceFile = 64 * 1024;

// "app-path=..." of the [Instance] group of a sandbox's .flatpak-info.
std::string flatpakAppPath(const std::string& info) {
    // Tracks whether the current line belongs to [Instance], so the same key under another group
    // is ignored.
    bool instance = false;
    std::size_t at = 0;
    while (at < info.size()) {
        std::size_t end = info.find('\n', at);
        if (end == std::string::npos) end = info.size();
        const std::string line = info.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.front() == '[') {
            instance = line == "[Instance]";
        } else if (instance && line.rfind("app-path=", 0) == 0) {
            return line.substr(9);
        }
    }
    return {};
}

}  // namespace

std::string environmentValue(const std::string& block, const std::string& name) {
    const std::string prefix = name + "=";
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find('\0', at);
        if (end == std::string::npos) end = block.size();
        // Matching starts at the beginning of an entry, so "MYAPPIMAGE=/x" does not answer for
        // "APPIMAGE". In "A=1", NUL, "APPIMAGE=/x" the second entry starts at 4 and ends at 15;
        // the 9-character prefix leaves "/x". A missing name and an empty value both give an empty
        // string.
        if (block.compare(at, prefix.size(), prefix) == 0 && end - at >= prefix.size())
            return block.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return {};
}

std::vector<ProcessPlaces> userProcessPlaces(const std::string& procRoot) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t uid = static_cast<std::uint32_t>(::getuid());
    std::vector<ProcessPlaces> out;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        // Checked between processes, so a single slow read can run past the limit. What was
        // gathered until then is still returned.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > tableDeadline) break;
        std::optional<ProcFs::Status> status = ProcFs::status(procRoot, pid);
        if (!status || status->effectiveUid != uid) continue;
        ProcessPlaces process{pid, {}};
        if (std::optional<std::string> exe = ProcFs::executable(procRoot, pid); exe && !exe->empty())
            process.places.push_back(*exe);
        const std::string folder = procRoot + "/" + std::to_string(pid);
        if (std::optional<std::string> env = Files::readRegular(folder + "/environ", largestEnvironment)) {
            if (std::string image = environmentValue(*env, "APPIMAGE"); !image.empty()) process.places.push_back(image);
        }
        // The path goes through the process's own root, which inside a sandbox is the sandbox's
        // file system.
        if (std::optional<std::string> info = Files::readRegular(folder + "/root/.flatpak-info", largestInstanceFile)) {
            if (std::string app = flatpakAppPath(*info); !app.empty()) process.places.push_back(app);
        }
        if (!process.places.empty()) out.push_back(std::move(process));
    }
    return out;
}

bool runsFrom(const std::vector<ProcessPlaces>& processes, const std::string& appPath) {
    // Both spellings are compared, since a process may have recorded the path through a link or
    // the resolved one. When the app cannot be resolved, the given path serves for both.
    const std::string real = realPath(appPath).value_or(appPath);
    for (const ProcessPlaces& process : processes) {
        for (const std::string& place : process.places) {
            if (isWithin(place, appPath) || isWithin(place, real)) return true;
        }
    }
    return false;
}

}  // namespace Uninstall
