/*
 * Finds entries in the user's own temporary folder that have not changed for days, and removes the
 * ones chosen. temporaryFolder decides whether TMPDIR may be touched at all, and both the search
 * and the removal ask it anew. The search takes the newest date in and shortly below each entry,
 * and leaves out entries with a socket, a pipe or a running executable inside.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "Platform/Environment.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "Platform/TreeRemover.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Cleanup {

namespace {

// This is 3 days of 86400 seconds.
constexpr std::chrono::seconds oldTemporaryAge{259200};
// Limits the work per folder: at depth 2 one entry costs at most 1 + 500 + 250000 lstat calls.
constexpr std::size_t namesLookedAt = 500;

// realpath allocates the buffer, so it has to be released with free. A path that does not exist
// gives nothing.
std::optional<std::string> resolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

struct Look {
    Date newest;
    bool live = false;  // a socket or a pipe: something still talks through the entry
};

// Adds the entry and up to depth levels below it to look, which the whole recursion shares. lstat
// dates a symbolic link itself, not its target.
void lookAt(const std::string& path, int depth, Look& look) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        using namespace std::chrono;
        const Date date(duration_cast<Date::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
        look.newest = std::max(look.newest, date);
        if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode)) look.live = true;
    }
    if (depth < 1) return;
    const auto names = entryNames(path);
    if (!names) return;
    const std::size_t count = std::min(names->size(), namesLookedAt);
    for (std::size_t i = 0; i < count; ++i) lookAt(path + "/" + (*names)[i], depth - 1, look);
}

// Matches the candidate itself or a path below it. The slash test keeps "/t/a" from claiming an
// executable in "/t/ab".
bool holdsExecutable(const std::string& candidate, const std::vector<std::string>& inUse) {
    return std::any_of(inUse.begin(), inUse.end(), [&](const std::string& executable) {
        return executable == candidate ||
               (executable.size() > candidate.size() && executable.compare(0, candidate.size(), candidate) == 0 &&
                executable[candidate.size()] == '/');
    });
}

}  // namespace

// Accepts a resolved directory that belongs to this user and is closed to others. Shared places
// such as /tmp give nothing, and the callers then find or remove nothing.
std::optional<std::string> temporaryFolder() {
    const auto given = Environment::variable("TMPDIR");
    if (!given || given->empty()) return std::nullopt;
    const auto folder = resolvedPath(*given);
    if (!folder || *folder == "/" || *folder == "/tmp" || *folder == "/var/tmp") return std::nullopt;
    struct stat st {};
    if (::lstat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 07777) != 0700)
        return std::nullopt;
    const std::string ownHome = home();
    // Refuses the home folder and any folder above it, where old entries would be the user's own
    // files.
    if (*folder == ownHome || ownHome.rfind(*folder + "/", 0) == 0) return std::nullopt;
    return folder;
}

Date newestChange(const std::string& path, int depth) {
    Look look{distantPast()};
    lookAt(path, depth, look);
    return look.newest;
}

std::vector<std::string> oldTemporaryFiles(Date now, const std::vector<std::string>& inUse) {
    const auto folder = temporaryFolder();
    if (!folder) return {};
    const auto names = entryNames(*folder);
    if (!names) return {};
    std::vector<std::string> found;
    for (const std::string& name : *names) {
        if (name.rfind("com.apple.", 0) == 0 || name.front() == '.' || name == "TemporaryItems") continue;
        const std::string candidate = *folder + "/" + name;
        const auto kind = entryKind(candidate);
        if (!kind || (*kind != S_IFREG && *kind != S_IFDIR)) continue;
        Look look{distantPast()};
        lookAt(candidate, *kind == S_IFDIR ? 2 : 0, look);
        // An entry whose newest change is exactly 3 days old is still kept back.
        if (look.live || look.newest >= now - oldTemporaryAge) continue;
        if (holdsExecutable(candidate, inUse)) continue;
        found.push_back(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TreeRemover::Outcome removeTemporaryFiles(const std::vector<std::string>& paths) {
    TreeRemover::Outcome all;
    const auto folder = temporaryFolder();
    for (const std::string& path : paths) {
        const auto resolved = resolvedPath(path);
        // The path must equal its resolved form, so one that runs through a symbolic link or
        // contains ".." is refused, as is the temporary folder itself.
        if (!folder || !resolved || *resolved != path || resolved->rfind(*folder + "/", 0) != 0) {
            all.failures.push_back(path + ": refused (not in the temporary folder)");
            continue;
        }
        // Passes the part below the folder: with "/t" and "/t/a/b" that is "a/b", the extra 1
        // dropping the slash.
        all.add(TreeRemover::removeTree(*folder, path.substr(folder->size() + 1)));
    }
    return all;
}

}  // namespace Cleanup
