#include "VantorCore/Assistant/Integration.hpp"

#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Integration {

namespace {

// The tool inside a release folder.
constexpr std::string_view toolInRelease = "/bin/tavvan";

SelfUpdate::Product named(const std::string& fileName) {
    return SelfUpdate::Product{"", SelfUpdate::bundleID, "", std::nullopt, fileName};
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The folder a link destination ".../FOLDER/bin/tavvan" names the tool of; empty when it
// names no tool of a release folder.
std::string toolFolder(const std::string& destination) {
    if (!endsWith(destination, toolInRelease)) return {};
    const std::string folder = destination.substr(0, destination.size() - toolInRelease.size());
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(slash + 1);
}

// A copy of the former name: its release folder or the link that named it.
bool formerNameCopy(const std::string& folder) {
    return folder == Rename::oldAppFile || SelfUpdate::releaseFolderName(folder, named(Rename::oldAppFile));
}

// A release folder of the current name beside `bundle` that is gone with its tool: what
// an update swapped out.
bool goneRelease(const std::string& destination, const fs::path& bundle) {
    const std::string folder = toolFolder(destination);
    if (folder == bundle.filename().string() || !SelfUpdate::releaseFolderName(folder, named(Rename::newAppFile)))
        return false;
    if (destination != bundle.parent_path().string() + "/" + folder + std::string(toolInRelease)) return false;
    struct stat st {};
    return ::lstat(destination.c_str(), &st) != 0 && errno == ENOENT;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Puts a link to `tool` at `link` in one rename, so that a hook started meanwhile finds
// either the old link or the new one, never none.
bool replaceLink(const std::string& link, const std::string& tool) {
    const std::string fresh = link + ".relink-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(tool.c_str(), fresh.c_str()) != 0) return false;
    if (std::rename(fresh.c_str(), link.c_str()) == 0) return true;
    ::unlink(fresh.c_str());
    return false;
}

}  // namespace

bool relinkFromOldName(const std::string& bundlePath, const std::string& link, const std::vector<std::string>& roots) {
    const fs::path bundle(bundlePath);
    if (!SelfUpdate::releaseFolderName(bundle.filename().string(), named(Rename::newAppFile))) return false;
    if (std::find(roots.begin(), roots.end(), bundle.parent_path().string()) == roots.end()) return false;
    std::error_code error;
    const std::string destination = fs::read_symlink(link, error).string();
    if (error) return false;
    if (!formerNameCopy(toolFolder(destination)) && !goneRelease(destination, bundle)) return false;
    const std::string tool = bundlePath + std::string(toolInRelease);
    return isExecutableFile(tool) && replaceLink(link, tool);
}

}  // namespace Integration
